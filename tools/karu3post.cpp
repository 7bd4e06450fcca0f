// karu3post NAME: posts the named event semaphore of a running instance, e.g. \SEM32\KARU3_00.
#include <cstdio>

#include "platform/dos.h"
#include "shell/gnuopts.h"

// The messages, German first, as DosQueryLanguage numbers the languages.
enum { USAGE, NOT_FOUND, BAD_NAME, NOT_OPENED, NOT_POSTED };
// Rows stand in the enum's order, since the enum value is the row index. NOT_FOUND and BAD_NAME
// take the name alone; NOT_OPENED and NOT_POSTED take the name, then the error number.
static const char* const messages[][LANGUAGE_COUNT] = {
    {"Aufruf: karu3post NAME   (zum Beispiel: karu3post '\\SEM32\\KARU3_00'); karu3post "
     "--help\n",
     "usage: karu3post NAME   (for example: karu3post '\\SEM32\\KARU3_00'); karu3post "
     "--help\n"},
    {"karu3post: keine Semaphore %s: kein laufendes Programm hält sie\n",
     "karu3post: no semaphore %s: no running instance holds it\n"},
    {"karu3post: %s ist kein Semaphorenname (\\SEM32\\NAME)\n",
     "karu3post: %s is no semaphore name (\\SEM32\\NAME)\n"},
    {"karu3post: Semaphore %s lässt sich nicht öffnen (Fehler %u)\n",
     "karu3post: cannot open semaphore %s (error %u)\n"},
    {"karu3post: Semaphore %s wurde nicht ausgelöst (Fehler %u)\n",
     "karu3post: semaphore %s was not posted (error %u)\n"},
};

int main(int argc, char** argv)
{
    int rc_gnu;
    // When this returns true the run ends here, with the exit status it left in rc_gnu.
    if (gnu_options(GNU_KARU3POST, argc, argv, &rc_gnu)) return rc_gnu;
    ULONG language = DosQueryLanguage();
    // An empty name counts as wrong usage and exits with 2; a semaphore that cannot be opened or
    // posted exits with 1.
    if (argc != 2 || !argv[1][0]) {
        fputs(messages[USAGE][language], stderr);
        return 2;
    }
    HEV hev;
    APIRET rc = DosOpenEventSem(argv[1], &hev);
    if (rc == ERROR_SEM_NOT_FOUND || rc == ERROR_INVALID_NAME) {
        fprintf(stderr, messages[rc == ERROR_SEM_NOT_FOUND ? NOT_FOUND : BAD_NAME][language],
                argv[1]);
        return 1;
    }
    if (rc) {
        fprintf(stderr, messages[NOT_OPENED][language], argv[1], rc);
        return 1;
    }
    rc = DosPostEventSem(hev);
    // Closing before the check releases the handle on failure too; rc keeps the result of the
    // post.
    DosCloseEventSem(hev);
    // An event already posted counts as success, so a repeated call still exits with 0.
    if (rc && rc != ERROR_ALREADY_POSTED) {
        fprintf(stderr, messages[NOT_POSTED][language], argv[1], rc);
        return 1;
    }
    return 0;
}
