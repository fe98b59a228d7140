// Laying out and drawing one full 640 x 480 article page (three fonts, several
// sizes and colours, two pictures, a link), with the glyph cache warm (glyphs
// rendered by an earlier pass) and cold (the cache emptied, outside the timing,
// before every pass). The warm case runs twice: on the text alone (the same
// article without its two picture tags: the text engine's own cost), and with the
// pictures, which the layout reads and decodes on every pass as the viewer does
// on every page it composes. Beside it a page of Latin text and the same page in
// Cyrillic (UTF-8, two bytes a letter), and every page of every article of the
// demo magazine as the viewer lays them out (its built folder: VELQ_BENCH_DEMO, or
// the build's own). Ratios against the copy of one page in the same run
// (bench/common's harness). The temporary magazine is removed at the end.
//
// The program uses only what the text engine has long offered (LoadArticle,
// LayoutPage, the glyph slots), so that bench/text/compare.sh can build this same
// file against an earlier commit's engine and run the two in turn.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/harness.h"
#include "files/stream.h"
#include "image/png.h"
#include "text/errors.h"
#include "text/font.h"
#include "text/layout.h"
#include "text/textstate.h"

namespace {

const int kWidth = 640, kHeight = 480, kPixels = kWidth * kHeight;

const char *const kArticle =
    "<font verdana><size 14><color FFCC00><center><b>Harbour Notes</b><br><size 10><color 255 255 255><aj>"
    "<imagexy left.bmp 0 30><imagexy right.bmp 470 140>"
    "Morning comes late to the harbour. The boats lie still, their ropes slack, and the water holds the grey "
    "of the sky. <i>Nobody hurries here;</i> the nets are mended by hand, the coffee is strong, and the gulls "
    "know every name. <font georgia><size 12><color C0E0FF>The old quay was built of granite brought by sea, "
    "stone by stone, in the years when the fishing fleet was the largest on the coast and every house had a "
    "son aboard.<font verdana><size 10><color 255 255 255> Today the fleet is small, but the market "
    "still opens at six, and the auction is called in the same sing-song voice as a hundred years ago. "
    "Read <ul><link harbour.txt>the whole story</link></ul> in the next issue, with pictures of the boats "
    "and the people who sail them. <font courier><size 11>Tide tables, prices and times follow below.<br>"
    "<left>06:00<tab 80>market opens<tab 80>quay 2<br>07:30<tab 80>auction<tab 80>hall<br>"
    "<font verdana><size 10><aj>The evening belongs to the light. When the sun drops behind the headland "
    "the water turns copper, the windows of the harbour-master's office flash once, and the first lamps come "
    "on along the sea wall. Children run the length of the pier, dogs follow, and the old men on the bench "
    "by the lifeboat station argue about the weather as they have every evening for forty years. "
    "<size 12><color FFE0C0>Somebody always brings bread for the swans, and the swans always know. "
    "<size 10><color 255 255 255>Then the wind rises a little, the halyards ring against the masts, and the "
    "harbour settles into its night, quiet, watchful and patient, waiting for the morning and the boats. "
    "More words keep the page full to its bottom edge so that every line of the frame is laid out and drawn "
    "on each pass, the way a reader sees it when turning to this page of the magazine.";

// Pages of running text, laid out justified in one font and size: Latin words,
// and Cyrillic words of about the same length (UTF-8, two bytes a letter). Both
// fill the frame; the layout stops at its bottom.
const char *const kLatinWords =
    "Eat some more of these soft French rolls and drink some tea while the harbour wakes and the boats go out "
    "past the lighthouse into the grey morning sea where the gulls circle above the nets ";
const char *const kCyrillicWords =
    "\xd0\xa1\xd1\x8a\xd0\xb5\xd1\x88\xd1\x8c \xd0\xb6\xd0\xb5 \xd0\xb5\xd1\x89\xd1\x91 "
    "\xd1\x8d\xd1\x82\xd0\xb8\xd1\x85 \xd0\xbc\xd1\x8f\xd0\xb3\xd0\xba\xd0\xb8\xd1\x85 "
    "\xd1\x84\xd1\x80\xd0\xb0\xd0\xbd\xd1\x86\xd1\x83\xd0\xb7\xd1\x81\xd0\xba\xd0\xb8\xd1\x85 "
    "\xd0\xb1\xd1\x83\xd0\xbb\xd0\xbe\xd0\xba \xd0\xb4\xd0\xb0 \xd0\xb2\xd1\x8b\xd0\xbf\xd0\xb5\xd0\xb9 "
    "\xd1\x87\xd0\xb0\xd1\x8e \xd0\xbf\xd0\xbe\xd0\xba\xd0\xb0 \xd0\xb3\xd0\xb0\xd0\xb2\xd0\xb0\xd0\xbd\xd1\x8c "
    "\xd0\xbf\xd1\x80\xd0\xbe\xd1\x81\xd1\x8b\xd0\xbf\xd0\xb0\xd0\xb5\xd1\x82\xd1\x81\xd1\x8f \xd0\xb8 "
    "\xd0\xbb\xd0\xbe\xd0\xb4\xd0\xba\xd0\xb8 \xd1\x83\xd1\x85\xd0\xbe\xd0\xb4\xd1\x8f\xd1\x82 "
    "\xd0\xbc\xd0\xb8\xd0\xbc\xd0\xbe \xd0\xbc\xd0\xb0\xd1\x8f\xd0\xba\xd0\xb0 \xd0\xb2 "
    "\xd1\x81\xd0\xb5\xd1\x80\xd0\xbe\xd0\xb5 \xd1\x83\xd1\x82\xd1\x80\xd0\xb5\xd0\xbd\xd0\xbd\xd0\xb5\xd0\xb5 "
    "\xd0\xbc\xd0\xbe\xd1\x80\xd0\xb5 \xd0\xb3\xd0\xb4\xd0\xb5 \xd1\x87\xd0\xb0\xd0\xb9\xd0\xba\xd0\xb8 "
    "\xd0\xba\xd1\x80\xd1\x83\xd0\xb6\xd0\xb0\xd1\x82 \xd0\xbd\xd0\xb0\xd0\xb4 "
    "\xd1\x81\xd0\xb5\xd1\x82\xd1\x8f\xd0\xbc\xd0\xb8 ";

std::vector<uint32_t> page(kPixels);
ArticleDocument doc, doc_text;  // with pictures; the same text without them
ArticleDocument doc_latin, doc_cyrillic;
std::string magazine_dir;

// The demo magazine's articles, in catalogue order, loaded from its folder.
std::string demo_dir;
std::vector<ArticleDocument> demo_docs;

// Which magazine's folder, archive and fonts the text engine works in.
enum Magazine { NONE, HARBOUR, DEMO };
Magazine in_use = NONE;

void PutLE(std::string &s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++) s += (char)((v >> (8 * i)) & 255);
}

