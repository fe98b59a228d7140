// Line filling, alignment, tabs, page styles and the page stop. Word positions
// are read back from link rectangles: every printed word inside a link records
// its start and end x.
#include <sys/stat.h>

#include <cstring>

#include "fixture.h"
#include "text/textstate.h"

using LayoutTest = TextTest;

// A document over `text` with its frame at the page's corner, width x bottom.
static void LoadFramed(ArticleDocument *doc, const std::string &text, int width, int bottom)
{
    LoadArticleText(doc, text);
    doc->frame_left = 0;
    doc->frame_top = 0;
    doc->frame_right = width;
    doc->frame_bottom = bottom;
}

struct Span {
    int x1, y1, x2, y2;
    std::string target;
    bool operator==(const Span &o) const = default;
};

static std::vector<Span> LinkSpans()
{
    std::vector<Span> spans;
    for (const LinkArea &l : page_boxes.link_areas)
        if (l.in_use) spans.push_back({l.x1, l.y1, l.x2, l.y2, l.target});
    return spans;
}

// A pending word with a given width, in the current style, linked to `link`.
static void PushWord(const char *text, int width, int glued, int link)
{
    WordRecord &w = page_line.line_words[page_line.line_word_count++];
    page_boxes.current_link = link;
    SaveStyle(&page_line, &w.style);
    strcpy(w.text, text);
    w.width = width;
    w.glued = glued;
}

TEST_F(LayoutTest, JustifiedLinesStretchInProportion)
{
    const struct {
        int line_start, glued_first;
        int starts[3];
    } cases[] = {
        // ratio (100 - 10) / 40 = 2.25: starts 0, 45 and 90.
        {0, 0, {0, 45, 90}},
        // A glued first word keeps its natural spacing (x = 30, carry 25); the
        // stretch it owes comes after the run: 30 + 45 + 25 = 100.
        {10, 1, {10, 30, 100}},
    };
    for (const auto &c : cases) {
        ClearLinks();
        page_boxes.link_open = 0;
        int link = BeginLink("t");
        page_line.align = ALIGN_JUSTIFY;
        page_line.line_start = c.line_start;
        page_line.line_end = page_line.justify_end = c.line_start + 100;
        PushWord(c.glued_first ? "ab" : "ab ", 20, c.glued_first, link);
        PushWord("cd ", 20, 0, link);
        PushWord("e", 10, 0, link);
        FlushLine(&page_line);
        std::vector<Span> spans = LinkSpans();
        ASSERT_EQ(spans.size(), 3u);
        for (int i = 0; i < 3; i++) EXPECT_EQ(spans[i].x1, c.starts[i]) << c.line_start << " word " << i;
        EXPECT_EQ(page_line.line_word_count, 0);
    }
}

TEST_F(LayoutTest, AlignedLinesIgnoreTrailingSpaces)
{
    for (int alignment : {ALIGN_LEFT, ALIGN_RIGHT, ALIGN_CENTER}) {
        ClearLinks();
        page_boxes.link_open = 0;
        page_line.line_word_count = 0;
        int link = BeginLink("t");
        page_boxes.current_link = link;
        page_line.align = alignment;
        page_line.line_start = 50;
        page_line.line_end = page_line.justify_end = 250;
        SetTextCursor(0, 40);
        AddWord(&page_line, "one ", 0);
        SetTextSize(16);  // the last word is in another size
        AddWord(&page_line, "two  ", 0);
        SetTextSize(10);
        FlushLine(&page_line);
        int w = FontWidth("one ");
        SetTextSize(16);
        w += FontWidth("two");
        SetTextSize(10);
        std::vector<Span> spans = LinkSpans();
        ASSERT_EQ(spans.size(), 2u);
        // w is the line without its trailing spaces: right-aligned, the last
        // letter ends at line_end.
        int first = alignment == ALIGN_LEFT ? 50 : alignment == ALIGN_RIGHT ? 250 - w : 50 + (200 - w) / 2;
        EXPECT_EQ(spans[0].x1, first) << alignment;
        EXPECT_EQ(spans[1].x2, first + w) << alignment;
        EXPECT_EQ(spans[1].y2 - spans[1].y1, 21);  // drawn at its own size
        EXPECT_EQ(text_state.text_size, 10);       // the style before the flush comes back
        EXPECT_EQ(text_state.cursor_y, 40);
    }
}

