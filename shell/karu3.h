// The program's run: start-up up to the shown window, the message loop, and the shutdown.
#pragma once

// Start-up with the command line; 0 when the window is shown, else the exit code (1).
int karu3_start(int argc, char** argv);
// Gets and dispatches messages until WM_QUIT.
void karu3_loop(void);
// Shutdown after the loop; returns the exit code.
int karu3_end(void);
