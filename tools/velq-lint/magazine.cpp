// The magazine-wide checks: the catalogue as the viewer reads it, everything the
// viewer's start-up loads (run by the start-up steps themselves), the topics and
// every article they file.
#include <cstdio>
#include <cstring>

#include "app/startup.h"
#include "engine3d/engine.h"
#include "engine3d/exit.h"
#include "engine3d/hand.h"
#include "engine3d/scene.h"
#include "files/memory.h"
#include "files/names.h"
#include "files/stream.h"
#include "lint.h"
#include "text/errors.h"
#include "text/font.h"
#include "text/layout.h"
#include "text/textstate.h"
#include "viewer/catalogue.h"

static const char *const CATALOGUE = "velq.cfg";

// The catalogue's bytes, only to turn record positions into lines and columns.
static char *catalogue_bytes = nullptr;
static int catalogue_length = 0;

static void ReadCatalogueBytes()
{
    catalogue_length = 0;
    Stream *stream = StreamOpen(CATALOGUE, "rb");
    if (!stream) return;
    StreamSeek(stream, 0, SEEK_END);
    int length = StreamTell(stream);
    StreamSeek(stream, 0, SEEK_SET);
    catalogue_bytes = length > 0 ? (char *)MemAlloc((size_t)length) : nullptr;
    if (catalogue_bytes) catalogue_length = StreamRead(catalogue_bytes, 1, length, stream);
    if (catalogue_length < 0) catalogue_length = 0;
    StreamClose(stream);
}

static void FreeCatalogueBytes()
{
    MemFree(catalogue_bytes);
    catalogue_bytes = nullptr;
    catalogue_length = 0;
}

static void CatalogueLineColumn(int position, int *line, int *column)
{
    *line = *column = 1;
    if (catalogue_bytes)
        PositionToLineColumn(catalogue_bytes, catalogue_length, position, catalogue_state.catalogue_encoding, line,
                             column);
}

static void ReportAtPosition(int position, int kind, const char *text)
{
    int line, column;
    CatalogueLineColumn(position, &line, &column);
    ReportFault(CATALOGUE, line, column, kind, text);
}

static void ReportRecord(int index, int kind, const char *text)
{
    ReportAtPosition(catalogue_state.catalogue_positions[index], kind, text);
}

static int IsGroup(int index, const char *group)
{
    return NamesEqualIgnoringCase(catalogue_state.catalogue[index].group, group);
}

static int IsTopicKey(const char *group)
{
    for (int i = 0; i < catalogue_state.catalogue_count; i++)
        if (IsGroup(i, "topic") && NamesEqualIgnoringCase(catalogue_state.catalogue[i].name, group)) return 1;
    return 0;
}

// Reads the catalogue with the viewer's reader; its warning line is velq-lint's
// to word, per record.
static int ReadCatalogue()
{
    BeginCapture();
    int loaded = LoadCatalogue();
    EndCapture();
    if (!loaded) {
        char text[300];
        snprintf(text, sizeof text, "- config not loaded! (%s)", CatalogueLoadFailure());
        ReportFault(CATALOGUE, 1, 1, LINT_ERROR, text);
        return 0;
    }
    ReadCatalogueBytes();
    return 1;
}

static void CheckRecordShapes()
{
    int position;
    char note[300];
    if (catalogue_bytes && DescribeEncoding(catalogue_bytes, catalogue_length, catalogue_state.catalogue_encoding,
                                            &position, note, (int)sizeof note))
        ReportAtPosition(position, LINT_NOTE, note);
    if (catalogue_state.catalogue_overflow >= 0)
        ReportAtPosition(catalogue_state.catalogue_overflow, LINT_ERROR,
                         "more than 64 records: this one and the rest are not read");
    for (int i = 0; i < catalogue_state.catalogue_count; i++) {
        if (catalogue_state.catalogue_faults[i] & CATALOGUE_FIELD_CUT)
            ReportRecord(i, LINT_WARNING, "a field is longer than 63 bytes and is cut");
        if (catalogue_state.catalogue_faults[i] & CATALOGUE_FIELD_NUL)
            ReportRecord(i, LINT_WARNING, "a NUL byte ends a field early");
        int known = IsGroup(i, "topic") || IsGroup(i, "!music") || IsGroup(i, "!sound") ||
                    IsTopicKey(catalogue_state.catalogue[i].group);
        if (!known) {
            char text[160];
            snprintf(text, sizeof text, "record of unknown group '%.63s' is ignored",
                     catalogue_state.catalogue[i].group);
            ReportRecord(i, LINT_WARNING, text);
        }
    }
}

