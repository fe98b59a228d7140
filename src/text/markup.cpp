// Article markup: words, tags and the page split.
#include "text/markup.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/names.h"
#include "text/boxes.h"
#include "text/encoding.h"
#include "text/errors.h"
#include "text/font.h"
#include "text/line.h"
#include "text/textstate.h"

// Sizes an article may ask for. Zero or negative sizes make the line height
// non-positive (the layout would never move down); 256 points (a 341-pixel em,
// taller than the article frame) keeps one glyph's image under a megabyte, where
// a size of thousands would ask FreeType for pixmaps of gigabytes.
static const int kMinTextSize = 1, kMaxTextSize = 256;
// Cursor positions reached by tabs are kept within this many pixels of the
// origin, so later sums with word widths cannot overflow.
static const long long kMaxTabX = 1 << 20;

static const TagKind tag_kinds[] = {
    {"char", 1},
    {"font", 1},
    {"color", 3},
    {"bold", 1},
    {"italic", 1},
    {"b", 0},
    {"/b", 0},
    {"i", 0},
    {"/i", 0},
    {"size", 1},
    {"br", 0},
    {"newpage", 0},
    {"image", 1},
    {"imagetrans", 1},
    {"imagexy", 3},
    {"imagexytrans", 3},
    {"ul", 0},
    {"/ul", 0},
    {"tab", 1},
    {"ctab", 1},
    {"left", 0},
    {"right", 0},
    {"center", 0},
    {"aj", 0},
    {"rem", TAG_ANY_WORDS},
    {"link", 1},
    {"/link", 0},
};

const TagKind *FindTagKind(const char *name)
{
    for (const TagKind &kind : tag_kinds)
        if (NamesEqualIgnoringCase(kind.name, name)) return &kind;
    return nullptr;
}

int ReadWord(const char *text, int pos, int length, char *word, int word_size, int *glued)
{
    int n = 0;
    *glued = 1;
    while (pos < length) {
        unsigned char c = (unsigned char)text[pos];
        if (c == '<') break;
        // A line end is one space: a carriage return, or a line feed that does
        // not follow one (the line feed of CR LF is dropped).
        if (c == 13 || (c == 10 && (pos == 0 || text[pos - 1] != 13))) c = ' ';
        pos++;
        if (c < 32) continue;  // the line feed of CR LF, tab and the rest: dropped, separate nothing
        if (n < word_size - 1) word[n++] = (char)c;
        if (c == ' ') {
            *glued = 0;
            break;
        }
    }
    word[n] = 0;
    return pos;
}

// Where a tag's text ends: the first '>' among the 128 characters from text, or
// null. The article buffer has 128 zero bytes after its end, so this stays inside.
static const char *FindTagEnd(const char *text) { return (const char *)memchr(text, '>', TAG_TEXT_MAX + 1); }

// An argument read as C's "%i" would read it (decimal, 0x hexadecimal, leading
// 0 octal); a missing or non-numeric argument gives 0, and values beyond int
// are clamped.
static int ReadIntArgument(const char *argument)
{
    char *end = nullptr;
    long long v = strtoll(argument, &end, 0);
    if (end == argument) return 0;
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : (int)v;
}

static void ReselectFont() { SelectFont(font_state.current_font_name, text_state.bold, text_state.italic); }

