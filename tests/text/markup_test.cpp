// Words, tags and the page split.
#include <cstring>

#include "fixture.h"
#include "text/textstate.h"

using MarkupTest = TextTest;

TEST(ReadWordTest, WordsAndGluedFlags)
{
    const struct {
        const char *text;
        std::vector<std::string> words;
        std::vector<int> glued;
    } cases[] = {
        {"one two", {"one ", "two"}, {0, 1}},
        {"one<b>", {"one"}, {1}},
        {"a\tb c", {"ab ", "c"}, {0, 1}},  // a tab joins
        {"a\r\nb", {"a ", "b"}, {0, 1}},   // CR is a space, the LF after it is dropped
        {"a\nb", {"a ", "b"}, {0, 1}},     // LF alone is a space too
        {"a\rb", {"a ", "b"}, {0, 1}},
        {"a\r\n\r\nb", {"a ", " ", "b"}, {0, 0, 1}},  // a blank line: one more space, CR LF or LF
        {"a\n\nb", {"a ", " ", "b"}, {0, 0, 1}},
        {"\nb", {" ", "b"}, {0, 1}},
        {"\xd0\x96\xd1\x83\xc2\xa0\xd0\xba ",
         {"\xd0\x96\xd1\x83\xc2\xa0\xd0\xba "},
         {0}},  // a UTF-8 no-break space joins
        {"a   b", {"a ", " ", " ", "b"}, {0, 0, 0, 1}},
        {"\xe9t\xe9 ", {"\xe9t\xe9 "}, {0}},  // bytes 128-255 are taken
        {"\x01\x02", {""}, {1}},              // nothing taken
    };
    for (const auto &c : cases) {
        int length = (int)strlen(c.text), pos = 0;
        std::vector<std::string> words;
        std::vector<int> glued;
        while (pos < length && c.text[pos] != '<') {
            char word[WORD_LENGTH];
            int g;
            pos = ReadWord(c.text, pos, length, word, WORD_LENGTH, &g);
            words.push_back(word);
            glued.push_back(g);
        }
        EXPECT_EQ(words, c.words) << c.text;
        EXPECT_EQ(glued, c.glued) << c.text;
    }
}

TEST(ReadWordTest, LongWordsAreConsumedWholeAndCut)
{
    std::string text(300, 'x');
    text += " y";
    char word[8];
    int glued;
    EXPECT_EQ(ReadWord(text.c_str(), 0, (int)text.size(), word, sizeof word, &glued), 301);
    EXPECT_STREQ(word, "xxxxxxx");
}

// Text followed by the 128 zero bytes an article's buffer holds after its end.
static std::vector<char> ArticleBytes(const std::string &text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.resize(buffer.size() + 128, 0);
    return buffer;
}

// Runs ParseTag over tag text held in a buffer with the zero padding of an article.
static int RunTag(const std::string &after_bracket) { return ParseTag(&page_line, ArticleBytes(after_bracket).data()); }

TEST_F(MarkupTest, StyleTags)
{
    const struct {
        const char *tag;
        int bold, italic, underline;
        const char *file;
    } cases[] = {
        {"B>", 1, 0, 0, "verdanaB.TTF"},       {"bold ON>", 1, 0, 0, "verdanaB.TTF"},
        {"bold off>", 0, 0, 0, "verdana.TTF"}, {"bold>", 0, 0, 0, "verdana.TTF"},
        {"i>", 0, 1, 0, "verdanaI.TTF"},       {"italic on>", 0, 1, 0, "verdanaI.TTF"},
        {"Ul>", 0, 0, 1, "verdana.TTF"},
    };
    for (const auto &c : cases) {
        text_state.bold = 1;
        text_state.italic = text_state.underline = 0;
        RunTag("/b>");
        RunTag(c.tag);
        EXPECT_EQ(text_state.bold, c.bold) << c.tag;
        EXPECT_EQ(text_state.italic, c.italic) << c.tag;
        EXPECT_EQ(text_state.underline, c.underline) << c.tag;
        EXPECT_STREQ(font_state.current_font_file, c.file) << c.tag;
    }
    RunTag("b>");
    RunTag("i>");
    EXPECT_STREQ(font_state.current_font_file, "verdanaZ.TTF");
    RunTag("font georgia>");
    EXPECT_STREQ(font_state.current_font_file, "georgiaZ.TTF");
    RunTag("/i>");
    RunTag("/b>");
    RunTag("/ul>");
    EXPECT_STREQ(font_state.current_font_file, "georgia.TTF");
    EXPECT_EQ(text_state.underline, 0);
    EXPECT_TRUE(collected_errors.empty());
}

