// Shared set-up of the shell's unit tests: every test starts from the initial
// process-wide state, records message boxes instead of showing them, and puts
// the state back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

struct RecordedBox {
    std::string caption, text;
};

// The boxes shown since the fixture started.
extern std::vector<RecordedBox> recorded_boxes;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