void WriteBMP(const char *name, int width, int height, uint32_t colour)
{
    int row = (width * 3 + 3) & ~3;
    std::string s = "BM";
    const uint32_t header[][2] = {{(uint32_t)(54 + row * height), 4},
                                  {0, 4},
                                  {54, 4},
                                  {40, 4},
                                  {(uint32_t)width, 4},
                                  {(uint32_t)height, 4},
                                  {1, 2},
                                  {24, 2},
                                  {0, 4},
                                  {(uint32_t)(row * height), 4},
                                  {0, 4},
                                  {0, 4},
                                  {0, 4},
                                  {0, 4}};
    for (const auto &field : header) PutLE(s, field[0], (int)field[1]);
    std::string line;
    for (int x = 0; x < width; x++) PutLE(line, colour ^ (uint32_t)(x * 0x010203), 3);
    line.resize(row, 0);
    for (int y = 0; y < height; y++) s += line;
    FILE *file = fopen(name, "wb");
    fwrite(s.data(), 1, s.size(), file);
    fclose(file);
}

int error_count = 0;
void CountError(const TextError &error)
{
    if (!error_count++) fprintf(stderr, "%s", error.message);
}

// A temporary magazine directory with DejaVu fonts under article names.
void PrepareMagazine()
{
    char pattern[] = "/tmp/velq-bench-text-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) abort();
    magazine_dir = pattern;
    std::filesystem::create_directory("DATA");
    const char *fonts[][2] = {
        {"DejaVuSans.ttf", "verdana.TTF"},          {"DejaVuSans-Bold.ttf", "verdanaB.TTF"},
        {"DejaVuSans-Oblique.ttf", "verdanaI.TTF"}, {"DejaVuSerif.ttf", "georgia.TTF"},
        {"DejaVuSansMono.ttf", "courier.TTF"},
    };
    for (const auto &f : fonts)
        std::filesystem::copy_file(std::string(VELQ_FONT_DIR "/") + f[0], std::string("DATA/") + f[1]);
    WriteBMP("left.bmp", 110, 90, 0x305070);
    WriteBMP("right.bmp", 120, 100, 0x705030);
    std::string text = kArticle;
    for (size_t at; (at = text.find("<imagexy")) != std::string::npos;) text.erase(at, text.find('>', at) + 1 - at);
    // Pages of running text: enough words to fill the frame, in lines of 12.
    std::string latin = "<font verdana><size 10><aj>", cyrillic = latin;
    for (int i = 0; i < 14; i++) {
        latin += kLatinWords + std::string("\n");
        cyrillic += kCyrillicWords + std::string("\n");
    }
    const std::pair<const char *, std::string> articles[] = {
        {"article.txt", kArticle}, {"text.txt", text}, {"latin.txt", latin}, {"cyrillic.txt", cyrillic}};
    for (const auto &[name, body] : articles) {
        FILE *file = fopen(name, "wb");
        fputs(body.c_str(), file);
        fclose(file);
    }
    InitFontEngine();
    SetTextErrorHandler(CountError);
    InitText(page.data(), kWidth, kHeight);
    SelectFont("verdana", 0, 0);
    in_use = HARBOUR;
    for (auto [name, d] : {std::pair{"article.txt", &doc}, std::pair{"text.txt", &doc_text},
                           std::pair{"latin.txt", &doc_latin}, std::pair{"cyrillic.txt", &doc_cyrillic}}) {
        if (!LoadArticle(name, d)) abort();
        d->frame_left = 20;
        d->frame_top = 50;
        d->frame_right = 620;
        d->frame_bottom = 400;
    }
}

