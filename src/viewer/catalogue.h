// The catalogue "velq.cfg": topics, the articles filed under each topic with
// their title lines, the music and the three effect samples. Read once at start
// into a fixed table; every lookup scans that table in file order. Keys compare
// ignoring the case of A-Z only.
#pragma once

#include "text/encoding.h"

enum { CATALOGUE_MAX = 64, CATALOGUE_FIELD = 64, TITLE_PART = 128 };
// A larger "velq.cfg" is refused: 64 records of short fields never need more.
enum { CATALOGUE_MAX_BYTES = 1 << 20 };

// One line of the file: first word, second word, rest of the line.
// Every field holds at most 63 bytes; longer ones are cut when read.
struct CatalogueEntry {
    char group[CATALOGUE_FIELD];
    char name[CATALOGUE_FIELD];
    char text[CATALOGUE_FIELD];
};

// What reading a record met besides its text (bits of catalogue_faults).
enum { CATALOGUE_FIELD_CUT = 1, CATALOGUE_FIELD_NUL = 2 };

// The catalogue as read; the initial values are an empty one.
struct CatalogueState {
    CatalogueEntry catalogue[CATALOGUE_MAX] = {};
    int catalogue_count = 0;
    // How the title texts' bytes become characters: the decision for the whole
    // file (text/encoding.h). Groups and names are keys and file names: they stay bytes.
    int catalogue_encoding = TEXT_LATIN1;
    // Where each record's first word starts in "velq.cfg" (a byte offset) and what
    // reading it met, so that a checker can name the line of a record; and the
    // offset of the first record past the 64th, -1 when the file holds no more.
    int catalogue_positions[CATALOGUE_MAX] = {};
    int catalogue_faults[CATALOGUE_MAX] = {};
    int catalogue_overflow = -1;
};
extern CatalogueState catalogue_state;

// Back to an empty catalogue.
void ResetCatalogue();

// Reads "velq.cfg" through StreamOpen. 0 if it cannot be opened or is larger
// than CATALOGUE_MAX_BYTES (CatalogueLoadFailure then says which). A UTF-8
// byte-order mark at its start is skipped. A title cut at 63 bytes in a UTF-8
// file loses the character the cut would split. More than 64 records, fields over 63
// characters and NUL bytes (a field ends at one) give one warning line
// "- catalogue: ..." on standard output.
int LoadCatalogue();
const char *CatalogueLoadFailure();
// buffer (at least 64 bytes) <- text of the first record (group, name); "" if none.
void FindCatalogueText(char *buffer, const char *group, const char *name);
void ReadSoundNames();  // fills music_file and the three sfx_*_file names
// Table index of the position-th "topic" record (0 = first); VelqException
// "menu-index not found!" and 0 when there is none.
int Menu2Index(int position);
int CountGroup(const char *key);  // records whose group is key
// Table index of the position-th record of group key; VelqException
// "Topic index not found!" and 0 when there is none.
int GroupIndex(int position, const char *key);
// Splits at the first '~': left and right (TITLE_PART bytes each, at most 127
// characters); without '~' all goes left and right is empty.
void SplitTitle(const char *text, char *left, char *right);
