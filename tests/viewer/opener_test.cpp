// The opener: the target reaches the program as one argument, never through a
// shell; a target that looks like an option is made a relative path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/platform.h"

namespace {

// Waits up to five seconds for the recorder (not waited for by the opener) to finish writing.
std::string ReadWhenDone(const std::string &file)
{
    for (int i = 0; i < 500; i++) {
        std::ifstream in(file + ".done");
        if (in) {
            std::ifstream record(file);
            std::stringstream s;
            s << record.rdbuf();
            return s.str();
        }
        usleep(10000);
    }
    return "<recorder never ran>";
}

// Children of this process that have ended and were not reaped.
std::vector<int> ZombieChildren()
{
    std::vector<int> zombies;
    DIR *proc = opendir("/proc");
    if (!proc) return zombies;
    while (dirent *entry = readdir(proc)) {
        char path[300];
        snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        FILE *f = fopen(path, "r");
        if (!f) continue;
        int pid = 0, ppid = 0;
        char state = 0;
        // pid (comm) state ppid: comm may hold spaces, so read past the last ')'.
        char line[1024];
        if (fgets(line, sizeof line, f)) {
            char *close = strrchr(line, ')');
            if (close && sscanf(line, "%d", &pid) == 1 && sscanf(close + 1, " %c %d", &state, &ppid) == 2 &&
                ppid == getpid() && state == 'Z')
                zombies.push_back(pid);
        }
        fclose(f);
    }
    closedir(proc);
    return zombies;
}

class OpenerTest : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string recorder, log;
    void SetUp() override
    {
        recorder = dir.File("recorder.sh");
        log = dir.File("opened.txt");
        std::ofstream script(recorder);
        // One line per argument, the argument count first; then noise on both
        // output streams, which must go nowhere.
        script << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" << log
               << "'\necho noise; echo noise >&2\ntouch '" << log << ".done'\n";
        script.close();
        chmod(recorder.c_str(), 0755);
        setenv("VELQ_OPENER", recorder.c_str(), 1);
    }
    void TearDown() override { unsetenv("VELQ_OPENER"); }
};

TEST_F(OpenerTest, TargetIsOneArgumentAndNeverShellText)
{
    struct Case {
        const char *target, *received;
    };
    const Case cases[] = {
        {"http://example.org/a b", "http://example.org/a b"},
        {"notes.txt; touch pwned $(id) `id`", "notes.txt; touch pwned $(id) `id`"},
        {"-rf", "./-rf"},
        {"--help me", "./--help me"},
    };
    for (const Case &c : cases) {
        unlink((log + ".done").c_str());
        ASSERT_EQ(OpenTarget(c.target), 1);
        EXPECT_EQ(ReadWhenDone(log), std::string("1\n") + c.received + "\n");
    }
    EXPECT_NE(access(dir.File("pwned").c_str(), F_OK), 0);
}

TEST_F(OpenerTest, AFinishedChildIsReapedAtTheNextCall)
{
    unlink((log + ".done").c_str());
    ASSERT_EQ(OpenTarget("a"), 1);  // also reaps what earlier tests left
    ReadWhenDone(log);
    for (int i = 0; i < 500 && ZombieChildren().size() < 1; i++) usleep(10000);
    std::vector<int> ended = ZombieChildren();
    ASSERT_EQ(ended.size(), 1u);  // ended, not waited for
    unlink((log + ".done").c_str());
    ASSERT_EQ(OpenTarget("b"), 1);
    // The first child is gone; the second may have ended already or not, which is
    // not what this is about.
    std::vector<int> left = ZombieChildren();
    EXPECT_EQ(std::count(left.begin(), left.end(), ended[0]), 0);
    ReadWhenDone(log);
}

TEST_F(OpenerTest, MissingProgramReportsFailure)
{
    setenv("VELQ_OPENER", dir.File("no-such-opener").c_str(), 1);
    EXPECT_EQ(OpenTarget("x"), 0);
}

}  // namespace
