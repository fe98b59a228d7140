// The opener: hands a link target to the desktop's "open" program (xdg-open), the
// way a reader's click asks the system to open a file, a document or a program.
// The target is one argument of an argument vector, never a shell line; the child
// writes nowhere (its standard streams are /dev/null), is not waited for, and is
// reaped without blocking at the next call.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

extern char **environ;

// Children started and not yet reaped. A full table only means that a child
// finished while the table was full stays a zombie until the process ends.
enum { MAX_OPENER_CHILDREN = 64 };
static pid_t opener_children[MAX_OPENER_CHILDREN];
static int opener_child_count = 0;

static void ReapOpenerChildren()
{
    int kept = 0;
    for (int i = 0; i < opener_child_count; i++) {
        int status = 0;
        pid_t done = waitpid(opener_children[i], &status, WNOHANG);
        if (done == 0) opener_children[kept++] = opener_children[i];  // still running
    }
    opener_child_count = kept;
}

int OpenTarget(const char *target)
{
    ReapOpenerChildren();
    if (!target) return 0;
    const char *program = getenv("VELQ_OPENER");
    if (!program || !*program) program = "xdg-open";

    // A target that begins with '-' would be read as an option of the opener.
    char argument[4096];
    int n = snprintf(argument, sizeof argument, "%s%s", target[0] == '-' ? "./" : "", target);
    if (n < 0 || n >= (int)sizeof argument) return 0;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return 0;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child starts with no blocked signals and default handlers, whatever the
    // window and audio threads of this process have set.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char *argv[3] = {const_cast<char *>(program), argument, nullptr};
    pid_t child = 0;
    int failed = posix_spawnp(&child, program, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed) return 0;
    if (opener_child_count < MAX_OPENER_CHILDREN) opener_children[opener_child_count++] = child;
    return 1;
}
