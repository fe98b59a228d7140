// The opener: hands a link target to the desktop's "open" program (xdg-open), the
// way a reader's click asks the system to open a file, a document or a program.
// The target is one argument of an argument vector, never a shell line; the child
// writes nowhere (its standard streams are /dev/null) and is not waited for: the
// caller asks now and then, without blocking, which openers ended and failed.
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

// Openers started and not yet reaped, each with what its failure report names.
// A full table only means that an opener started while it was full is neither
// reaped nor reported until the process ends.
enum { MAX_OPENER_CHILDREN = 64, OPENER_PROGRAM_LENGTH = 128 };
struct OpenerChild {
    pid_t pid;
    char label[OPENER_LABEL_LENGTH];
    char program[OPENER_PROGRAM_LENGTH];  // its base name, for the report
};
static OpenerChild opener_children[MAX_OPENER_CHILDREN];
static int opener_child_count = 0;

// "the opener 'PROGRAM' WHAT DETAIL": every report of the opener reads alike.
static void SetWhy(char *why, int why_size, const char *program, const char *what, const char *detail)
{
    if (why && why_size > 0) snprintf(why, (size_t)why_size, "the opener '%s' %s%s", program, what, detail);
}

int OpenTarget(const char *target, const char *label, char *why, int why_size)
{
    if (!target) return 0;
    const char *program = getenv("VELQ_OPENER");
    if (!program || !*program) program = "xdg-open";

    // A target that begins with '-' would be read as an option of the opener.
    char argument[4096];
    int n = snprintf(argument, sizeof argument, "%s%s", target[0] == '-' ? "./" : "", target);
    if (n < 0 || n >= (int)sizeof argument) {
        SetWhy(why, why_size, program, "cannot take a target this long", "");
        return 0;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        SetWhy(why, why_size, program, "could not be prepared: out of memory", "");
        return 0;
    }
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        SetWhy(why, why_size, program, "could not be prepared: out of memory", "");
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
    // glibc reports a program that cannot be run (not found, not executable)
    // here, from the failed exec: the reader hears of it at once.
    int failed = posix_spawnp(&child, program, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed) {
        SetWhy(why, why_size, program, "could not be started: ", strerror(failed));
        return 0;
    }
    if (opener_child_count < MAX_OPENER_CHILDREN) {
        OpenerChild *slot = &opener_children[opener_child_count++];
        slot->pid = child;
        snprintf(slot->label, sizeof slot->label, "%s", label ? label : target);
        const char *slash = strrchr(program, '/');
        snprintf(slot->program, sizeof slot->program, "%s", slash ? slash + 1 : program);
    }
    return 1;
}

int TakeOpenerFailure(char *label, int label_size, char *why, int why_size)
{
    for (int i = 0; i < opener_child_count; i++) {
        int status = 0;
        pid_t done = waitpid(opener_children[i].pid, &status, WNOHANG);
        if (done == 0) continue;  // still running
        OpenerChild ended = opener_children[i];
        opener_children[i] = opener_children[--opener_child_count];
        i--;
        // done < 0: the child was reaped elsewhere (nothing to report).
        if (done < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) continue;
        char detail[48];
        if (WIFEXITED(status))
            snprintf(detail, sizeof detail, "status %d", WEXITSTATUS(status));
        else
            snprintf(detail, sizeof detail, "signal %d", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        snprintf(label, (size_t)label_size, "%s", ended.label);
        SetWhy(why, why_size, ended.program, "ended with ", detail);
        return 1;
    }
    return 0;
}

int OpenersRunning() { return opener_child_count; }