// Moves the text engine into a magazine's folder: its archive, and its fonts
// opened afresh (a font table holds ten fonts; the two magazines name others).
void UseMagazine(Magazine magazine)
{
    if (magazine == in_use) return;
    DoneFontEngine();
    if (chdir((magazine == DEMO ? demo_dir : magazine_dir).c_str()) != 0) abort();
    SetArchive(magazine == DEMO ? "data\\velq.dat" : "");
    InitFontEngine();
    InitText(page.data(), kWidth, kHeight);
    SelectFont("verdana", 0, 0);
    in_use = magazine;
}

// The demo's articles in catalogue order: the second word of every record whose
// first is neither "topic" nor a "!" group. Nothing when the demo is not built.
void LoadDemoArticles()
{
    const char *dir = getenv("VELQ_BENCH_DEMO");
    demo_dir = dir ? dir : VELQ_DEMO_DIR;
    if (!std::filesystem::exists(demo_dir + "/data/velq.dat")) {
        fprintf(stderr, "note: no demo magazine in %s: its articles are not measured\n", demo_dir.c_str());
        return;
    }
    UseMagazine(DEMO);
    Stream *stream = StreamOpen("velq.cfg", "rb");
    if (!stream) abort();
    StreamSeek(stream, 0, SEEK_END);
    std::string catalogue((size_t)StreamTell(stream), 0);
    StreamSeek(stream, 0, SEEK_SET);
    StreamRead(catalogue.data(), 1, (int)catalogue.size(), stream);
    StreamClose(stream);
    char group[64], name[64];
    for (size_t at = 0; at < catalogue.size();) {
        size_t end = catalogue.find('\n', at);
        std::string line = catalogue.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? catalogue.size() : end + 1;
        if (sscanf(line.c_str(), "%63s %63s", group, name) != 2 || group[0] == '!' || !strcmp(group, "topic")) continue;
        ArticleDocument article{};
        if (!LoadArticle(name, &article)) abort();
        article.frame_left = 20;
        article.frame_top = 50;
        article.frame_right = 620;
        article.frame_bottom = 400;
        demo_docs.push_back(article);
    }
    UseMagazine(HARBOUR);
}

