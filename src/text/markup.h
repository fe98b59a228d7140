// The article markup: words with glued flags, tags in angle brackets (tag text at
// most 127 characters, name and up to four arguments) and pages cut at newpage.
#pragma once

enum {
    TAG_TEXT_MAX = 127,  // longest tag text between '<' and '>'
    TAG_WORD_LENGTH = 128,
    WORD_LENGTH = 128,  // a word holds at most 127 characters
    MAX_PAGES = 50,
};

struct TagRecord {
    char name[TAG_WORD_LENGTH];
    char argument[4][TAG_WORD_LENGTH];  // empty when absent
    int value[4];                       // arguments read as "%i"; 0 when absent or not a number
};

// Reads the next word of text from `pos` into word (word_size bytes; longer words are consumed whole and cut): taken
// bytes, carriage return as a space, ending after a space or before '<' or at
// `length`. Sets *glued (1 when it did not end with its space) and returns the
// position after the word. An empty word may come back (nothing was taken).
int ReadWord(const char *text, int pos, int length, char *word, int word_size, int *glued);

// Parses and carries out the tag whose text starts at `text` (after '<'); returns
// the characters consumed (tag text + what HandleTag adds); 0 on "tag not closed!".
int ParseTag(const char *text);
int HandleTag(const TagRecord *record, const char *text);
// Fills page_starts (room for MAX_PAGES) and returns the page count. A tag that
// is not closed is reported ("tag not closed!") and its '<' passed over. More
// than MAX_PAGES pages are reported as "too many pages!" and the first MAX_PAGES
// are kept.
int SplitPages(const char *text, int length, int *page_starts);
// The link state that the tags in text[from, to) leave, from *open and target
// (LINK_TARGET_LENGTH bytes) on: a link tag opens a link to its argument, /link
// closes it. Nothing is carried out or reported: for text the page stop cut off.
void FollowLinkTags(const char *text, int from, int to, int *open, char *target);
