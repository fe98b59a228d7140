// How the bytes of a text file become characters. A file (an article, the
// catalogue) is decided once, as a whole: bytes that are valid UTF-8 and hold at
// least one multi-byte sequence are read as UTF-8; any other file is read byte
// for byte as Latin-1, every byte the character U+0000-U+00FF. A file of ASCII,
// or one a Latin-1 editor wrote, therefore reads exactly as it always did.
//
// Only characters change with the decision: tags, words, arguments and link
// targets keep their limits in bytes, and file names reach the file system as
// the bytes the file holds.
#pragma once
#include <cstdint>

enum TextEncoding { TEXT_LATIN1 = 0, TEXT_UTF8 = 1 };

// The decision for the bytes of a whole file, a leading byte-order mark included
// (it is a multi-byte sequence: a valid UTF-8 file that starts with one is UTF-8).
int DecideTextEncoding(const char *bytes, int length);

// The length of the valid UTF-8 sequence at bytes[0], of which `available` bytes
// may be read: 1 to 4, or 0 when none starts there (a continuation byte, an
// overlong form, a surrogate, a code point above U+10FFFF, a cut sequence).
int Utf8SequenceLength(const unsigned char *bytes, int available);

// The code point of a sequence Utf8SequenceLength accepted with `length` bytes.
uint32_t DecodeUtf8(const unsigned char *bytes, int length);

// The character at text[*pos] of a text of `count` bytes, moving *pos past it.
// In UTF-8 a byte that starts no valid sequence counts as the one Latin-1
// character it would be, so reading never stops and never skips a byte.
inline uint32_t NextCharacter(const char *text, int count, int *pos, int encoding)
{
    const unsigned char *at = (const unsigned char *)text + *pos;
    if (at[0] < 0x80 || encoding != TEXT_UTF8) {
        ++*pos;
        return at[0];
    }
    int length = Utf8SequenceLength(at, count - *pos);
    if (length == 0) {
        ++*pos;
        return at[0];
    }
    *pos += length;
    return DecodeUtf8(at, length);
}

// The bytes of the character at text[pos] (1 in Latin-1).
int CharacterLength(const char *text, int count, int pos, int encoding);

// The number of characters in text[from, to).
int CountCharacters(const char *text, int from, int to, int encoding);

// Writes `code` (at most U+10FFFF) as UTF-8 into out, which has room for 5 bytes,
// NUL-terminated; returns the bytes written before the NUL.
int EncodeUtf8(uint32_t code, char *out);

// The number of bytes of text (`length` bytes) that may be kept so that no UTF-8
// sequence is cut at the end: `length` in Latin-1, or less by the bytes of a
// sequence that the end cuts short.
int CharacterBoundaryBefore(const char *text, int length, int encoding);