static void CheckTopics()
{
    int topics = 0;
    for (int i = 0; i < catalogue_state.catalogue_count; i++) {
        if (!IsGroup(i, "topic")) continue;
        topics++;
        if (CountGroup(catalogue_state.catalogue[i].name) == 0)
            ReportRecord(i, LINT_ERROR, "Topic index not found! (the topic has no articles)");
    }
    if (topics == 0) ReportFault(CATALOGUE, 1, 1, LINT_ERROR, "menu-index not found! (the catalogue has no topic)");
}

// ---- the exit scene ------------------------------------------------------------------

static const char *ObjectTypeName(int type)
{
    static const char *const names[] = {"MODEL",       "LIGHT", "SUN",     "PARTICLE", "SHADOW",
                                        "SHADOW LINK", "BUMP",  "ZSHADOW", "BLOB"};
    return type >= MODEL && type <= BLOB ? names[type] : "object";
}

// Faces whose texture or map found no picture: the viewer shows the standard
// texture (the reader's last screen) in their place without a word.
static void CheckHandTextures()
{
    int kept = engine_state.scene_missing_count < SCENE_MISSING_RECORDS ? engine_state.scene_missing_count
                                                                        : SCENE_MISSING_RECORDS;
    for (int i = 0; i < kept; i++) {
        const MissingTexture &m = engine_state.scene_missing[i];
        int type = m.object < engine_state.hand_scene.header.object_count
                       ? engine_state.hand_scene.objects[m.object].type
                       : MODEL;
        char text[400];
        snprintf(text, sizeof text, "object %d (%s): the %s '%s' of its faces finds no picture: %s", m.object,
                 ObjectTypeName(type), m.is_map ? "map" : "texture", m.name, m.reason);
        ReportFault(HAND_MODEL_FILE, 1, 1, 0, text);
    }
    if (engine_state.scene_missing_count > SCENE_MISSING_RECORDS) {
        char text[120];
        snprintf(text, sizeof text, "more face names find no picture than the %d listed", SCENE_MISSING_RECORDS);
        ReportFault(HAND_MODEL_FILE, 1, 1, 0, text);
    }
}

// Frames along the camera path that leave pixels undrawn smear into trails.
static void CheckHandCoverage()
{
    if (engine_state.hand_scene.header.object_count == 0) return;
    CoverageSample samples[COVERAGE_SAMPLES];
    char text[1200];
    if (!MeasureExitCoverage(&engine_state.hand_scene, &engine_state.hand_path, Placement{}, samples)) return;
    DescribeExitCoverage(samples, text, sizeof text);
    if (text[0]) ReportFault(HAND_MODEL_FILE, 1, 1, 1, text);
}

// Keys at the same time as the key before them load and play, but what they move
// jumps there: a warning for each, at the file that holds it.
static void WarnAboutZeroDurations(const char *file, int count, const float *durations, const char *what,
                                   const char *mover)
{
    char text[200];
    for (int key = 0; (key = FindZeroDuration(count, durations, key + 1)) > 0;) {
        snprintf(text, sizeof text,
                 "key %d of %s has a duration of 0: it comes at the same time as the key before, "
                 "and the %s jumps to it",
                 key + 1, what, mover);
        ReportFault(file, 1, 1, LINT_WARNING, text);
    }
}

static void CheckHandModelKeys()
{
    for (int i = 0; i < engine_state.hand_scene.header.object_count; i++) {
        const ObjectTrack *track = &engine_state.hand_scene.objects[i].track;
        char what[40];
        snprintf(what, sizeof what, "object %d's track", i);
        WarnAboutZeroDurations(HAND_MODEL_FILE, track->key_count, track->channel[KEY_DURATION], what, "object");
    }
}

static void CheckHandPathKeys()
{
    WarnAboutZeroDurations(HAND_PATH_FILE, engine_state.hand_path.position.count,
                           engine_state.hand_path.position.duration, "the position track", "camera");
    WarnAboutZeroDurations(HAND_PATH_FILE, engine_state.hand_path.target.count, engine_state.hand_path.target.duration,
                           "the target track", "camera");
}

// The exit scene is checked while the start-up steps hold it: its textures as
// the model's step loaded them, its frames once its camera path is loaded too.
static void CheckHandAfterStep(const StartupCheck &check)
{
    if (strcmp(check.name, "3d model") == 0) CheckHandTextures();
    if (strcmp(check.name, "3d model") == 0 && check.ok) CheckHandModelKeys();
    if (strcmp(check.name, "3d animation") != 0 || !check.ok) return;
    CheckHandPathKeys();
    CheckHandCoverage();
    char drawn[8];
    TakeCaptured(drawn, sizeof drawn);  // what the frames printed is no step's report
}