TEST_F(LayoutTest, TabsMoveToTheNextMultiple)
{
    const struct {
        int from, step, to;
    } cases[] = {{0, 50, 50}, {50, 50, 100}, {73, 50, 100}, {73, 0, 73}, {73, -5, 73}};
    for (const auto &c : cases) {
        text_state.cursor_x = c.from;
        TabTo(&page_line, c.step);
        EXPECT_EQ(text_state.cursor_x, c.to) << c.from << " " << c.step;
        EXPECT_EQ(page_line.line_start, c.to);
        EXPECT_EQ(page_line.line_end, 640);
    }
}

TEST_F(LayoutTest, WordsBreakStrictlyBeforeLineEnd)
{
    SelectFont("verdana", 0, 0);
    int width = FontWidth("ab ") + FontWidth("cd");
    ArticleDocument doc;
    // "cd" ends exactly at the frame's right edge: it goes to the next line.
    LoadFramed(&doc, "<link t>ab cd</link>", width, 400);
    LayoutPage(page.data(), 640, 480, &doc);
    std::vector<Span> spans = LinkSpans();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[1].x1, 0);
    EXPECT_EQ(spans[1].y1, spans[0].y1 + 15);
    // One pixel more and it fits.
    FreeArticle(&doc);
    LoadFramed(&doc, "<link t>ab cd</link>", width + 1, 400);
    LayoutPage(page.data(), 640, 480, &doc);
    spans = LinkSpans();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[1].y1, spans[0].y1);
    EXPECT_TRUE(collected_errors.empty());
    FreeArticle(&doc);
}

TEST_F(LayoutTest, FullJustifiedLinesStretchButBrLinesDoNot)
{
    ArticleDocument doc;
    LoadFramed(&doc, "<aj><link t>aa bb cc dd ee ff gg hh<br>ii jj</link>", 60, 400);
    LayoutPage(page.data(), 640, 480, &doc);
    std::vector<Span> spans = LinkSpans();
    ASSERT_GE(spans.size(), 10u);
    // The first line was broken because a word did not fit: its last word ends at 60.
    int last_of_first = 0;
    while (spans[last_of_first + 1].y1 == spans[0].y1) last_of_first++;
    EXPECT_EQ(spans[last_of_first].x2, 60);
    // The line ending at br (gg hh) keeps its natural spacing.
    const Span &gg = spans[6], &hh = spans[7];
    ASSERT_EQ(gg.y1, hh.y1);
    EXPECT_EQ(hh.x1, gg.x2);
    EXPECT_LT(hh.x2, 60);
    FreeArticle(&doc);
}

// A paragraph's last line usually ends with the space a line end gives its last
// word; trimmed, that space must not push the last word away from the one before.
TEST_F(LayoutTest, BrLineEndingInASpaceKeepsItsLastWordInPlace)
{
    ArticleDocument doc;
    LoadFramed(&doc, "<link t><aj>aa <i>bb</i>. \r<br><left>aa <i>bb</i>. \r<br></link>", 600, 400);
    LayoutPage(page.data(), 640, 480, &doc);
    std::vector<Span> spans = LinkSpans();
    ASSERT_EQ(spans.size(), 6u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(spans[i].x1, spans[i + 3].x1) << "word " << i;
        EXPECT_EQ(spans[i].y1 + 15, spans[i + 3].y1);
    }
    EXPECT_EQ(spans[2].x1, spans[1].x2);  // the glued full stop follows bb at once
    FreeArticle(&doc);
}

TEST_F(LayoutTest, PageStopsAfterTheFirstWordBelowTheBottom)
{
    ArticleDocument doc;
    LoadFramed(&doc, "<link t>a<br>b<br>c<br>d<br>e</link>", 600, 30);
    LayoutPage(page.data(), 640, 480, &doc);
    std::vector<Span> spans = LinkSpans();
    ASSERT_EQ(spans.size(), 4u);  // baselines 0, 15, 30, 45: d is drawn, e is not
    EXPECT_EQ(spans.back().y1, 45 - 10);
    FreeArticle(&doc);
}

