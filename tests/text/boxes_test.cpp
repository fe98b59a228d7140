// Picture boxes, picture placement and link areas.
#include <png.h>
#include <sys/stat.h>

#include <cstring>

#include "fixture.h"

// An RGBA PNG of `width` x `height` pixels given as 0xAARRGGBB.
static void WriteRgbaPng(const char *name, int width, int height, const std::vector<uint32_t> &argb)
{
    std::vector<uint8_t> rgba;
    for (uint32_t p : argb)
        rgba.insert(rgba.end(), {(uint8_t)(p >> 16), (uint8_t)(p >> 8), (uint8_t)p, (uint8_t)(p >> 24)});
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)width;
    image.height = (png_uint_32)height;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, name, 0, rgba.data(), 0, nullptr)) << image.message;
}

using BoxesTest = TextTest;

TEST_F(BoxesTest, EdgesOfABoxOnTheLine)
{
    SetTextCursor(0, 50);  // band 35..50
    AddBox(100, 30, 200, 60);
    const struct {
        int x, right_edge, next_free;
    } cases[] = {{0, 100, 200}, {99, 100, 200}, {100, 640, 200}, {150, 640, 200}, {200, 640, 640}};
    for (const auto &c : cases) {
        EXPECT_EQ(RightEdgeAt(c.x), c.right_edge) << c.x;
        EXPECT_EQ(NextFreeX(c.x), c.next_free) << c.x;
    }
    // Two boxes: the nearest edge wins.
    AddBox(300, 40, 400, 45);
    EXPECT_EQ(RightEdgeAt(250), 300);
    EXPECT_EQ(NextFreeX(250), 400);
    EXPECT_EQ(NextFreeX(120), 200);
}

TEST_F(BoxesTest, BandsOverlapStrictly)
{
    const struct {
        int y1, y2;
        bool blocks;
    } cases[] = {
        {50, 80, false},  // touches the band's bottom
        {10, 35, false},  // touches its top
        {35, 50, false},  // the same interval
        {49, 80, true},  {10, 36, true}, {0, 100, true}, {40, 45, true},
    };
    SetTextCursor(0, 50);  // band 35..50
    for (const auto &c : cases) {
        ClearBoxes();
        AddBox(100, c.y1, 200, c.y2);
        EXPECT_EQ(RightEdgeAt(0), c.blocks ? 100 : 640) << c.y1 << ".." << c.y2;
    }
}

TEST_F(BoxesTest, PictureBoxesKeepAMarginAcrossInsideTheFrame)
{
    WriteFile("pic.bmp", MakeBMP(4, 3, std::vector<uint32_t>(12, 0x123456)));
    text_state.origin_x = 20;
    text_state.origin_y = 50;
    text_state.right_limit = 620;
    text_state.bottom_limit = 400;
    const struct {
        int x, y;
        ImageBox box;
    } cases[] = {
        {3, 2, {1, 1, -3, 12, 10}},  // across held to the frame, up and down the picture's rows
        {50, 60, {1, 45, 55, 59, 68}},
        {597, 344, {1, 592, 339, 599, 352}},  // reaching the frame's right side and past its bottom
        {10, -20, {1, 5, -25, 19, -12}},      // above the frame, where the first line's text runs
    };
    for (const auto &c : cases) {
        ClearBoxes();
        PlaceImage("pic.bmp", c.x, c.y, 0);
        const ImageBox &b = page_boxes.image_boxes[0];
        EXPECT_EQ(b.in_use, 1);
        EXPECT_EQ(b.x1, c.box.x1) << c.x;
        EXPECT_EQ(b.y1, c.box.y1) << c.x;
        EXPECT_EQ(b.x2, c.box.x2) << c.x;
        EXPECT_EQ(b.y2, c.box.y2) << c.x;
        EXPECT_EQ(page[(50 + c.y) * 640 + 20 + c.x], 0x123456u) << c.x;
        EXPECT_EQ(page[(50 + c.y + 2) * 640 + 20 + c.x + 3], 0x123456u);
    }
    EXPECT_TRUE(collected_errors.empty());
    for (int i = 0; i < MAX_BOXES; i++) PlaceImage("pic.bmp", 0, 0, 0);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"too many boxes (images)!"});
}