// The catalogue record that names a start-up step's file (a sample, the music),
// or -1 when the failure is reported at the file itself (or the catalogue).
static int RecordNaming(const char *content)
{
    if (!content || !content[0]) return -1;
    for (int i = 0; i < catalogue_state.catalogue_count; i++)
        if (strcmp(catalogue_state.catalogue[i].text, content) == 0 && (IsGroup(i, "!sound") || IsGroup(i, "!music")))
            return i;
    return -1;
}

// One start-up step checked: a failure is reported with its own text and the
// reason, or what the step printed when it gives none; at the catalogue record
// that names its file, else at the file, else at the catalogue. At the file
// itself a reason's leading "FILE: " and the loaders' "- " say nothing more.
static void ReportStartupStep(const StartupCheck &check)
{
    char printed[400];
    TakeCaptured(printed, sizeof printed);
    CheckHandAfterStep(check);
    if (check.ok) return;
    const char *why = check.reason && check.reason[0] ? check.reason : printed;
    int record = RecordNaming(check.content);
    const char *file = check.content && check.content[0] ? check.content : CATALOGUE;
    size_t name_length = strlen(file);
    if (record < 0 && strncmp(why, file, name_length) == 0 && strncmp(why + name_length, ": ", 2) == 0)
        why += name_length + 2;
    if (why[0] == '-' && why[1] == ' ') why += 2;
    char text[900];
    if (check.failure)
        snprintf(text, sizeof text, "%s%s%s%s", check.failure, why[0] ? " (" : "", why, why[0] ? ")" : "");
    else
        snprintf(text, sizeof text, "the start-up step '%s' fails%s%s", check.name, why[0] ? ": " : "", why);
    if (record >= 0)
        ReportRecord(record, LINT_ERROR, text);
    else
        ReportFault(file, 1, 1, LINT_ERROR, text);
}

// The resources every screen needs, loaded by the viewer's start-up steps; then
// the font engine again for the articles, and the bold menu font of their title
// lines (the start-up only measures the regular one).
static void CheckStartup()
{
    SetReportFile("DATA");  // text reports here are about the menu's fonts
    BeginCapture();
    CheckStartupResources(ReportStartupStep);
    EndCapture();
    CheckResourcePictures();
    InitFontEngine();
    SelectFont("verdana", 1, 0);
}

// The titles as the menu and the bars draw them: topics in the regular menu
// font, article titles in the regular top bar and in the bottom bar, regular
// and, while the article is shown, bold. A character those fonts lack is
// warned about at its record.
static void CheckTitleGlyphs()
{
    if (!catalogue_bytes) return;
    BeginGlyphChecks(CATALOGUE, catalogue_bytes, catalogue_length, catalogue_state.catalogue_encoding);
    InitText(nullptr, 640, 480);
    text_state.text_encoding = catalogue_state.catalogue_encoding;
    text_state.text_error_position = -1;  // not inside an article: places are searched from each record
    for (int i = 0; i < catalogue_state.catalogue_count; i++) {
        int topic = IsGroup(i, "topic");
        if (!topic && !IsTopicKey(catalogue_state.catalogue[i].group)) continue;
        lint_state.glyph_check_from = catalogue_state.catalogue_positions[i];
        for (int bold = 0; bold <= (topic ? 0 : 1); bold++) {
            SelectFont("verdana", bold, 0);
            FontWidth(catalogue_state.catalogue[i].text);
        }
    }
    EndGlyphChecks();
}

static void CheckArticles()
{
    for (int i = 0; i < catalogue_state.catalogue_count; i++) {
        if (IsGroup(i, "topic") || !IsTopicKey(catalogue_state.catalogue[i].group)) continue;
        int line, column;
        CatalogueLineColumn(catalogue_state.catalogue_positions[i], &line, &column);
        LintArticle(catalogue_state.catalogue[i].name, CATALOGUE, line, column);
    }
}

int ListArticles()
{
    if (!ReadCatalogue()) return 0;
    // Menu order: the topic records in file order, each with its articles.
    for (int t = 0; t < catalogue_state.catalogue_count; t++) {
        if (!IsGroup(t, "topic")) continue;
        for (int i = 0; i < catalogue_state.catalogue_count; i++)
            if (IsGroup(i, catalogue_state.catalogue[t].name))
                printf("%s %s %d\n", catalogue_state.catalogue[t].name, catalogue_state.catalogue[i].name,
                       CountArticlePages(catalogue_state.catalogue[i].name));
    }
    FreeCatalogueBytes();
    return 1;
}

int LintMagazine()
{
    lint_state.lint_counts.files++;
    if (!ReadCatalogue()) return 0;
    CheckRecordShapes();
    CheckTopics();
    CheckStartup();
    CheckTitleGlyphs();
    CheckArticles();
    FreeCatalogueBytes();
    return 1;
}