void RemoveMagazine()
{
    for (ArticleDocument *d : {&doc, &doc_text, &doc_latin, &doc_cyrillic}) FreeArticle(d);
    for (ArticleDocument &d : demo_docs) FreeArticle(&d);
    if (chdir("/") == 0 && !magazine_dir.empty()) std::filesystem::remove_all(magazine_dir);
}

void BM_Memcpy(benchmark::State &state)
{
    std::vector<uint32_t> from(kPixels, 0x203040);
    for (auto _ : state) {
        memcpy(page.data(), from.data(), sizeof(uint32_t) * kPixels);
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
}

void LayOut(ArticleDocument *d = &doc)
{
    SelectFont("verdana", 0, 0);
    LayoutPage(page.data(), kWidth, kHeight, d);
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
}

// Argument 0: the text alone; 1: with the two pictures.
void BM_LayoutPageWarm(benchmark::State &state)
{
    UseMagazine(HARBOUR);
    ArticleDocument *d = state.range(0) ? &doc : &doc_text;
    LayOut(d);
    for (auto _ : state) LayOut(d);
}

void BM_LayoutPageCold(benchmark::State &state)
{
    UseMagazine(HARBOUR);
    for (auto _ : state) {
        state.PauseTiming();
        EmptyGlyphCache();  // the engine's own call: the same in every revision compare.sh builds
        state.ResumeTiming();
        LayOut();
    }
}

// Argument 0: the Latin page; 1: the Cyrillic one.
void BM_LayoutScript(benchmark::State &state)
{
    UseMagazine(HARBOUR);
    ArticleDocument *d = state.range(0) ? &doc_cyrillic : &doc_latin;
    LayOut(d);
    for (auto _ : state) LayOut(d);
}

// Every page of every demo article, in reading order, as the viewer lays them
// out (each page after the title lines' regular "verdana"), glyph cache warm.
void LayOutDemo()
{
    for (ArticleDocument &d : demo_docs) {
        for (int number = 0; number < d.page_count; number++) {
            d.current_page = number;
            LayOut(&d);
        }
    }
}

void BM_DemoArticles(benchmark::State &state)
{
    if (demo_docs.empty()) {
        state.SkipWithError("the demo magazine is not built");
        return;
    }
    UseMagazine(DEMO);
    LayOutDemo();
    for (auto _ : state) LayOutDemo();
}

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_LayoutPageWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutPageCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutScript)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DemoArticles)->Unit(benchmark::kMicrosecond);

const velqbench::Comparison kComparisons[] = {
    {"BM_LayoutPageWarm/0", "BM_Memcpy", "text alone, warm glyph cache"},
    {"BM_LayoutPageWarm/1", "BM_Memcpy", "with pictures, warm glyph cache"},
    {"BM_LayoutPageCold", "BM_Memcpy", "with pictures, cold glyph cache"},
    {"BM_LayoutScript/0", "BM_Memcpy", "a page of Latin text"},
    {"BM_LayoutScript/1", "BM_Memcpy", "the page in Cyrillic (UTF-8)"},
    {"BM_DemoArticles", "BM_Memcpy", "every page of the demo"},
};

}  // namespace

int main(int argc, char **argv)
{
    PrepareMagazine();
    LoadDemoArticles();
    int status = velqbench::RunComparisons(
        argc, argv, "One article page laid out, speed as a multiple of memcpy of the page:", kComparisons);
    // VELQ_BENCH_SHOT=FILE.png keeps the page as laid out, to see what is measured.
    if (const char *shot = getenv("VELQ_BENCH_SHOT")) {
        UseMagazine(HARBOUR);
        LayOut();
        SavePNG(shot, page.data(), kWidth, kHeight);
    }
    if (error_count) printf("warning: the page reported %d text errors\n", error_count);
    DoneFontEngine();
    RemoveMagazine();
    return status;
}
