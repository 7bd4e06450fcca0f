// The trace log: one formatted line per call, to the trace pipe or the log file.
#pragma once

#include <atomic>

#include "platform/base.h"

// Each thread composes its trace texts in its own buffer, so texts never mix.
extern thread_local char trace_text[256];

// One line "%-15.15s|%-12.12s|%04d| %s" when tracing is on; nothing at all when it is off.
void trace(const char* function, const char* source, int line, const char* text);
void trace_write(const char* line);
void log_append(const char* text);
void log_open(void);
void log_old(void);

// Composes a text in trace_text with a printf format and traces it; formats nothing when
// tracing is off. Names go in as "%s" arguments (escaped_name), never as the format.
void tracef(const char* function, const char* source, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The state of the trace pipe; written by log_open, trace_write and log_old.
extern HPIPE trace_pipe;                 // server end of \PIPE\KARU3
extern std::atomic<USHORT> pipe_active;  // 0: lines go straight to the file
extern std::atomic<ULONG> pipe_rc;       // code of the last pipe operation