TEST_F(BoxesTest, PictureFileKinds)
{
    // The decoder follows the file's first bytes, whatever its name says.
    WriteFile("upper.BMP", MakeBMP(2, 2, std::vector<uint32_t>(4, 0xFF0000)));
    WriteFile("bmpdata", MakeBMP(2, 2, std::vector<uint32_t>(4, 0xFF0000)));
    WriteFile("bmpdata.jpg", MakeBMP(2, 2, std::vector<uint32_t>(4, 0xFF0000)));
    WriteRgbaPng("drawing.png", 2, 2, std::vector<uint32_t>(4, 0xFF00FF00));
    WriteRgbaPng("drawing.jpg", 2, 2, std::vector<uint32_t>(4, 0xFF00FF00));
    WriteFile("notes.png", "plain text, no picture");
    WriteFile("cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    WriteJPEG("photo.jpg", 8, 8, 0x0000FF);
    WriteJPEG("photo", 8, 8, 0x0000FF);
    WriteFile("short.bmp", MakeBMP(2, 2, std::vector<uint32_t>(4, 0xFF0000)).substr(0, 60));
    ASSERT_EQ(mkfifo("pipe.bmp", 0600), 0);
    // "not found" only for a file that is not there; any other failure says why.
    const struct {
        const char *file;
        const char *error;  // null: loads
    } cases[] = {
        {"upper.BMP", nullptr},
        {"bmpdata", nullptr},
        {"bmpdata.jpg", nullptr},
        {"drawing.png", nullptr},
        {"drawing.jpg", nullptr},
        {"notes.png", "Image: file 'notes.png' cannot be used: 'notes.png' is not a BMP, JPEG or PNG picture (its "
                      "first bytes are none of theirs)!"},
        {"cut.png", "Image: file 'cut.png' cannot be used: 'cut.png' cannot be decoded as a PNG picture: the file "
                    "ends early!"},
        {"photo.jpg", nullptr},
        {"photo", nullptr},
        {"missing.bmp", "Image: file 'missing.bmp' not found!"},
        {"pipe.bmp", "Image: file 'pipe.bmp' cannot be used: 'pipe.bmp' is not a regular file!"},
        {"short.bmp", "Image: file 'short.bmp' cannot be used: 'short.bmp' is shorter than its pixel rows, or too "
                      "large for memory!"},
        {"photo.bmp", "Image: file 'photo.bmp' not found!"},
    };
    for (const auto &c : cases) {
        collected_errors.clear();
        ClearBoxes();
        PlaceImage(c.file, 10, 10, 0);
        EXPECT_EQ(page_boxes.image_boxes[0].in_use, c.error ? 0 : 1) << c.file;
        std::vector<std::string> expected;
        if (c.error) expected.push_back(c.error);
        EXPECT_EQ(ErrorTexts(), expected) << c.file;
    }
    EXPECT_EQ(page[10 * 640 + 10] & 0xF0F0F0, 0x0000F0u);  // the JPEG, drawn last
}

TEST_F(BoxesTest, MagentaIsTransparent)
{
    std::vector<uint32_t> pixels = {0xFF00FF, 0x00FF00, 0x0000FF, 0xFF00FF};
    WriteFile("sprite.bmp", MakeBMP(2, 2, pixels));
    for (uint32_t &p : page) p = 0x777777;
    PlaceImage("sprite.bmp", 5, 5, 1);
    EXPECT_EQ(page[5 * 640 + 5], 0x777777u);
    EXPECT_EQ(page[5 * 640 + 6], 0x00FF00u);
    EXPECT_EQ(page[6 * 640 + 5], 0x0000FFu);
    EXPECT_EQ(page[6 * 640 + 6], 0x777777u);
    // Opaque, magenta is drawn; beyond the page's edges nothing is touched.
    PlaceImage("sprite.bmp", 5, 5, 0);
    EXPECT_EQ(page[5 * 640 + 5], 0xFF00FFu);
    PlaceImage("sprite.bmp", 639, 478, 1);
    EXPECT_EQ(page[478 * 640 + 639], 0x777777u);
    EXPECT_EQ(page[479 * 640 + 639], 0x0000FFu);
    EXPECT_EQ(page[479 * 640 + 0], 0x777777u);  // the column beyond the edge does not wrap
    PlaceImage("sprite.bmp", -1, -1, 1);
    EXPECT_EQ(page[0], 0x777777u);
}

// A PNG's fully transparent pixels are skipped where a picture is drawn
// transparent, and drawn in their stored colour where it is drawn opaque; partly
// transparent pixels are drawn, and magenta is the key in a PNG as anywhere.
TEST_F(BoxesTest, FullyTransparentPngPixelsAreTransparent)
{
    WriteRgbaPng("leaf.png", 2, 2, {0x00123456, 0xFF00FF00, 0x800000FF, 0xFFFF00FF});
    for (uint32_t &p : page) p = 0x777777;
    PlaceImage("leaf.png", 5, 5, 1);
    EXPECT_EQ(page[5 * 640 + 5], 0x777777u);
    EXPECT_EQ(page[5 * 640 + 6], 0x00FF00u);
    EXPECT_EQ(page[6 * 640 + 5], 0x0000FFu);
    EXPECT_EQ(page[6 * 640 + 6], 0x777777u);
    PlaceImage("leaf.png", 5, 5, 0);
    EXPECT_EQ(page[5 * 640 + 5], 0x123456u);
    EXPECT_EQ(page[6 * 640 + 6], 0xFF00FFu);
    EXPECT_TRUE(ErrorTexts().empty());
}

TEST_F(BoxesTest, LinkRecords)
{
    int link = BeginLink("target");
    EXPECT_EQ(link, 0);
    EXPECT_EQ(page_boxes.link_areas[0].x1, -1);
    page_boxes.current_link = link;
    SetTextCursor(10, 30);
    PrintText("one two three ");
    ASSERT_TRUE(collected_errors.empty());
    // One PrintText call covers one span; the layout prints word by word.
    EXPECT_EQ(page_boxes.link_areas[0].x1, 10);
    EXPECT_EQ(page_boxes.link_areas[0].y1, 20);
    EXPECT_EQ(page_boxes.link_areas[0].x2, 10 + FontWidth("one two three "));
    EXPECT_EQ(page_boxes.link_areas[0].y2, 35);
    WriteFile("pic.bmp", MakeBMP(7, 9, std::vector<uint32_t>(63, 1)));
    PlaceImage("pic.bmp", 100, 40, 0);
    EXPECT_EQ(page_boxes.link_areas[1].in_use, 1);
    EXPECT_EQ(page_boxes.link_areas[1].x1, 100);
    EXPECT_EQ(page_boxes.link_areas[1].y1, 40);
    EXPECT_EQ(page_boxes.link_areas[1].x2, 107);
    EXPECT_EQ(page_boxes.link_areas[1].y2, 49);
    EXPECT_STREQ(page_boxes.link_areas[1].target, "target");

    EXPECT_EQ(BeginLink("again"), -1);
    EndLink();
    EndLink();
    EXPECT_EQ(AddLinkArea(0, 0, 1, 1, std::string(256, 'x').c_str()), -1);
    EXPECT_EQ(AddLinkArea(0, 0, 1, 1, std::string(255, 'x').c_str()), 3);
    for (int i = 4; i < MAX_LINKS; i++) AddLinkArea(0, 0, 1, 1, "y");
    EXPECT_EQ(AddLinkArea(0, 0, 1, 1, "z"), -1);
    EXPECT_EQ(ErrorTexts(), (std::vector<std::string>{"Unfinished link!", "</link> without <link>!",
                                                      "link-string too long!", "too many links on page!"}));
}

TEST_F(BoxesTest, ThreeLinkedWordsGiveThreeRectangles)
{
    ArticleDocument doc;
    WriteFile("pic.bmp", MakeBMP(30, 20, std::vector<uint32_t>(600, 0x00AA00)));
    LoadArticleText(&doc, "Read <link docs/a.txt>the whole story</link> now. <link b><imagexy pic.bmp 200 100></link>");
    doc.frame_left = 20;
    doc.frame_top = 50;
    doc.frame_right = 620;
    doc.frame_bottom = 400;
    LayoutPage(page.data(), 640, 480, &doc);
    EXPECT_TRUE(collected_errors.empty());
    // Words are drawn (and their spans recorded) when their line is flushed, so
    // the records of the picture's link come between the first word and the rest.
    std::vector<LinkArea> words, picture;
    for (const LinkArea &l : page_boxes.link_areas)
        if (l.in_use) (std::string(l.target) == "b" ? picture : words).push_back(l);
    ASSERT_EQ(words.size(), 3u);
    int x = FontWidth("Read ");
    const char *texts[] = {"the ", "whole ", "story"};
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(words[i].target, "docs/a.txt");
        EXPECT_EQ(words[i].x1, x) << texts[i];
        x += FontWidth(texts[i]);
        EXPECT_EQ(words[i].x2, x) << texts[i];
        EXPECT_EQ(words[i].y1, -10);
        EXPECT_EQ(words[i].y2, 5);
    }
    // The link around the picture: its own record covered no text; the picture
    // adds a record of exactly its size.
    ASSERT_EQ(picture.size(), 2u);
    EXPECT_EQ(picture[0].x1, -1);
    EXPECT_EQ(picture[0].y2, -1);
    EXPECT_EQ(picture[1].x1, 200);
    EXPECT_EQ(picture[1].y1, 100);
    EXPECT_EQ(picture[1].x2, 230);
    EXPECT_EQ(picture[1].y2, 120);
    EXPECT_EQ(page[150 * 640 + 220], 0x00AA00u);
    EXPECT_EQ(text_state.origin_x, 20);
    EXPECT_EQ(text_state.origin_y, 50);
    FreeArticle(&doc);
}
