// Shared fixture of the text tests: a temporary magazine directory with DejaVu
// fonts under the names articles use (DATA/verdana.TTF ...), the current
// directory moved into it, the font engine started, and every text error
// collected instead of printed.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/boxes.h"
#include "text/errors.h"
#include "text/font.h"
#include "text/layout.h"
#include "text/markup.h"
#include "text/textstate.h"

struct CollectedError {
    int kind;
    std::string text;
    std::string message;
    int position;
};

extern std::vector<CollectedError> collected_errors;
extern std::string magazine_dir;

// Writes a file in the magazine directory (relative name).
void WriteFile(const std::string &name, const std::string &bytes);
// A 24-bit BMP of width x height pixels 0x00RRGGBB, top row first.
std::string MakeBMP(int width, int height, const std::vector<uint32_t> &pixels);
// A baseline JPEG of a solid colour.
void WriteJPEG(const std::string &name, int width, int height, uint32_t colour);
// The inner texts of the collected errors, in order.
std::vector<std::string> ErrorTexts();

// Resets the font engine, the text state and the collected errors for each test.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::vector<uint32_t> page;  // 640 x 480, black
};

// Loads an article from bytes written to a file; fails the test when it does not load.
void LoadArticleText(ArticleDocument *doc, const std::string &text, const char *name = "article.txt");
