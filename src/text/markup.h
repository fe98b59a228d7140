// The article markup: words with glued flags, tags in angle brackets (tag text at
// most 127 bytes, name and up to four arguments) and pages cut at newpage. Limits
// count bytes, whatever characters the article's decoding makes of them.
#pragma once

#include "text/line.h"

enum {
    TAG_TEXT_MAX = 127,  // longest tag text between '<' and '>', in bytes
    TAG_WORD_LENGTH = 128,
    MAX_PAGES = 50,
};

// Every tag the markup knows and the number of words it takes after its name
// (the most it reads: bold, italic and color also work with fewer). rem, a
// comment, takes anything.
enum { TAG_ANY_WORDS = -1 };
struct TagKind {
    const char *name;
    int words;
};
// The kind of the tag named `name` (ASCII letter case ignored), or null for a
// name the markup does not know.
const TagKind *FindTagKind(const char *name);

struct TagRecord {
    char name[TAG_WORD_LENGTH];
    char argument[4][TAG_WORD_LENGTH];  // empty when absent
    int value[4];                       // arguments read as "%i"; 0 when absent or not a number
};

// Reads the next word of text from `pos` into word (word_size bytes; longer words are consumed whole and cut): taken
// bytes, a line end (a carriage return, or a line feed not after one) as a space,
// ending after a space or before '<' or at `length`. Sets *glued (1 when it did not end with its space) and returns the
// position after the word. An empty word may come back (nothing was taken).
int ReadWord(const char *text, int pos, int length, char *word, int word_size, int *glued);

// Parses and carries out the tag whose text starts at `text` (after '<') on the
// text state and `line`; returns the characters consumed (tag text + what
// HandleTag adds); 0 on "tag not closed!".
int ParseTag(LineState *line, const char *text);
int HandleTag(LineState *line, const TagRecord *record, const char *text);
// Fills page_starts (room for MAX_PAGES) and returns the page count. A tag that
// is not closed is reported ("tag not closed!") and its '<' passed over. More
// than MAX_PAGES pages are reported as "too many pages!" and the first MAX_PAGES
// are kept.
int SplitPages(const char *text, int length, int *page_starts);
// The link state that the tags in text[from, to) leave, from *open and target
// (LINK_TARGET_LENGTH bytes) on: a link tag opens a link to its argument, /link
// closes it. Nothing is carried out or reported: for text the page stop cut off.
void FollowLinkTags(const char *text, int from, int to, int *open, char *target);

// A tag as a scan sees it, without carrying it out.
struct TagSight {
    int position;  // of its '<'
    int end;       // of its '>'
    char name[TAG_WORD_LENGTH];
    char argument[TAG_WORD_LENGTH];  // the first word after the name
    int words;                       // words after the name, however many
    int spans_line;                  // 1 when its text holds a line end (CR or LF)
    int holds_open;                  // 1 when its text holds a '<' (another tag's, as it seems)
};
// The first closed tag whose '<' lies in text[pos, to), as the page split and the
// layout step over tags; a '<' with no '>' in reach is passed over. 0 when none.
int NextTag(const char *text, int pos, int to, TagSight *tag);

// A tag whose '>' was left out runs on to the next '>', lines later or at the
// end of the next tag: its text then spans a line end or holds a '<', and holds
// more words than its kind takes, and the words past those are dropped. Calls
// `found` with the position of the '<' and a sentence saying so for every such
// tag in text[from, to) (rem excepted, and an unknown tag, which is reported as
// such).
void FindRunawayTags(const char *text, int from, int to, void (*found)(int position, const char *what));
