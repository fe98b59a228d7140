// The opener: the target reaches the program as one argument, never through a
// shell; a target that looks like an option is made a relative path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fixtures.h"
#include "platform/platform.h"

namespace {

// Waits up to five seconds for the recorder (not waited for by the opener) to finish writing.
std::string ReadWhenDone(const std::string &file) {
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

class OpenerTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string recorder, log;
    void SetUp() override {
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

TEST_F(OpenerTest, TargetIsOneArgumentAndNeverShellText) {
    struct Case { const char *target, *received; };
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

TEST_F(OpenerTest, MissingProgramReportsFailure) {
    setenv("VELQ_OPENER", dir.File("no-such-opener").c_str(), 1);
    EXPECT_EQ(OpenTarget("x"), 0);
}

}  // namespace
