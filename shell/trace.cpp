// The trace log: formatted lines to the trace pipe, or appended to the log file.
#include "shell/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/dos.h"
#include "shell/globals.h"

thread_local char trace_text[256];

HPIPE trace_pipe;
std::atomic<USHORT> pipe_active{1};
std::atomic<ULONG> pipe_rc{0};

// Held while one whole line goes out, so lines of several threads never interleave and the
// pipe is not closed under a writer. Nothing inside it waits for anybody.
static std::mutex line_lock;

static void append_file(const char* text)
{
    HFILE file;
    if (DosOpenAppend(log_path.c_str(), &file) != NO_ERROR) return;
    ULONG written = 0;
    DosWrite(file, text, (ULONG)std::strlen(text), &written);
    DosClose(file);
}

void log_append(const char* text)
{
    if (!trace_on) return;
    std::lock_guard<std::mutex> hold(line_lock);
    append_file(text);
}

void trace_write(const char* line)
{
    if (!trace_on) return;
    {
        std::lock_guard<std::mutex> hold(line_lock);
        if (pipe_active) {
            ULONG written = 0;
            APIRET rc = DosWrite(trace_pipe, line, (ULONG)std::strlen(line), &written);
            pipe_rc = rc;
            if (rc != NO_ERROR && rc != ERROR_BROKEN_PIPE && rc != ERROR_DISCARDED) {
                char note[64];
                std::snprintf(note, sizeof note, "Pipewrite Err %u \n", (unsigned)rc);
                append_file(note);
            }
            if (rc != NO_ERROR) append_file(line);
        } else {
            append_file(line);
        }
    }
    // The pause delays only the calling thread, never another thread's line.
    DosSleep(40);
}

void trace(const char* function, const char* source, int line, const char* text)
{
    if (!trace_on) return;
    const char* base = source;
    for (const char* p = source; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    char formatted[300];
    std::snprintf(formatted, sizeof formatted, "%-15.15s|%-12.12s|%04d| %s", function, base, line,
                  text);
    trace_write(formatted);
}

void tracef(const char* function, const char* source, int line, const char* format, ...)
{
    if (!trace_on) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(trace_text, sizeof trace_text, format, args);
    va_end(args);
    trace(function, source, line, trace_text);
}

void log_open(void)
{
    // The per-user log directory may not exist yet; the file itself comes with the first line.
    if (trace_on && !log_path.empty()) DosCreateFileDir(log_path.c_str());
    APIRET rc = DosCreateNPipe("\\PIPE\\KARU3", &trace_pipe,
                               NP_ACCESS_OUTBOUND | NP_NOINHERIT | NP_WRITEBEHIND,
                               NP_NOWAIT | NP_TYPE_BYTE | NP_READMODE_BYTE | 1, 260, 260, 50);
    pipe_rc = rc;
    if (rc != NO_ERROR) {
        if (trace_on) {
            std::snprintf(trace_text, sizeof trace_text,
                          "log_open: pipecreate  err %u (mit_snoop=0;)\n", (unsigned)rc);
            log_append(trace_text);
        }
        pipe_active = 0;
        return;
    }
    rc = DosConnectNPipe(trace_pipe);
    pipe_rc = rc;
    // Without a reader yet the pipe stays ready: a reader that comes later gets the lines.
    if (rc != NO_ERROR && trace_on) {
        std::snprintf(trace_text, sizeof trace_text,
                      "log_open: pipeconnect err %u (NOW LOGGING IN FILE)\n", (unsigned)rc);
        log_append(trace_text);
    }
}

void log_old(void)
{
    std::lock_guard<std::mutex> hold(line_lock);
    APIRET rc = DosDisConnectNPipe(trace_pipe);
    pipe_rc = rc;
    if (rc != NO_ERROR && trace_on) {
        std::snprintf(trace_text, sizeof trace_text, "log_old: pipedisconn err %u \n",
                      (unsigned)rc);
        append_file(trace_text);
    }
    rc = DosClose(trace_pipe);
    pipe_rc = rc;
    if (rc != NO_ERROR && trace_on) {
        std::snprintf(trace_text, sizeof trace_text, "log_old: pipeclose err %u \n", (unsigned)rc);
        append_file(trace_text);
    }
    trace_pipe = NULLHANDLE;
    pipe_active = 0;
}
