// The opener: the target reaches the program as one argument, never through a
// shell; a target that looks like an option is made a relative path. A program
// that cannot start is reported at once, one that fails when it is reaped.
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
        ASSERT_EQ(OpenTarget(c.target, nullptr, nullptr, 0), 1);
        EXPECT_EQ(ReadWhenDone(log), std::string("1\n") + c.received + "\n");
    }
    EXPECT_NE(access(dir.File("pwned").c_str(), F_OK), 0);
}

// Waits up to five seconds for an ended opener's failure; 0 when none came.
int WaitForFailure(char *label, int label_size, char *why, int why_size)
{
    for (int i = 0; i < 500; i++) {
        if (TakeOpenerFailure(label, label_size, why, why_size)) return 1;
        if (!OpenersRunning()) return 0;
        usleep(10000);
    }
    return 0;
}

TEST_F(OpenerTest, EndedOpenersAreReapedWhenAsked)
{
    char label[OPENER_LABEL_LENGTH], why[256];
    while (WaitForFailure(label, sizeof label, why, sizeof why)) {}  // what earlier tests left
    unlink((log + ".done").c_str());
    ASSERT_EQ(OpenTarget("a", "link a", nullptr, 0), 1);
    ReadWhenDone(log);
    for (int i = 0; i < 500 && ZombieChildren().size() < 1; i++) usleep(10000);
    std::vector<int> ended = ZombieChildren();
    ASSERT_EQ(ended.size(), 1u);  // ended, not waited for
    EXPECT_EQ(OpenersRunning(), 1);
    EXPECT_EQ(TakeOpenerFailure(label, sizeof label, why, sizeof why), 0);  // status 0: nothing to report
    EXPECT_EQ(OpenersRunning(), 0);
    EXPECT_TRUE(ZombieChildren().empty());
}

TEST_F(OpenerTest, FailuresAreReportedWithTheLabel)
{
    std::string failing = dir.File("failing.sh");
    {
        std::ofstream script(failing);
        script << "#!/bin/sh\nexit 4\n";
    }
    chmod(failing.c_str(), 0755);
    setenv("VELQ_OPENER", failing.c_str(), 1);
    char label[OPENER_LABEL_LENGTH], why[256] = "";
    ASSERT_EQ(OpenTarget("/cache/report.odt", "report.odt", why, sizeof why), 1) << why;
    ASSERT_EQ(WaitForFailure(label, sizeof label, why, sizeof why), 1);
    EXPECT_STREQ(label, "report.odt");
    EXPECT_STREQ(why, "the opener 'failing.sh' ended with status 4");
    EXPECT_EQ(OpenersRunning(), 0);

    // A program that cannot be run is reported by the call itself.
    const char *unusable[] = {"no-such-opener", "not-executable"};
    std::ofstream(dir.File("not-executable")) << "#!/bin/sh\n";
    for (const char *name : unusable) {
        std::string program = dir.File(name);
        setenv("VELQ_OPENER", program.c_str(), 1);
        why[0] = 0;
        EXPECT_EQ(OpenTarget("x", nullptr, why, sizeof why), 0) << name;
        EXPECT_EQ(std::string(why).rfind("the opener '" + program + "' could not be started: ", 0), 0u) << why;
    }
    EXPECT_EQ(OpenersRunning(), 0);
}

}  // namespace