TEST_F(LayoutTest, PageStylesCarryToTheNextPage)
{
    ArticleDocument doc;
    LoadArticleText(&doc, "<font georgia><b><size 14><color 102030><center>one<newpage>two<newpage>three");
    EXPECT_EQ(doc.page_count, 3);
    // Page 2 before page 1 was ever laid out: the default style.
    doc.current_page = 2;
    LayoutPage(page.data(), 640, 480, &doc);
    EXPECT_EQ(text_state.text_size, 10);
    EXPECT_STREQ(font_state.current_font_file, "verdana.TTF");  // the font last selected
    EXPECT_EQ(text_state.text_r, 255);

    doc.current_page = 0;
    LayoutPage(page.data(), 640, 480, &doc);
    ASSERT_TRUE(doc.page_style_valid[1]);
    doc.current_page = 1;
    SelectFont("verdana", 0, 0);
    LayoutPage(page.data(), 640, 480, &doc);
    EXPECT_STREQ(font_state.current_font_file, "georgiaB.TTF");
    EXPECT_EQ(text_state.text_size, 14);
    EXPECT_EQ(page_line.align, ALIGN_CENTER);
    EXPECT_EQ(text_state.bold, 1);
    EXPECT_EQ((text_state.text_r << 16) | (text_state.text_g << 8) | text_state.text_b, 0x102030);
    EXPECT_TRUE(collected_errors.empty());
    FreeArticle(&doc);
}

TEST_F(LayoutTest, CurrentPageIsClamped)
{
    ArticleDocument doc;
    LoadArticleText(&doc, "a<newpage>b<newpage>c");
    const struct {
        int asked, shown;
    } cases[] = {{99, 2}, {-3, 0}, {1, 1}};
    for (const auto &c : cases) {
        doc.current_page = c.asked;
        LayoutPage(page.data(), 640, 480, &doc);
        EXPECT_EQ(doc.current_page, c.shown);
    }
    FreeArticle(&doc);
    EXPECT_EQ(doc.text, nullptr);
}

TEST_F(LayoutTest, OpenLinkGoesOnToTheNextPage)
{
    ArticleDocument doc;
    LoadArticleText(&doc, "<link http://x>one<newpage>two</link> three");
    LayoutPage(page.data(), 640, 480, &doc);
    EXPECT_EQ(LinkSpans().size(), 1u);
    doc.current_page = 1;
    LayoutPage(page.data(), 640, 480, &doc);
    std::vector<Span> spans = LinkSpans();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].target, "http://x");
    EXPECT_EQ(spans[0].x1, 0);
    EXPECT_EQ(spans[0].x2, FontWidth("two"));
    // Back to the first page and on again: the same result, no complaint.
    doc.current_page = 0;
    LayoutPage(page.data(), 640, 480, &doc);
    doc.current_page = 1;
    LayoutPage(page.data(), 640, 480, &doc);
    EXPECT_EQ(LinkSpans(), spans);
    EXPECT_TRUE(collected_errors.empty()) << collected_errors[0].text;
    EXPECT_EQ(page_boxes.current_link, -1);
    FreeArticle(&doc);
}

TEST_F(LayoutTest, ErrorsAreReportedWithTheirPositionAndLayoutGoesOn)
{
    std::string text = "ok <foo> and <link a><link b> and </link></link> <size 1>" + std::string(130, 'w') +
                       " <size 10>" + std::string(200, 'W') + " unreached";
    ArticleDocument doc;
    LoadArticleText(&doc, text);
    LayoutPage(page.data(), 640, 480, &doc);
    std::vector<std::string> expected = {"unknown tag 'foo'!", "Unfinished link!", "</link> without <link>!",
                                         "word too long!", "Word too long!"};
    EXPECT_EQ(ErrorTexts(), expected);
    ASSERT_EQ(collected_errors.size(), expected.size());
    EXPECT_EQ(collected_errors[0].position, (int)text.find("<foo>"));
    EXPECT_EQ(collected_errors[1].position, (int)text.find("<link b>"));
    EXPECT_EQ(collected_errors[2].position, (int)text.rfind("</link>"));
    EXPECT_EQ(collected_errors[3].position, (int)text.find("www"));
    EXPECT_EQ(collected_errors[4].position, (int)text.find("WWW"));
    EXPECT_EQ(text_state.text_error_position, -1);
    FreeArticle(&doc);
}

