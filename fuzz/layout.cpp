// Lays out arbitrary article text, every page, with every text error collected
// instead of ending the run, and scans it for tags that run over a line end. The
// bytes are also read as characters both ways, the way an article decided to be
// UTF-8 or Latin-1 is read: whatever they hold (overlong forms, surrogates, code
// points above U+10FFFF, cut sequences), every step takes 1 to 4 bytes and gives a
// code point, a byte that starts no sequence giving its Latin-1 character; and
// every report's place has a line and column. The fonts are DejaVu files copied
// at start into a temporary magazine directory under the names articles use. Each
// input runs inside that directory (content names are looked up in the working
// directory) and the fuzzer's own directory is restored after it, because
// libFuzzer writes its corpus and crash files by relative paths.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "text/encoding.h"
#include "text/errors.h"
#include "text/font.h"
#include "text/layout.h"
#include "text/markup.h"
#include "text/textstate.h"

static std::vector<uint32_t> page(640 * 480);
static int error_count = 0;
static std::string magazine;
static const ArticleDocument *laid_out = nullptr;  // the article the reports are about

static void CountError(const TextError &error)
{
    // Every report carries its texts and a position inside the article or -1.
    if (!error.text || !error.message || error.position < -1) abort();
    if (laid_out && laid_out->text && error.position >= 0) {
        int line = 0, column = 0;
        TextLineColumn(laid_out->text, laid_out->length, error.position, laid_out->encoding, &line, &column);
        if (line < 1 || column < 1 || column > laid_out->length + 1) abort();
    }
    error_count++;
}

// Reads every character of the bytes under `encoding`, checking each step.
static void ReadCharacters(const char *bytes, int size, int encoding)
{
    int characters = 0;
    for (int pos = 0; pos < size; characters++) {
        int at = pos;
        uint32_t code = NextCharacter(bytes, size, &pos, encoding);
        int taken = pos - at;
        if (taken < 1 || taken > 4 || pos > size) abort();
        if (taken == 1 && code != (unsigned char)bytes[at]) abort();
        // A sequence is never an overlong form, a surrogate or beyond U+10FFFF.
        static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (taken > 1 &&
            (encoding != TEXT_UTF8 || code < least[taken] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            abort();
        if (CharacterLength(bytes, size, at, encoding) != taken) abort();
        // A whole sequence just read is never taken for a cut one.
        if (taken > 1 && CharacterBoundaryBefore(bytes, pos, encoding) != pos) abort();
    }
    if (CountCharacters(bytes, 0, size, encoding) != characters) abort();
}

static void PutLE(std::vector<unsigned char> &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++) out.push_back((unsigned char)(v >> (8 * i)));
}

// A 2 x 2 24-bit BMP with one magenta pixel, for the picture tags.
static void WritePicture(const char *name)
{
    std::vector<unsigned char> bmp = {'B', 'M'};
    const uint32_t header[][2] = {{70, 4}, {0, 4}, {54, 4}, {40, 4}, {2, 4}, {2, 4}, {1, 2},
                                  {24, 2}, {0, 4}, {16, 4}, {0, 4},  {0, 4}, {0, 4}, {0, 4}};
    for (const auto &field : header) PutLE(bmp, field[0], (int)field[1]);
    const uint32_t rows[2][2] = {{0xFF00FF, 0x102030}, {0x405060, 0x708090}};  // bottom row first
    for (const auto &row : rows) {
        for (uint32_t pixel : row) PutLE(bmp, pixel, 3);
        PutLE(bmp, 0, 2);  // rows padded to 4 bytes
    }
    FILE *file = fopen(name, "wb");
    if (!file) abort();
    fwrite(bmp.data(), 1, bmp.size(), file);
    fclose(file);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char pattern[] = "/tmp/velq-fuzz-layout-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    std::string dir = pattern;
    std::filesystem::create_directory(dir + "/DATA");
    const char *fonts[][2] = {
        {"DejaVuSans.ttf", "verdana.TTF"},          {"DejaVuSans-Bold.ttf", "verdanaB.TTF"},
        {"DejaVuSans-Oblique.ttf", "verdanaI.TTF"}, {"DejaVuSans-BoldOblique.ttf", "verdanaZ.TTF"},
        {"DejaVuSerif.ttf", "georgia.TTF"},         {"DejaVuSerif-Bold.ttf", "georgiaB.TTF"},
    };
    for (const auto &f : fonts)
        std::filesystem::copy_file(std::string(VELQ_FONT_DIR "/") + f[0], dir + "/DATA/" + f[1]);
    magazine = dir;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(magazine, ignored);
    });
    WritePicture((dir + "/a.bmp").c_str());
    InitFontEngine();
    SetTextErrorHandler(CountError);
    return 0;
}

// A tag that runs over a line end is found at its '<' inside the range scanned.
static const ArticleDocument *scanned = nullptr;
static int scan_from = 0, scan_to = 0;

static void CheckRunawayTag(int position, const char *what)
{
    if (!what || position < scan_from || position >= scan_to || scanned->text[position] != '<') abort();
}

static void ScanRunawayTags(const ArticleDocument *doc, int from, int to)
{
    scanned = doc;
    scan_from = from;
    scan_to = to;
    FindRunawayTags(doc->text, from, to, CheckRunawayTag);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int home = open(".", O_RDONLY | O_DIRECTORY);
    if (home < 0 || chdir(magazine.c_str()) != 0) abort();
    FILE *file = fopen("article.txt", "wb");
    if (!file) abort();
    fwrite(data, 1, size, file);
    fclose(file);

    const char *bytes = (const char *)data;
    int length = (int)size;
    ReadCharacters(bytes, length, TEXT_LATIN1);
    ReadCharacters(bytes, length, TEXT_UTF8);
    int encoding = DecideTextEncoding(bytes, length);

    ResetTextState();
    InitText(page.data(), 640, 480);
    SelectFont("verdana", 0, 0);
    ArticleDocument doc{};
    if (!LoadArticle("article.txt", &doc)) abort();
    // The article is read the way its whole file was decided; a UTF-8 one holds
    // nothing but whole sequences.
    if (doc.encoding != encoding) abort();
    for (int pos = 0; encoding == TEXT_UTF8 && pos < doc.length;) {
        int sequence = Utf8SequenceLength((const unsigned char *)doc.text + pos, doc.length - pos);
        if (sequence == 0) abort();
        pos += sequence;
    }
    laid_out = &doc;
    doc.frame_left = 20;
    doc.frame_top = 50;
    doc.frame_right = 620;
    doc.frame_bottom = 400;
    ScanRunawayTags(&doc, 0, doc.length);
    for (int number = 0; number < doc.page_count; number++) {
        doc.current_page = number;
        LayoutPage(page.data(), 640, 480, &doc);
        if (doc.current_page != number) abort();
        // The page's text, as --watch scans the page it shows.
        ScanRunawayTags(&doc, doc.page_starts[number],
                        number + 1 < doc.page_count ? doc.page_starts[number + 1] : doc.length);
    }
    laid_out = nullptr;
    FreeArticle(&doc);
    if (doc.text) abort();
    if (fchdir(home) != 0) abort();
    close(home);
    return 0;
}
