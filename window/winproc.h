// The main window's procedure and the pointers and procedures it keeps.
#pragma once

#include "platform/win.h"

// Written and read on the window thread only.
extern HPOINTER ptr_normal;   // the pointer current when the window was created
extern HPOINTER ptr_wait;     // the system's wait pointer, never freed
extern HPOINTER ptr_root;     // pointer 43: a left click goes to the root
extern HPOINTER ptr_up;       // pointer 44: a left click goes up one directory
extern HPOINTER ptr_current;  // the pointer last chosen for the client

// The end of a batch run (-E): -1 while no report was asked for, 0 when the report could not be
// written or the scan found nothing, 1 after a written report of measured figures.
extern int batch_result;
// 1 once the worker threads were asked to stop (at close, or by main after a batch run).
extern int workers_stopped;

MRESULT MyWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Asks torte, messen and pfad_gefunden (ids in thread_args) to stop, in this order, and
// gives a running scan a few hundred milliseconds to notice, never longer. Takes no lock,
// so the shutdown that follows can never wait for a stopped thread.
void stop_threads(void);
// Stops the worker threads once; later calls do nothing.
void stop_workers(void);