TEST_F(LayoutTest, TooManyWordsInOneLine)
{
    std::string text = "<size 1>";
    for (int i = 0; i < 129; i++) text += "<char x>";
    ArticleDocument doc;
    LoadArticleText(&doc, text);
    LayoutPage(page.data(), 640, 480, &doc);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"too many words in line!"});
    FreeArticle(&doc);
}

TEST_F(LayoutTest, ArticlesThatCannotBeReadSayWhy)
{
    WriteFile("huge.txt", std::string(ARTICLE_MAX_BYTES + 1, ' '));
    ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);
    const struct {
        const char *name;
        const char *failure;
    } cases[] = {
        {"nothere.txt", "'nothere.txt' was not found"},
        {"pipe.txt", "'pipe.txt' is not a regular file"},
        {"huge.txt", "'huge.txt' is larger than 16 MiB"},
    };
    for (const auto &c : cases) {
        ArticleDocument doc{};
        EXPECT_EQ(LoadArticle(c.name, &doc), 0) << c.name;
        EXPECT_EQ(doc.text, nullptr) << c.name;
        EXPECT_STREQ(ArticleLoadFailure(), c.failure);
    }
    ArticleDocument doc{};
    LoadArticleText(&doc, "fine");
    EXPECT_STREQ(ArticleLoadFailure(), "");
    FreeArticle(&doc);
}

// The stop check stands for "a fatal error was reported" or "the process was asked
// to end": from the moment it says so, nothing more of the page is read or drawn.
static int stop_after_calls = -1;
static int StopAfterCalls() { return stop_after_calls >= 0 && stop_after_calls-- == 0; }

TEST_F(LayoutTest, AStopCheckEndsThePageAtOnce)
{
    // 200 missing pictures, then words: once stopped, no further report, no word.
    std::string text;
    for (int i = 0; i < 200; i++) text += "<image nothere.bmp>";
    text += "some words that would be drawn";
    ArticleDocument doc;
    LoadArticleText(&doc, text);
    stop_after_calls = 1;  // the check lets one item through: the first picture
    SetTextStopCheck(StopAfterCalls);
    LayoutPage(page.data(), 640, 480, &doc);
    SetTextStopCheck(nullptr);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Image: file 'nothere.bmp' not found!"});
    for (uint32_t pixel : page) ASSERT_EQ(pixel, 0u) << "a word was drawn";
    EXPECT_EQ(text_state.text_error_position, -1);
    // Without the check the same page reports all 200 and draws its words.
    collected_errors.clear();
    LayoutPage(page.data(), 640, 480, &doc);
    EXPECT_EQ(collected_errors.size(), 200u);
    int drawn = 0;
    for (uint32_t pixel : page) drawn += pixel != 0;
    EXPECT_GT(drawn, 0);
    FreeArticle(&doc);
}

// ---- pictures beside the text, links cut by the page stop, byte-order marks -----

static bool Overlaps(const Span &a, const Span &b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }

TEST_F(LayoutTest, TextFlowsBesideAPictureOnEveryLineItSpans)
{
    // 40 x 60 pixels: the first line's picture reaches down past the frame's
    // bottom (30), where the last lines of text still run.
    WriteFile("box.bmp", MakeBMP(40, 60, std::vector<uint32_t>(40 * 60, 0x00C08040)));
    const struct {
        const char *what;
        const char *text;
    } cases[] = {
        {"first on the first line", "<image box.bmp><link t>Text right after it</link>"},
        {"mid-way on the first line", "<link t>Some words, then</link><image box.bmp><link t>more words</link><br>"},
        {"down to the last line", "<image box.bmp><link t>a<br>b<br>c<br>d</link>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ArticleDocument doc;
        LoadFramed(&doc, c.text, 600, 30);
        page.assign(640 * 480, 0);
        LayoutPage(page.data(), 640, 480, &doc);
        std::vector<Span> spans = LinkSpans();
        ASSERT_FALSE(spans.empty());
        // Where the picture was drawn, found by its colour.
        int picture_left = -1, picture_bottom = -1;
        for (int y = 0; y < 480 && picture_left < 0; y++)
            for (int x = 0; x < 640; x++)
                if (page[(size_t)y * 640 + x] == 0x00C08040u) {
                    picture_left = x;
                    break;
                }
        for (int y = 479; y >= 0 && picture_bottom < 0; y--)
            if (page[(size_t)y * 640 + picture_left] == 0x00C08040u) picture_bottom = y;
        ASSERT_GE(picture_left, 0);
        Span picture = {picture_left, picture_bottom - 59, picture_left + 40, picture_bottom + 1, ""};
        for (size_t i = 0; i < spans.size(); i++) {
            EXPECT_FALSE(Overlaps(spans[i], picture))
                << "picture " << picture.x1 << "," << picture.y1 << ".." << picture.x2 << "," << picture.y2
                << "; word span " << i << " at " << spans[i].x1 << "," << spans[i].y1 << ".." << spans[i].x2 << ","
                << spans[i].y2;
            for (size_t j = 0; j < i; j++) EXPECT_FALSE(Overlaps(spans[i], spans[j])) << i << " over " << j;
        }
        EXPECT_TRUE(collected_errors.empty()) << collected_errors[0].text;
        FreeArticle(&doc);
    }
}

TEST_F(LayoutTest, ALinkCutByThePageStopEndsWhereItsTagsSay)
{
    // Frame bottom 30: "d" (baseline 45) is the last word shown; the rest of the
    // page, a /link or a link tag among it, is cut off.
    const struct {
        const char *what;
        const char *text;
        std::string next_target;  // the link the next page starts in ("" none)
    } cases[] = {
        {"closed in the cut text", "<link a>a<br>b<br>c<br>d<br>e</link> f<newpage>g <link b>h</link>", ""},
        {"opened in the cut text", "a<br>b<br>c<br>d<br><link c>e<newpage>g</link> <link b>h</link>", "c"},
        {"reopened in the cut text", "<link a>a<br>b<br>c<br>d</link><br><link c>e<newpage>g</link> <link b>h</link>",
         "c"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ArticleDocument doc;
        LoadFramed(&doc, c.text, 600, 30);
        LayoutPage(page.data(), 640, 480, &doc);
        doc.current_page = 1;
        LayoutPage(page.data(), 640, 480, &doc);
        std::vector<Span> spans = LinkSpans();
        std::vector<std::string> targets;
        for (const Span &s : spans) targets.push_back(s.target);
        std::vector<std::string> expected = {"b"};
        if (!c.next_target.empty()) expected.insert(expected.begin(), c.next_target);
        EXPECT_EQ(targets, expected);
        EXPECT_TRUE(collected_errors.empty()) << collected_errors[0].text;
        EXPECT_EQ(page_boxes.link_open, 0);
        FreeArticle(&doc);
    }
}

TEST_F(LayoutTest, AByteOrderMarkAtTheStartIsNoText)
{
    ArticleDocument doc;
    LoadFramed(&doc, "\xEF\xBB\xBF<link t>Word</link> \xEF\xBB\xBF", 600, 400);
    EXPECT_EQ(doc.length, (int)strlen("<link t>Word</link> \xEF\xBB\xBF"));  // only the leading mark goes
    EXPECT_EQ(doc.text[0], '<');
    LayoutPage(page.data(), 640, 480, &doc);
    std::vector<Span> spans = LinkSpans();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].x1, 0);
    EXPECT_EQ(spans[0].x2, FontWidth("Word"));
    FreeArticle(&doc);
}

// Latin-1 text as a Latin-1 editor saves it (CR LF) and as a UTF-8 editor saves
// it (LF): a tag spanning a line end, a char tag, a no-break space, a link.
static std::string LatinArticle(const std::string &line_end)
{
    return "<size 14><color\r\nFFE080>Caf\xE9 na\xEFve<br><size 10><color FFFFFF><aj>Stra\xDF"
           "e at 25\xA0\xB0"
           "C,\r\n"
           "\xA9 2026, \xBD and \xBE: <link \xE9t\xE9.txt>\xAB quoted \xBB</link> <char \xE9>t\xE9 "
           "and more words to fill the line so that it is stretched\r\nacross the frame and wraps.<font\r\ngeorgia> "
           "\xC0 bient\xF4t.<imagexy \xE9t\xE9.bmp 300 100>" +
           line_end;
}

static std::string ToUtf8Lf(const std::string &latin1)
{
    std::string out;
    for (size_t i = 0; i < latin1.size(); i++) {
        unsigned char c = (unsigned char)latin1[i];
        if (c == '\r' && i + 1 < latin1.size() && latin1[i + 1] == '\n') continue;  // CR LF -> LF
        char bytes[5];
        out.append(bytes, (size_t)EncodeUtf8(c, bytes));
    }
    return out;
}