TEST_F(MarkupTest, NumericArguments)
{
    const struct {
        const char *tag;
        int r, g, b, size;
    } cases[] = {
        {"color FF8000>", 255, 128, 0, 10},   {"color 255 128 0>", 255, 128, 0, 10}, {"color 0x10 0 0>", 16, 0, 0, 10},
        {"color 0x00ff80>", 0, 255, 128, 10}, {"color 300 -4 7>", 255, 0, 7, 10},  // channels kept to 0-255
        {"size 012>", 255, 255, 255, 10},                                          // octal
        {"size 0x10>", 255, 255, 255, 16},    {"size 24>", 255, 255, 255, 24},       {"size 0>", 255, 255, 255, 1},
        {"size>", 255, 255, 255, 1},          {"size 99999>", 255, 255, 255, 256},   {"size 256>", 255, 255, 255, 256},
    };
    for (const auto &c : cases) {
        SetTextColor(255, 255, 255);
        SetTextSize(10);
        RunTag(c.tag);
        EXPECT_EQ(text_state.text_r, c.r) << c.tag;
        EXPECT_EQ(text_state.text_g, c.g) << c.tag;
        EXPECT_EQ(text_state.text_b, c.b) << c.tag;
        EXPECT_EQ(text_state.text_size, c.size) << c.tag;
    }
}

TEST_F(MarkupTest, CharTagForms)
{
    const struct {
        const char *text;  // after '<'
        const char *word;
        int consumed;  // what the caller adds to 1 + ... + 1
    } cases[] = {{"char >>a", ">", 6}, {"char <>", "<", 6}, {"char x>y", "x", 6}, {"CHAR &>", "&", 6}};
    for (const auto &c : cases) {
        page_line.line_word_count = 0;
        EXPECT_EQ(RunTag(c.text), c.consumed) << c.text;
        ASSERT_EQ(page_line.line_word_count, 1) << c.text;
        EXPECT_STREQ(page_line.line_words[0].text, c.word);
        EXPECT_EQ(page_line.line_words[0].glued, 1);
    }
    // The character is one code point: a whole sequence in a UTF-8 article, one
    // byte in a Latin-1 one; what follows the tag is not taken.
    const struct {
        int encoding;
        const char *text, *word;
        int consumed;
    } characters[] = {{TEXT_UTF8, "char \xd0\x96>", "\xd0\x96", 7},
                      {TEXT_UTF8, "char \xe2\x82\xac>x", "\xe2\x82\xac", 8},
                      {TEXT_UTF8, "char \xf0\x9f\x98\x80>", "\xf0\x9f\x98\x80", 9},
                      {TEXT_UTF8, "char \xe2\x82>", "\xe2", 7},  // no whole sequence: one byte
                      {TEXT_LATIN1, "char \xd0\x96>", "\xd0", 7}};
    for (const auto &c : characters) {
        page_line.line_word_count = 0;
        text_state.text_encoding = c.encoding;
        EXPECT_EQ(RunTag(c.text), c.consumed) << c.text;
        ASSERT_EQ(page_line.line_word_count, 1) << c.text;
        EXPECT_STREQ(page_line.line_words[0].text, c.word);
    }
}

TEST_F(MarkupTest, TagLengthsAndUnknownTags)
{
    std::string fits = "rem " + std::string(123, 'x');  // 127 characters
    EXPECT_EQ(RunTag(fits + ">"), 127);
    EXPECT_TRUE(collected_errors.empty());
    EXPECT_EQ(RunTag(fits + "x>"), 0);
    EXPECT_EQ(RunTag("rem a < b>"), 9);
    EXPECT_EQ(RunTag("foo bar>"), 7);
    EXPECT_EQ(ErrorTexts(), (std::vector<std::string>{"tag not closed!", "unknown tag 'foo'!"}));
}

// Every kind of the table is a tag the markup carries out, and nothing else is:
// the table the checks count words by is the one the dispatcher knows tags by.
TEST_F(MarkupTest, TheTagTableNamesEveryTagTheMarkupKnows)
{
    const char *names[] = {"char",    "font",         "color", "bold", "italic",  "b",     "/b",
                           "i",       "/i",           "size",  "br",   "newpage", "image", "imagetrans",
                           "imagexy", "imagexytrans", "ul",    "/ul",  "tab",     "ctab",  "left",
                           "right",   "center",       "aj",    "rem",  "link",    "/link"};
    WriteFile("p.bmp", MakeBMP(2, 2, {1, 2, 3, 4}));
    for (const char *name : names) {
        ASSERT_NE(FindTagKind(name), nullptr) << name;
        EXPECT_STREQ(FindTagKind(name)->name, name);
        std::string upper = name;
        for (char &c : upper) c = (char)toupper((unsigned char)c);
        EXPECT_EQ(FindTagKind(upper.c_str()), FindTagKind(name)) << upper;
        std::string tag = std::string(name) + " p.bmp 1 2>";
        if (!strcmp(name, "/link")) RunTag("link x>");
        RunTag(tag);
    }
    for (const CollectedError &e : collected_errors) EXPECT_EQ(e.text.find("unknown tag"), std::string::npos) << e.text;
    EXPECT_EQ(FindTagKind("bolt"), nullptr);
    EXPECT_EQ(FindTagKind(""), nullptr);
}

