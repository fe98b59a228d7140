// The magazine-wide checks: the catalogue, every article and sound it names, the
// screen pictures, the clock digits and the menu's fonts.
#include <cstdio>
#include <cstring>

#include "catalogue_scan.h"
#include "exit_scene.h"
#include "files/memory.h"
#include "files/names.h"
#include "files/stream.h"
#include "image/picture.h"
#include "lint.h"
#include "text/font.h"

static const char *const CATALOGUE = "velq.cfg";
enum { CATALOGUE_LIMIT = 64 };

static ScannedCatalogue scan;

static void ReportRecord(const ScannedRecord *r, int is_warning, const char *text)
{
    int line, column;
    PositionToLineColumn(scan.bytes, scan.length, r->position, &line, &column);
    ReportFault(CATALOGUE, line, column, is_warning, text);
}

static int IsTopicKey(const char *group)
{
    for (int i = 0; i < scan.count && i < CATALOGUE_LIMIT; i++)
        if (NamesEqualIgnoringCase(scan.records[i].group, "topic") &&
            NamesEqualIgnoringCase(scan.records[i].name, group))
            return 1;
    return 0;
}

// A sound file is read from the magazine directory, never from the archive, and
// must be a RIFF WAVE file (or, for the music, anything libopenmpt may accept).
static int SoundFileExists(const char *name, int want_wave)
{
    char path[1024];
    if (!name[0] || !FindContentFile(name, path, sizeof path)) return 0;
    if (!want_wave) return 1;
    FILE *f = fopen(path, "rb");
    if (!f) return 0;
    char header[12] = {0};
    size_t got = fread(header, 1, sizeof header, f);
    fclose(f);
    return got == sizeof header && memcmp(header, "RIFF", 4) == 0 && memcmp(header + 8, "WAVE", 4) == 0;
}

static void CheckSoundRecords()
{
    static const char *const kinds[3] = {"article", "page", "back"};
    const ScannedRecord *music = nullptr, *sounds[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < scan.count && i < CATALOGUE_LIMIT; i++) {
        const ScannedRecord *r = &scan.records[i];
        if (NamesEqualIgnoringCase(r->group, "!music") && NamesEqualIgnoringCase(r->name, "main") && !music) music = r;
        for (int k = 0; k < 3; k++)
            if (NamesEqualIgnoringCase(r->group, "!sound") && NamesEqualIgnoringCase(r->name, kinds[k]) && !sounds[k])
                sounds[k] = r;
    }
    char text[256];
    if (!music)
        ReportFault(CATALOGUE, 1, 1, 0, "no music record (!music main FILE): the music cannot start");
    else if (!SoundFileExists(music->text, 0)) {
        snprintf(text, sizeof text, "music file '%s' not found in the magazine directory", music->text);
        ReportRecord(music, 0, text);
    }
    for (int k = 0; k < 3; k++) {
        snprintf(text, sizeof text, "- error loading sfx(%s)! (samples have to be 8-bit mono wav)", kinds[k]);
        if (!sounds[k])
            ReportFault(CATALOGUE, 1, 1, 0, text);
        else if (!SoundFileExists(sounds[k]->text, 1)) {
            char more[400];
            snprintf(more, sizeof more, "%s ('%s' is missing or not a WAV file)", text, sounds[k]->text);
            ReportRecord(sounds[k], 0, more);
        }
    }
}

static void CheckTopics()
{
    int topics = 0;
    for (int i = 0; i < scan.count && i < CATALOGUE_LIMIT; i++) {
        const ScannedRecord *r = &scan.records[i];
        if (!NamesEqualIgnoringCase(r->group, "topic")) continue;
        topics++;
        int articles = 0;
        for (int j = 0; j < scan.count && j < CATALOGUE_LIMIT; j++)
            if (NamesEqualIgnoringCase(scan.records[j].group, r->name)) articles++;
        if (articles == 0) ReportRecord(r, 0, "Topic index not found! (the topic has no articles)");
    }
    if (topics == 0) ReportFault(CATALOGUE, 1, 1, 0, "menu-index not found! (the catalogue has no topic)");
}

static void CheckRecordShapes()
{
    if (scan.count > CATALOGUE_LIMIT)
        ReportRecord(&scan.records[CATALOGUE_LIMIT], 0, "more than 64 records: this one and the rest are not read");
    for (int i = 0; i < scan.count && i < CATALOGUE_LIMIT; i++) {
        const ScannedRecord *r = &scan.records[i];
        if (r->cut) ReportRecord(r, 1, "a field is longer than 63 characters and is cut");
        int known = NamesEqualIgnoringCase(r->group, "topic") || NamesEqualIgnoringCase(r->group, "!music") ||
                    NamesEqualIgnoringCase(r->group, "!sound") || IsTopicKey(r->group);
        if (!known) {
            char text[160];
            snprintf(text, sizeof text, "record of unknown group '%s' is ignored", r->group);
            ReportRecord(r, 1, text);
        }
    }
}

static void CheckArticles()
{
    for (int i = 0; i < scan.count && i < CATALOGUE_LIMIT; i++) {
        const ScannedRecord *r = &scan.records[i];
        if (NamesEqualIgnoringCase(r->group, "topic") || !IsTopicKey(r->group)) continue;
        int line, column;
        PositionToLineColumn(scan.bytes, scan.length, r->position, &line, &column);
        LintArticle(r->name, CATALOGUE, line, column);
    }
}

// The pictures and the fonts every screen needs, before any article is read.
static void CheckScreenResources()
{
    static const char *const pictures[4] = {"_full.jpg", "_help1.jpg", "_help2.jpg", "_topbar.jpg"};
    for (int i = 0; i < 4; i++) {
        bitmap_t picture = LoadPicture(pictures[i]);
        if (picture.pixels)
            MemFree(picture.pixels);
        else
            ReportFault(pictures[i], 1, 1, 0, "- bitmaps not loaded! (picture missing or unreadable)");
    }
    int w = 0, h = 0;
    uint32_t *digits = LoadBMP("_clkfont.bmp", &w, &h);
    if (digits)
        MemFree(digits);
    else
        ReportFault("_clkfont.bmp", 1, 1, 0, "- error loading clock-font!");
    // The menu and the title lines print in "verdana", regular and bold.
    SelectFont("verdana", 0, 0);
    SelectFont("verdana", 1, 0);
}

int ListArticles()
{
    if (!ScanCatalogue(&scan)) {
        ReportFault(CATALOGUE, 1, 1, 0, "- config not loaded! (velq.cfg not found)");
        return 0;
    }
    // Menu order: the topic records in file order, each with its articles.
    for (int t = 0; t < scan.count && t < CATALOGUE_LIMIT; t++) {
        const ScannedRecord *topic = &scan.records[t];
        if (!NamesEqualIgnoringCase(topic->group, "topic")) continue;
        for (int i = 0; i < scan.count && i < CATALOGUE_LIMIT; i++) {
            const ScannedRecord *r = &scan.records[i];
            if (NamesEqualIgnoringCase(r->group, topic->name))
                printf("%s %s %d\n", topic->name, r->name, CountArticlePages(r->name));
        }
    }
    FreeCatalogueScan(&scan);
    return 1;
}

int LintMagazine()
{
    if (!ScanCatalogue(&scan)) {
        ReportFault(CATALOGUE, 1, 1, 0, "- config not loaded! (velq.cfg not found)");
        return 0;
    }
    CheckRecordShapes();
    CheckTopics();
    CheckSoundRecords();
    CheckScreenResources();
    CheckExitScene();
    CheckArticles();
    FreeCatalogueScan(&scan);
    return 1;
}
