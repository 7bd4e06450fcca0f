// The named event semaphores: one instance number, the first free of 00..03, for all three.
#include "shell/semaphor.h"

#include <cstdio>

#include "platform/dos.h"
#include "shell/globals.h"
#include "shell/trace.h"

// Unlike in the search of init_semaphore, a duplicate name is a failure like any other here: it is
// traced and returned, and no further number is tried.
static APIRET create(const char* format, int n, HEV* sem)
{
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    APIRET rc = DosCreateEventSem(name, sem, 0, FALSE);
    if (rc != NO_ERROR)
        tracef("init_semaphore", "semaphor", __LINE__, "--- Error 'CreateEventSem(%s)' Error:%u\n",
               name, (unsigned)rc);
    return rc;
}

APIRET init_semaphore(void)
{
    char name[64];
    APIRET rc = ERROR_DUPLICATE_NAME;
    int n = 0;
    // Creating the semaphore is itself the test for a free number, so two instances starting
    // together cannot both take it; with 00 and 01 held, n ends at 2.
    for (; n < 4; ++n) {
        std::snprintf(name, sizeof name, "\\SEM32\\KARU3_TO_%02d", n);
        rc = DosCreateEventSem(name, &sem_torte, 0, FALSE);
        if (rc == NO_ERROR) {
            tracef("init_semaphore", "semaphor", __LINE__,
                   ">Info: DosPostSem([%s]) for trigger KARU3\n", name);
            break;
        }
        if (rc != ERROR_DUPLICATE_NAME) break;
    }
    if (rc != NO_ERROR) {
        // After four held names this is the last one tried, number 03.
        tracef("init_semaphore", "semaphor", __LINE__, "--- Error 'CreateEventSem(%s)' Error:%u\n",
               name, (unsigned)rc);
        return rc;
    }
    // From here the number is fixed; if a later create fails, sem_torte and instance_number stay
    // set.
    instance_number = n;
    rc = create("\\SEM32\\KARU3_%02d", n, &sem_messen);
    if (rc != NO_ERROR) return rc;
    return create("\\SEM32\\KARU3_PG_%02d", n, &sem_pfad_gefunden);
}
