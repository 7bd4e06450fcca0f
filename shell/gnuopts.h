// --help and --version of karu3, karu3post and karu3pal, as GNU programs answer them.
#pragma once

enum GnuProgram { GNU_KARU3, GNU_KARU3POST, GNU_KARU3PAL };

// Looks for an argument that is exactly "--help" or "--version" (the first one counts) and
// answers it on standard output. Returns 1 with *exit_code set (0, or 1 when the text could not
// be written) when it did; 0 when the run goes on and every argument keeps its meaning.
int gnu_options(int program, int argc, char** argv, int* exit_code);

// The version of the build ("1.42.0").
const char* gnu_version(void);
