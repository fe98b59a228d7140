// Requests to end the process: SIGINT, SIGTERM and SIGHUP only raise a flag that
// every wait of the platform layer looks at (the main window's pump turns it into
// a close, a dialog window into a quit input, a message box is taken down), and
// that loops which never wait, such as the page layout, can ask for. SDL's own
// handlers are switched off: they queue a quit event that nothing sees while a
// loop computes or a message box waits for its child.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/sdl_state.h"

static volatile sig_atomic_t quit_signal = 0;
static int signals_installed = 0;

static const int quit_signals[] = {SIGINT, SIGTERM, SIGHUP};
enum { QUIT_SIGNAL_COUNT = sizeof(quit_signals) / sizeof(quit_signals[0]) };
static struct sigaction previous_actions[QUIT_SIGNAL_COUNT];

static void NoteQuitSignal(int) { quit_signal = 1; }

void InstallQuitSignals()
{
    if (signals_installed) return;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = NoteQuitSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call of this thread returns early and its loop
    // looks at the flag. A signal the process was started ignoring (nohup, a
    // background job's SIGINT) stays ignored.
    for (int i = 0; i < QUIT_SIGNAL_COUNT; i++) {
        sigaction(quit_signals[i], nullptr, &previous_actions[i]);
        if (previous_actions[i].sa_handler != SIG_IGN) sigaction(quit_signals[i], &action, nullptr);
    }
    signals_installed = 1;
}

void RestoreQuitSignals()
{
    if (!signals_installed) return;
    for (int i = 0; i < QUIT_SIGNAL_COUNT; i++) sigaction(quit_signals[i], &previous_actions[i], nullptr);
    signals_installed = 0;
    quit_signal = 0;
}

int PlatformQuitRequested() { return quit_signal != 0; }

// ---- child processes ------------------------------------------------------------

int ListChildProcesses(int *pids, int max)
{
    DIR *proc = opendir("/proc");
    if (!proc) return 0;
    int count = 0;
    pid_t self = getpid();
    while (dirent *entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        char path[64], line[512];
        snprintf(path, sizeof path, "/proc/%.20s/stat", entry->d_name);
        FILE *file = fopen(path, "r");
        if (!file) continue;  // ended meanwhile
        int parent = 0;
        if (fgets(line, sizeof line, file)) {
            // "pid (name) state ppid ...": the name may hold anything, ')' included.
            const char *close = strrchr(line, ')');
            char state;
            if (close && sscanf(close + 1, " %c %d", &state, &parent) != 2) parent = 0;
        }
        fclose(file);
        if (parent == self && count < max) pids[count++] = atoi(entry->d_name);
    }
    closedir(proc);
    return count;
}