static int ClampInt(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// Ends the pending line where the cursor stands (natural spacing for justified
// text) and starts the next piece of line there: the br, alignment and image tags.
static void RestartLineAtCursor(LineState *line)
{
    line->line_end = line->justify_end = RightEdgeAt(text_state.cursor_x);
    line->line_start = text_state.cursor_x;
}

static void AlignFromHere(LineState *line, int new_align)
{
    line->justify_end = text_state.cursor_x;
    FlushLine(line);
    line->align = new_align;
    RestartLineAtCursor(line);
}

static void PlaceTagImage(LineState *line, const TagRecord *record, int transparent)
{
    PlaceImage(record->argument[0], text_state.cursor_x + 6, text_state.cursor_y - text_state.text_size, transparent);
    line->line_end = line->justify_end = RightEdgeAt(text_state.cursor_x);
    FlushLine(line);
}

static void SetColorFromTag(const TagRecord *record)
{
    int r, g, b;
    if (record->argument[1][0]) {
        r = record->value[0];
        g = record->value[1];
        b = record->value[2];
    } else {
        // "%X": hexadecimal RRGGBB, an optional 0x prefix allowed; wider values
        // keep their low 32 bits as an unsigned read would.
        unsigned int rgb = (unsigned int)strtoull(record->argument[0], nullptr, 16);
        r = (int)((rgb >> 16) & 255);
        g = (int)((rgb >> 8) & 255);
        b = (int)(rgb & 255);
    }
    // Channels beyond 0-255 would spill into the neighbouring channel when blended.
    SetTextColor(ClampInt(r, 0, 255), ClampInt(g, 0, 255), ClampInt(b, 0, 255));
}

static int IsOn(const char *argument) { return NamesEqualIgnoringCase(argument, "on"); }

int HandleTag(LineState *line, const TagRecord *record, const char *text)
{
    const char *name = record->name;
    if (!FindTagKind(name)) {
        char message[200];
        snprintf(message, sizeof message, "unknown tag '%s'!", name);
        KluError(message);
        return 0;
    }
    if (NamesEqualIgnoringCase(name, "char")) {
        // The character at the sixth byte of the tag text, right after "char" and
        // a separator: one byte in Latin-1, one whole sequence in UTF-8 (the text
        // has at least 128 bytes from the tag's start, so reading it stays inside).
        char word[8];
        int length = CharacterLength(text, TAG_TEXT_MAX + 1, 5, text_state.text_encoding);
        memcpy(word, text + 5, (size_t)length);
        word[length] = 0;
        AddWord(line, word, 1);
        return text[5] == '>' ? 1 : 0;
    }
    if (NamesEqualIgnoringCase(name, "font")) {
        SelectFont(record->argument[0], text_state.bold, text_state.italic);
    } else if (NamesEqualIgnoringCase(name, "color")) {
        SetColorFromTag(record);
    } else if (NamesEqualIgnoringCase(name, "bold") || NamesEqualIgnoringCase(name, "b") ||
               NamesEqualIgnoringCase(name, "/b")) {
        text_state.bold = NamesEqualIgnoringCase(name, "bold") ? IsOn(record->argument[0]) : name[0] != '/';
        ReselectFont();
    } else if (NamesEqualIgnoringCase(name, "italic") || NamesEqualIgnoringCase(name, "i") ||
               NamesEqualIgnoringCase(name, "/i")) {
        text_state.italic = NamesEqualIgnoringCase(name, "italic") ? IsOn(record->argument[0]) : name[0] != '/';
        ReselectFont();
    } else if (NamesEqualIgnoringCase(name, "size")) {
        SetTextSize(ClampInt(record->value[0], kMinTextSize, kMaxTextSize));
    } else if (NamesEqualIgnoringCase(name, "br")) {
        line->justify_end = text_state.cursor_x;
        FlushLine(line);
        NewLine();
        RestartLineAtCursor(line);
    } else if (NamesEqualIgnoringCase(name, "newpage")) {
        line->page_full = 1;
    } else if (NamesEqualIgnoringCase(name, "image") || NamesEqualIgnoringCase(name, "imagetrans")) {
        PlaceTagImage(line, record, NamesEqualIgnoringCase(name, "imagetrans"));
    } else if (NamesEqualIgnoringCase(name, "imagexy") || NamesEqualIgnoringCase(name, "imagexytrans")) {
        PlaceImage(record->argument[0], record->value[1], record->value[2],
                   NamesEqualIgnoringCase(name, "imagexytrans"));
    } else if (NamesEqualIgnoringCase(name, "ul") || NamesEqualIgnoringCase(name, "/ul")) {
        text_state.underline = name[0] != '/';
    } else if (NamesEqualIgnoringCase(name, "tab")) {
        TabTo(line, record->value[0]);
    } else if (NamesEqualIgnoringCase(name, "ctab")) {
        long long step = (long long)record->value[0] * FontWidth("X");
        TabTo(line, (int)(step > kMaxTabX ? kMaxTabX : step < -kMaxTabX ? -kMaxTabX : step));
    } else if (NamesEqualIgnoringCase(name, "left")) {
        AlignFromHere(line, ALIGN_LEFT);
    } else if (NamesEqualIgnoringCase(name, "right")) {
        AlignFromHere(line, ALIGN_RIGHT);
    } else if (NamesEqualIgnoringCase(name, "center")) {
        AlignFromHere(line, ALIGN_CENTER);
    } else if (NamesEqualIgnoringCase(name, "aj")) {
        AlignFromHere(line, ALIGN_JUSTIFY);
    } else if (NamesEqualIgnoringCase(name, "rem")) {
        // a comment
    } else if (NamesEqualIgnoringCase(name, "link")) {
        page_boxes.current_link = BeginLink(record->argument[0]);
    } else if (NamesEqualIgnoringCase(name, "/link")) {
        EndLink();
        page_boxes.current_link = -1;
    }
    return 0;
}

int ParseTag(LineState *line, const char *text)
{
    const char *end = FindTagEnd(text);
    if (!end) {
        KluError("tag not closed!");
        return 0;
    }
    int length = (int)(end - text);
    char tag_text[TAG_TEXT_MAX + 1];
    memcpy(tag_text, text, (size_t)length);
    tag_text[length] = 0;
    TagRecord record;
    memset(&record, 0, sizeof record);
    sscanf(tag_text, "%127s %127s %127s %127s %127s", record.name, record.argument[0], record.argument[1],
           record.argument[2], record.argument[3]);
    for (int i = 0; i < 4; i++) record.value[i] = ReadIntArgument(record.argument[i]);
    return length + HandleTag(line, &record, text);
}

// Reads the name and first argument of the tag whose '<' is at text[pos] without
// carrying it out. Returns the position of its '>', or -1 when it is not closed.
static int ReadTagWords(const char *text, int pos, char *name, char *argument)
{
    name[0] = argument[0] = 0;
    const char *end = FindTagEnd(text + pos + 1);
    if (!end) return -1;
    char tag_text[TAG_TEXT_MAX + 1];
    int tag_length = (int)(end - (text + pos + 1));
    memcpy(tag_text, text + pos + 1, (size_t)tag_length);
    tag_text[tag_length] = 0;
    sscanf(tag_text, "%127s %127s", name, argument);
    return pos + 1 + tag_length;
}

// An unclosed tag is reported and stepped over ('<' alone), so that a checker
// finds the faults after it too; the viewer's stop check ends the scan there.
int SplitPages(const char *text, int length, int *page_starts)
{
    int count = 1;
    page_starts[0] = 0;
    for (int pos = 0; pos < length; pos++) {
        if (text[pos] != '<') continue;
        text_state.text_error_position = pos;
        char name[TAG_WORD_LENGTH], argument[TAG_WORD_LENGTH];
        int end = ReadTagWords(text, pos, name, argument);
        if (end < 0) {
            KluError("tag not closed!");
            if (TextMustStop()) break;  // the viewer ends here
            continue;
        }
        pos = end;  // the loop's step moves past the '>'
        if (!NamesEqualIgnoringCase(name, "newpage")) continue;
        if (count == MAX_PAGES) {
            // Page starts are kept for MAX_PAGES pages; the text after the last
            // kept break stays on the last page, cut at its next newpage.
            KluError("too many pages!");
            break;
        }
        page_starts[count++] = pos + 1;
    }
    text_state.text_error_position = -1;
    return count;
}

void FollowLinkTags(const char *text, int from, int to, int *open, char *target)
{
    for (int pos = from; pos < to; pos++) {
        if (text[pos] != '<') continue;
        char name[TAG_WORD_LENGTH], argument[TAG_WORD_LENGTH];
        int end = ReadTagWords(text, pos, name, argument);
        if (end < 0) continue;
        pos = end;
        if (NamesEqualIgnoringCase(name, "link")) {
            *open = 1;
            snprintf(target, LINK_TARGET_LENGTH, "%s", argument);
        } else if (NamesEqualIgnoringCase(name, "/link")) {
            *open = 0;
            target[0] = 0;
        }
    }
}

int NextTag(const char *text, int pos, int to, TagSight *tag)
{
    for (; pos < to; pos++) {
        if (text[pos] != '<') continue;
        int end = ReadTagWords(text, pos, tag->name, tag->argument);
        if (end < 0) continue;
        tag->position = pos;
        tag->end = end;
        tag->spans_line = tag->holds_open = 0;
        tag->words = -1;  // the name is the first word
        for (int i = pos + 1; i < end;) {
            while (i < end && isspace((unsigned char)text[i])) {
                if (text[i] == '\r' || text[i] == '\n') tag->spans_line = 1;
                i++;
            }
            if (i == end) break;
            tag->words++;
            for (; i < end && !isspace((unsigned char)text[i]); i++)
                if (text[i] == '<') tag->holds_open = 1;
        }
        if (tag->words < 0) tag->words = 0;
        return 1;
    }
    return 0;
}

void FindRunawayTags(const char *text, int from, int to, void (*found)(int position, const char *what))
{
    TagSight tag;
    for (int pos = from; NextTag(text, pos, to, &tag); pos = tag.end + 1) {
        const TagKind *kind = FindTagKind(tag.name);
        if (!(tag.spans_line || tag.holds_open) || !kind || kind->words == TAG_ANY_WORDS || tag.words <= kind->words)
            continue;
        char takes[40], dropped[60];
        if (kind->words == 0) {
            snprintf(takes, sizeof takes, "none");
            snprintf(dropped, sizeof dropped, "they are dropped");
        } else {
            snprintf(takes, sizeof takes, "%d", kind->words);
            if (kind->words == 1)
                snprintf(dropped, sizeof dropped, "the words after the first are dropped");
            else
                snprintf(dropped, sizeof dropped, "the words after the first %d are dropped", kind->words);
        }
        char what[300];
        snprintf(what, sizeof what,
                 "the tag '%.32s' runs %s with %d word%s after its name, where it takes %s: is its '>' missing? (%s)",
                 tag.name, tag.spans_line ? "over a line end" : "into the next tag", tag.words,
                 tag.words == 1 ? "" : "s", takes, dropped);
        found(tag.position, what);
    }
}