TEST_F(LayoutTest, LatinOneWithCrLfAndUtf8WithLfLayOutAlike)
{
    std::string latin = LatinArticle("\r\n");
    std::string utf8 = ToUtf8Lf(latin);
    ASSERT_NE(latin, utf8);
    // The picture's name reaches the file system as the article's bytes: each
    // article finds its own file.
    std::string picture = MakeBMP(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    WriteFile("\xE9t\xE9.bmp", picture);
    WriteFile("\xC3\xA9t\xC3\xA9.bmp", picture);
    std::vector<uint32_t> pages[2];
    std::vector<Span> spans[2];
    const std::string *texts[2] = {&latin, &utf8};
    for (int i = 0; i < 2; i++) {
        ArticleDocument doc;
        LoadFramed(&doc, *texts[i], 400, 300);
        EXPECT_EQ(doc.encoding, i ? TEXT_UTF8 : TEXT_LATIN1);
        SelectFont("verdana", 0, 0);
        page.assign(640 * 480, 0);
        LayoutPage(page.data(), 640, 480, &doc);
        pages[i] = page;
        spans[i] = LinkSpans();
        FreeArticle(&doc);
    }
    EXPECT_TRUE(collected_errors.empty()) << collected_errors[0].text;
    EXPECT_TRUE(pages[0] == pages[1]);
    EXPECT_EQ(pages[0][100 * 640 + 300] & 0xFFFFFF, 0xFF0000u);  // the picture's first pixel
    // The same rectangles; the link target reaches the opener as the file's bytes.
    ASSERT_EQ(spans[0].size(), 3u);
    ASSERT_EQ(spans[1].size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(spans[0][i].target, "\xE9t\xE9.txt");
        EXPECT_EQ(spans[1][i].target, "\xC3\xA9t\xC3\xA9.txt");
        spans[1][i].target = spans[0][i].target;
        EXPECT_EQ(spans[0][i], spans[1][i]) << i;
    }
}

TEST_F(LayoutTest, LimitsCountBytesAndPositionsCountCharacters)
{
    // A word of 63 two-byte letters (126 bytes) fits; one of 64 (128 bytes) is too long.
    std::string zhe = "\xD0\x96";
    std::string fits, too_long;
    for (int i = 0; i < 63; i++) fits += zhe;
    too_long = fits + zhe;
    for (const auto &[text, errors] : {std::pair{fits, 0u}, std::pair{too_long, 1u}}) {
        ArticleDocument doc;
        collected_errors.clear();
        LoadFramed(&doc, "<size 1>" + text, 600, 400);
        EXPECT_EQ(doc.encoding, TEXT_UTF8);
        LayoutPage(page.data(), 640, 480, &doc);
        ASSERT_EQ(collected_errors.size(), errors);
        if (errors) {
            EXPECT_EQ(collected_errors[0].text, "word too long!");
        }
        FreeArticle(&doc);
    }

    // Columns count characters in a UTF-8 file, bytes in a Latin-1 one; a
    // byte-order mark takes none; a line feed alone ends a line.
    const struct {
        std::string text;
        int encoding, position, line, column;
    } places[] = {
        {"\xD0\x96\xD0\x96<bolt>", TEXT_UTF8, 4, 1, 3},
        {"\xEF\xBB\xBF\xD0\x96<bolt>", TEXT_UTF8, 5, 1, 2},
        {"ab\n\xC3\xA9\xC3\xA9 <bolt>", TEXT_UTF8, 8, 2, 4},
        {"ab\r\n\xC3\xA9\xC3\xA9 <bolt>", TEXT_LATIN1, 9, 2, 6},
        {"\xE9\xE9<bolt>", TEXT_LATIN1, 2, 1, 3},
    };
    for (const auto &p : places) {
        int line = 0, column = 0;
        TextLineColumn(p.text.data(), (int)p.text.size(), p.position, p.encoding, &line, &column);
        EXPECT_EQ(line, p.line) << p.text;
        EXPECT_EQ(column, p.column) << p.text;
        EXPECT_EQ(p.text[p.position], '<');
    }
}