// A tag whose '>' is missing runs to the next '>', lines later or at the end of
// the next tag: found when its text spans a line end or holds a '<', and holds
// more words than its kind takes.
TEST(RunawayTagTest, FoundWhereATagSpansALineEndOrTheNextTagWithTooManyWords)
{
    const struct {
        std::string text;
        std::vector<int> found;
    } cases[] = {
        {"<image gray.jpg\r\nSome words <b>bold</b>", {0}},
        {"<image gray.jpg\nword>", {0}},               // a line feed alone ends a line too
        {"<image gray.jpg Some words>", {}},           // no line end, no '<': a plain tag with extra words
        {"<image gray.jpg Some words <b>bold", {0}},   // it runs into the next tag
        {"<b words <i>", {0}},                         // b takes none
        {"<color 255 0 <b>", {}},                      // within color's three words
        {"<color 255\r\n128 0>", {}},                  // three words are color's
        {"<link\r\nhttp://example.org/>", {}},         // a target on the next line
        {"<b\r\nword>", {0}},                          // b takes none
        {"<rem a comment\r\nover lines>", {}},         // rem takes anything
        {"<bolt\r\nx y>", {}},                         // unknown: reported as such
        {"x <rem <image a.jpg\r\nb c> <br\r\n>", {}},  // inside a rem; a tag with no words
        {"ok <size 12>\r\n<font a\r\nb <i>", {14}},
    };
    for (const auto &c : cases) {
        static std::vector<int> found;
        found.clear();
        FindRunawayTags(ArticleBytes(c.text).data(), 0, (int)c.text.size(),
                        [](int position, const char *) { found.push_back(position); });
        EXPECT_EQ(found, c.found) << c.text;
    }
    // The sentence names the tag, the words it holds and what it takes.
    static std::string what;
    FindRunawayTags(ArticleBytes("<image gray.jpg\r\nSome more words <b>").data(), 0, 40,
                    [](int, const char *sentence) { what = sentence; });
    EXPECT_EQ(what, "the tag 'image' runs over a line end with 5 words after its name, where it takes 1: is its '>' "
                    "missing? (the words after the first are dropped)");
    FindRunawayTags(ArticleBytes("<b then <i>").data(), 0, 11, [](int, const char *sentence) { what = sentence; });
    EXPECT_EQ(what, "the tag 'b' runs into the next tag with 2 words after its name, where it takes none: is its '>' "
                    "missing? (they are dropped)");
}

TEST(SplitPagesTest, PagesStartAfterNewpage)
{
    const struct {
        std::string text;
        std::vector<int> starts;
    } cases[] = {
        {"no pages", {0}},
        {"a<newpage>b", {0, 10}},
        {"a<NEWPAGE>", {0, 10}},  // ending in newpage: an empty last page
        {"<rem newpage><link newpage>x", {0}},
        {"<char >>newpage><newpage>", {0, 25}},  // the second > of char is text
    };
    for (const auto &c : cases) {
        int starts[MAX_PAGES];
        int count = SplitPages(ArticleBytes(c.text).data(), (int)c.text.size(), starts);
        EXPECT_EQ(std::vector<int>(starts, starts + count), c.starts) << c.text;
    }
}

TEST_F(MarkupTest, SplitPagesLimitsAndErrors)
{
    std::string text;
    for (int i = 0; i < 60; i++) text += "p<newpage>";
    text.resize(text.size() + 128, 0);
    int starts[MAX_PAGES + 1];
    starts[MAX_PAGES] = -7;  // guard: never written
    EXPECT_EQ(SplitPages(text.data(), 600, starts), MAX_PAGES);
    EXPECT_EQ(starts[MAX_PAGES - 1], 490);
    EXPECT_EQ(starts[MAX_PAGES], -7);
    ASSERT_EQ(ErrorTexts(), std::vector<std::string>{"too many pages!"});
    EXPECT_EQ(collected_errors[0].position, 491);  // the 50th newpage tag

    collected_errors.clear();
    // An unclosed tag is reported and passed over: the pages after it are still
    // found, and a second unclosed tag is reported too.
    std::string open =
        "text <b>more <unclosed" + std::string(200, ' ') + "<newpage>next <again" + std::string(200, ' ');
    open.resize(open.size() + 128, 0);
    EXPECT_EQ(SplitPages(open.data(), (int)open.size() - 128, starts), 2);
    EXPECT_EQ(starts[1], (int)open.find("next"));
    ASSERT_EQ(ErrorTexts(), (std::vector<std::string>{"tag not closed!", "tag not closed!"}));
    EXPECT_EQ(collected_errors[0].position, 13);
    EXPECT_EQ(collected_errors[1].position, (int)open.find("<again"));
    EXPECT_EQ(text_state.text_error_position, -1);
    // The viewer's stop check (every report is fatal there) ends the scan at the first.
    collected_errors.clear();
    SetTextStopCheck([] { return collected_errors.empty() ? 0 : 1; });
    EXPECT_EQ(SplitPages(open.data(), (int)open.size() - 128, starts), 1);
    SetTextStopCheck(nullptr);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"tag not closed!"});
}
