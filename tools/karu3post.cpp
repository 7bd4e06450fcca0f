// karu3post NAME: posts the named event semaphore of a running instance, e.g. \SEM32\KARU3_00.
#include <cstdio>

#include "platform/dos.h"
#include "shell/gnuopts.h"

int main(int argc, char** argv)
{
    int rc_gnu;
    if (gnu_options(GNU_KARU3POST, argc, argv, &rc_gnu)) return rc_gnu;
    if (argc != 2 || !argv[1][0]) {
        fprintf(stderr,
                "usage: karu3post NAME   (for example: karu3post '\\SEM32\\KARU3_00'); karu3post "
                "--help\n");
        return 2;
    }
    HEV hev;
    APIRET rc = DosOpenEventSem(argv[1], &hev);
    if (rc == ERROR_SEM_NOT_FOUND) {
        fprintf(stderr, "karu3post: no semaphore %s: no running instance holds it\n", argv[1]);
        return 1;
    }
    if (rc == ERROR_INVALID_NAME) {
        fprintf(stderr, "karu3post: %s is no semaphore name (\\SEM32\\NAME)\n", argv[1]);
        return 1;
    }
    if (rc) {
        fprintf(stderr, "karu3post: cannot open semaphore %s (error %u)\n", argv[1], rc);
        return 1;
    }
    rc = DosPostEventSem(hev);
    DosCloseEventSem(hev);
    if (rc && rc != ERROR_ALREADY_POSTED) {
        fprintf(stderr, "karu3post: semaphore %s was not posted (error %u)\n", argv[1], rc);
        return 1;
    }
    return 0;
}
