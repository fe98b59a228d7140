// The message box: SDL's simple modal box with one OK button.
//
// On X11, SDL shows the box from a child process it forks and waits for without
// end, whatever signal arrives. While the box is open a watcher thread therefore
// looks at the quit flag (signals.cpp); once a request to end the process has
// come, it kills every child started since the box was asked for (SDL's box, or
// the helper SDL starts in its place), so the wait ends and the box goes with it.
#include <SDL.h>
#include <signal.h>

#include "platform/platform.h"
#include "platform/sdl_state.h"

enum {
    MAX_CHILDREN_KNOWN = 256,  // children that existed before the box (link openers)
    WATCH_INTERVAL_MS = 20,
};

struct BoxWatch {
    int known[MAX_CHILDREN_KNOWN];
    int known_count;
    SDL_atomic_t done;
};

static int IsKnownChild(const BoxWatch *watch, int pid)
{
    for (int i = 0; i < watch->known_count; i++)
        if (watch->known[i] == pid) return 1;
    return 0;
}

static void KillNewChildren(const BoxWatch *watch)
{
    int children[MAX_CHILDREN_KNOWN];
    int count = ListChildProcesses(children, MAX_CHILDREN_KNOWN);
    // SIGKILL: a child forked from VELQ keeps VELQ's handlers, which only note a
    // SIGTERM.
    for (int i = 0; i < count; i++)
        if (!IsKnownChild(watch, children[i])) kill(children[i], SIGKILL);
}

static int WatchBox(void *data)
{
    BoxWatch *watch = (BoxWatch *)data;
    // Not once: the request may come before SDL has started its child.
    while (!SDL_AtomicGet(&watch->done)) {
        if (PlatformQuitRequested()) KillNewChildren(watch);
        SDL_Delay(WATCH_INTERVAL_MS);
    }
    return 0;
}

int PlatformMessageBox(const char *caption, const char *text)
{
    if (!PlatformHasDisplay() || PlatformQuitRequested()) return 0;
    static BoxWatch watch;
    watch.known_count = ListChildProcesses(watch.known, MAX_CHILDREN_KNOWN);
    SDL_AtomicSet(&watch.done, 0);
    SDL_Thread *watcher = SDL_CreateThread(WatchBox, "velq-box-watch", &watch);
    int shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) == 0;
    SDL_AtomicSet(&watch.done, 1);
    if (watcher) SDL_WaitThread(watcher, nullptr);
    return shown && !PlatformQuitRequested();
}
