// Link areas on the article screen: the list built from the layout's table,
// lighting under the mouse, and opening on a click.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/platform.h"
#include "shell/globals.h"
#include "text/boxes.h"
#include "text/textstate.h"
#include "viewer/links.h"
#include "viewer/viewerstate.h"

namespace {

std::vector<std::string> opened;
int RecordOpen(const char *argument, const char *, char *, int)
{
    opened.push_back(argument);
    return 1;
}

const uint32_t kPage = 0x00102030;    // the unlit page in back_page
const uint32_t kLit = 0x00385276;     // kPage + (40, 50, 70)
const uint32_t kMarker = 0x00ABCDEF;  // drawn on screen_page to see whether it was redrawn

LinkArea Area(int x1, int y1, int x2, int y2, const char *target)
{
    LinkArea a{};
    a.in_use = 1;
    a.x1 = x1, a.y1 = y1, a.x2 = x2, a.y2 = y2;
    snprintf(a.target, sizeof a.target, "%s", target);
    return a;
}

class LinksTest : public ::testing::Test {
protected:
    std::vector<uint32_t> screen, back;
    void SetUp() override
    {
        screen_pages.screen_width = 640;
        screen_pages.screen_height = 480;
        screen.assign(640 * 480, kPage);
        back.assign(640 * 480, kPage);
        screen_pages.screen_page = screen.data();
        screen_pages.back_page = back.data();
        ResetViewerState();
        opened.clear();
        viewer_state.link_opener = RecordOpen;
        EndLinkPress();
    }
    void TearDown() override
    {
        screen_pages.screen_page = screen_pages.back_page = nullptr;
        ResetViewerState();
    }
    uint32_t At(int x, int y) const { return screen[(size_t)y * 640 + x]; }
    void Mark() { screen[0] = kMarker; }
    bool Redrawn() const { return screen[0] != kMarker; }
};

TEST_F(LinksTest, ListTakesRecordsInUseInPageCoordinates)
{
    ClearLinks();
    page_boxes.link_areas[2] = Area(10, 5, 30, 25, "b");
    page_boxes.link_areas[7] = Area(-1, -1, -1, -1, "nothing covered");
    page_boxes.link_areas[0] = Area(0, 0, 4, 4, "a");
    text_state.origin_x = 20;
    text_state.origin_y = 50;
    int count = -1;
    LinkArea *list = GetLinks(&count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(list[0].target, "a");
    EXPECT_STREQ(list[1].target, "b");
    EXPECT_EQ(list[1].x1, 30);
    EXPECT_EQ(list[1].y1, 55);
    EXPECT_EQ(list[1].x2, 50);
    EXPECT_EQ(list[1].y2, 75);
    EXPECT_EQ(list[2].x1, 19);  // a link that covered nothing stays an empty area
    ClearLinks();
}

TEST_F(LinksTest, EdgesLightButOnlyTheInsideOpens)
{
    LinkArea list[] = {Area(100, 100, 200, 120, "http://doc.example/")};
    struct Case {
        int x, y;
        bool lights, opens;
    };
    const Case cases[] = {
        {150, 110, true, true},    // inside
        {200, 110, true, false},   // right edge
        {150, 120, true, false},   // bottom edge
        {200, 120, true, false},   // bottom-right corner
        {100, 110, false, false},  // left edge belongs to neither
        {150, 100, false, false},  // top edge
        {201, 110, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        SetUp();
        HoverLinks(screen_pages.screen_page, list, 1, c.x, c.y);
        EXPECT_EQ(viewer_state.hovered_link, c.lights ? 0 : -1);
        EXPECT_EQ(At(150, 110), c.lights ? kLit : kPage);
        OpenLink(list, 1, c.x, c.y);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    }
}

TEST_F(LinksTest, AreasOfOneTargetLightTogetherAndMovingBetweenThemRedrawsNothing)
{
    LinkArea list[] = {Area(10, 10, 50, 20, "Page.HTML"), Area(60, 10, 90, 20, "other"),
                       Area(10, 30, 40, 40, "page.html")};
    HoverLinks(screen_pages.screen_page, list, 3, 20, 15);
    EXPECT_EQ(viewer_state.hovered_link, 0);
    EXPECT_EQ(At(20, 15), kLit);
    EXPECT_EQ(At(20, 35), kLit);  // same target, other case: lit as one link
    EXPECT_EQ(At(70, 15), kPage);
    EXPECT_EQ(At(50, 15), kPage);  // the right edge column itself is not brightened
    Mark();
    HoverLinks(screen_pages.screen_page, list, 3, 20, 35);  // the second area of the same link
    EXPECT_FALSE(Redrawn());
    EXPECT_EQ(viewer_state.hovered_link, 0);

    HoverLinks(screen_pages.screen_page, list, 3, 70, 15);  // another link: only its area is lit
    EXPECT_EQ(viewer_state.hovered_link, 1);
    EXPECT_EQ(At(70, 15), kLit);
    EXPECT_EQ(At(20, 15), kPage);
    EXPECT_EQ(At(20, 35), kPage);

    HoverLinks(screen_pages.screen_page, list, 3, 300, 300);  // off every link: the page comes back
    EXPECT_EQ(viewer_state.hovered_link, -1);
    EXPECT_EQ(screen, back);
    Mark();
    HoverLinks(screen_pages.screen_page, list, 3, 310, 300);  // nothing lit, nothing under the mouse
    EXPECT_FALSE(Redrawn());
}

TEST_F(LinksTest, AfterAPageChangeTheSameIndexAndTargetStaysUnlitUntilReentered)
{
    LinkArea before[] = {Area(10, 10, 50, 20, "t")};
    HoverLinks(screen_pages.screen_page, before, 1, 20, 15);
    ASSERT_EQ(viewer_state.hovered_link, 0);
    std::fill(screen.begin(), screen.end(), kPage);  // the new page was shown without light
    LinkArea after[] = {Area(100, 100, 150, 120, "t")};
    HoverLinks(screen_pages.screen_page, after, 1, 120, 110);
    EXPECT_EQ(At(120, 110), kPage);
    HoverLinks(screen_pages.screen_page, after, 1, 300, 300);
    HoverLinks(screen_pages.screen_page, after, 1, 120, 110);
    EXPECT_EQ(At(120, 110), kLit);
}

TEST_F(LinksTest, LitIndexBeyondTheNewPagesListIsNotCompared)
{
    LinkArea before[] = {Area(0, 0, 5, 5, "a"), Area(0, 10, 5, 15, "b"), Area(10, 10, 50, 20, "t")};
    HoverLinks(screen_pages.screen_page, before, 3, 20, 15);
    ASSERT_EQ(viewer_state.hovered_link, 2);
    LinkArea after[] = {Area(10, 10, 50, 20, "t")};
    HoverLinks(screen_pages.screen_page, after, 1, 20, 15);
    EXPECT_EQ(viewer_state.hovered_link, 0);
    EXPECT_EQ(At(20, 15), kLit);
}

// Writing past the page shows in the sanitizer build.
TEST_F(LinksTest, PictureLinkReachingPastThePageLightsOnlyItsVisiblePart)
{
    LinkArea list[] = {Area(600, 440, 900, 700, "big.jpg")};
    HoverLinks(screen_pages.screen_page, list, 1, 630, 470);
    EXPECT_EQ(At(639, 479), kLit);
    EXPECT_EQ(At(599, 479), kPage);
}

TEST_F(LinksTest, OnePressOpensATargetOnceAndTheNextPressAgain)
{
    LinkArea list[] = {Area(10, 10, 50, 20, "http://a.example/"), Area(10, 10, 50, 20, "HTTP://A.EXAMPLE/"),
                       Area(60, 10, 90, 20, "http://b.example/")};
    OpenLink(list, 3, 20, 15);  // two overlapping areas of one target: opened once
    OpenLink(list, 3, 25, 15);  // the button is still held: a drag across the link
    OpenLink(list, 3, 70, 15);  // dragged onto another link: that one opens once
    OpenLink(list, 3, 75, 15);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://a.example/", "http://b.example/"}));
    EndLinkPress();
    OpenLink(list, 3, 20, 15);
    EXPECT_EQ(opened.size(), 3u);
}

// What the opener is handed, and what the reader hears when a link cannot be opened.
TEST_F(LinksTest, TargetsAreFoundInTheMagazineAndFailuresReported)
{
    ScratchDir magazine;  // the working directory is the magazine
    {
        std::ofstream(magazine.File("Notes.TXT")) << "notes";
    }
    char real[PATH_MAX];
    ASSERT_NE(realpath(magazine.File("Notes.TXT").c_str(), real), nullptr);
    LinkArea list[] = {Area(10, 10, 50, 20, "notes.txt"), Area(60, 10, 90, 20, "missing.txt"),
                       Area(100, 10, 150, 20, "http://refused.example/")};
    unsigned before = viewer_state.link_message_count;
    OpenLink(list, 3, 20, 15);
    EXPECT_EQ(opened, (std::vector<std::string>{real}));
    EXPECT_EQ(viewer_state.link_message_count, before);

    testing::internal::CaptureStderr();
    OpenLink(list, 3, 70, 15);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened.size(), 1u);  // nothing handed over
    EXPECT_EQ(viewer_state.link_message_count, before + 1);
    EXPECT_STREQ(viewer_state.link_message, "Link 'missing.txt' was not found in the magazine folder or its archive");
    EXPECT_EQ(said, "velq: link 'missing.txt' was not found in the magazine folder or its archive\n");

    // An opener that cannot start.
    viewer_state.link_opener = [](const char *, const char *, char *why, int why_size) {
        snprintf(why, (size_t)why_size, "the opener 'xdg-open' could not be started: No such file or directory");
        return 0;
    };
    testing::internal::CaptureStderr();
    OpenLink(list, 3, 120, 15);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(viewer_state.link_message_count, before + 2);
    EXPECT_STREQ(viewer_state.link_message,
                 "Link 'http://refused.example/' could not be opened: the opener 'xdg-open' could "
                 "not be started: No such file or directory");
}

// An opener that fails later is reported when it is reaped, under the link's own
// target; the wait of a standing screen is cut short while one runs.
TEST_F(LinksTest, AnOpenerThatFailsIsReportedWhenReaped)
{
    ScratchDir magazine;
    {
        std::ofstream(magazine.File("fail.sh")) << "#!/bin/sh\nexit 3\n";
        std::ofstream(magazine.File("report.txt")) << "r";
    }
    chmod(magazine.File("fail.sh").c_str(), 0755);
    setenv("VELQ_OPENER", magazine.File("fail.sh").c_str(), 1);
    viewer_state.link_opener = OpenTarget;
    LinkArea list[] = {Area(10, 10, 50, 20, "REPORT.txt")};
    unsigned before = viewer_state.link_message_count;
    OpenLink(list, 1, 20, 15);
    EXPECT_EQ(viewer_state.link_message_count, before);  // started: nothing to say yet
    EXPECT_EQ(OpenerWaitLimit(60000), 100);
    EXPECT_EQ(OpenerWaitLimit(30), 30);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 500 && OpenersRunning(); i++) {
        CheckOpeners();
        usleep(10000);
    }
    std::string said = testing::internal::GetCapturedStderr();
    unsetenv("VELQ_OPENER");
    EXPECT_EQ(viewer_state.link_message_count, before + 1);
    EXPECT_STREQ(viewer_state.link_message,
                 "Link 'REPORT.txt' could not be opened: the opener 'fail.sh' ended with status 3");
    EXPECT_EQ(said, "velq: link 'REPORT.txt' could not be opened: the opener 'fail.sh' ended with status 3\n");
    EXPECT_EQ(OpenerWaitLimit(60000), 60000);
}

}  // namespace
