// The engine's test subject: semaphores, the trace pipe, a scan or the measuring thread in a
// process of its own, so tests can run several, kill them and post them from outside.
//
//   engine_host scan PATH LOG     scan PATH, trace to LOG, print the figures and end
//   engine_host sem [LOG]         take an instance number, print it, hold it until stdin ends
//   engine_host pipe LOG          hold the trace pipe (log_open) until stdin ends
//   engine_host messen DRIVE      run messen on DRIVE; print each published scan
//   engine_host names PROGRAM     print the profile and log names for a program at PROGRAM
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/dos.h"
#include "scan/scan.h"
#include "shell/globals.h"
#include "shell/semaphor.h"
#include "shell/startup.h"
#include "shell/trace.h"

static void trace_to(const char* log)
{
    trace_on = 1;
    pipe_active = 0;
    log_path = log;
}

// Ends the process when the test closes our stdin (or dies).
static void hold_until_stdin_ends()
{
    char c;
    while (read(0, &c, 1) > 0) {
    }
}

static int scan(const char* path, const char* log)
{
    trace_to(log);
    DirNode* root = Pfad_Lesen(path);
    if (!root) return 1;
    std::printf("root files=%llu bytes=%llu children=%u\n", (unsigned long long)root->tree_files,
                (unsigned long long)root->tree_bytes, root->child_count);
    for (uint32_t i = 0; i < root->child_count; ++i) {
        const DirNode* c = &root->children[i];
        std::printf("child %s files=%llu bytes=%llu children=%u\n", c->name,
                    (unsigned long long)c->tree_files, (unsigned long long)c->tree_bytes,
                    c->child_count);
    }
    free_tree(root);
    return 0;
}

static int sem(const char* log)
{
    if (log) trace_to(log);
    APIRET rc = init_semaphore();
    if (rc)
        std::printf("refused %u\n", (unsigned)rc);
    else
        std::printf("instance %d\n", instance_number);
    std::fflush(stdout);
    if (rc) return 1;
    hold_until_stdin_ends();
    return 0;
}

static int pipe_holder(const char* log)
{
    trace_on = 1;
    log_path = log;
    log_open();
    std::printf("pipe %u\n", (unsigned)pipe_rc.load());
    std::fflush(stdout);
    hold_until_stdin_ends();
    log_old();
    return 0;
}

static int measure(const char* drive)
{
    if (init_semaphore()) return 1;
    set_path(Pfad_Messen, drive);
    thread_args.measure_path = &Pfad_Messen;
    thread_args.display_path = &Pfad_Anzeige;
    std::thread([] {
        hold_until_stdin_ends();
        _exit(0);
    }).detach();
    int tid = _beginthread(messen, nullptr, 18192, &thread_args);
    if (tid == -1) return 1;
    std::printf("instance %d\n", instance_number);
    std::fflush(stdout);
    for (;;) {
        if (DosWaitEventSem(sem_torte, SEM_INDEFINITE_WAIT)) return 1;
        ULONG posts;
        DosResetEventSem(sem_torte, &posts);
        LONG count = 0;
        DirEntry* entries = nullptr;
        liefere_Ausgabedaten(drive, &count, &entries);
        std::printf("scan count=%d files=%llu\n", (int)count,
                    count ? (unsigned long long)entries[0].tree_files : 0ull);
        std::fflush(stdout);
        delete[] entries;
    }
}

static int names(const char* program)
{
    derive_file_names(program);
    std::printf("ini %s\nlog %s\n", ini_path.c_str(), log_path.c_str());
    return 0;
}

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "scan" && argc == 4) return scan(argv[2], argv[3]);
    if (mode == "sem") return sem(argc > 2 ? argv[2] : nullptr);
    if (mode == "pipe" && argc == 3) return pipe_holder(argv[2]);
    if (mode == "messen" && argc == 3) return measure(argv[2]);
    if (mode == "names" && argc == 3) return names(argv[2]);
    std::fprintf(
        stderr,
        "usage: engine_host scan PATH LOG | sem [LOG] | pipe LOG | messen DRIVE | names PROGRAM\n");
    return 2;
}
