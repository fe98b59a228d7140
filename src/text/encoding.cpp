// UTF-8 or Latin-1: the decision for a whole file and reading its characters.
#include "text/encoding.h"

#include <cstring>

static int IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

int Utf8SequenceLength(const unsigned char *bytes, int available)
{
    if (available <= 0) return 0;
    unsigned char c = bytes[0];
    if (c < 0x80) return 1;
    // The second byte's range rules out what the lead byte alone cannot: E0 and F0
    // start overlong forms below A0 and 90, ED starts the surrogates D800-DFFF
    // from A0 on, F4 passes U+10FFFF from 90 on. C0, C1 (overlong two-byte forms)
    // and F5-FF start nothing.
    int length;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (available < length || bytes[1] < low || bytes[1] > high) return 0;
    for (int i = 2; i < length; i++)
        if (!IsContinuation(bytes[i])) return 0;
    return length;
}

uint32_t DecodeUtf8(const unsigned char *bytes, int length)
{
    static const unsigned char lead_bits[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t code = bytes[0] & lead_bits[length];
    for (int i = 1; i < length; i++) code = code << 6 | (bytes[i] & 0x3F);
    return code;
}

int DecideTextEncoding(const char *bytes, int length)
{
    const unsigned char *text = (const unsigned char *)bytes;
    int multi_byte = 0;
    for (int i = 0; i < length;) {
        // Runs of ASCII, eight bytes at a time where none has its top bit set.
        while (i + 8 <= length) {
            uint64_t eight;
            memcpy(&eight, text + i, 8);
            if (eight & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= length) break;
        if (text[i] < 0x80) {
            i++;
            continue;
        }
        int sequence = Utf8SequenceLength(text + i, length - i);
        if (sequence == 0) return TEXT_LATIN1;
        multi_byte = 1;
        i += sequence;
    }
    return multi_byte ? TEXT_UTF8 : TEXT_LATIN1;
}

int CharacterLength(const char *text, int count, int pos, int encoding)
{
    int next = pos;
    NextCharacter(text, count, &next, encoding);
    return next - pos;
}

int CountCharacters(const char *text, int from, int to, int encoding)
{
    if (encoding != TEXT_UTF8) return to > from ? to - from : 0;
    int characters = 0;
    for (int pos = from; pos < to; characters++) NextCharacter(text, to, &pos, encoding);
    return characters;
}

int EncodeUtf8(uint32_t code, char *out)
{
    int n;
    if (code < 0x80) {
        out[0] = (char)code;
        n = 1;
    } else if (code < 0x800) {
        out[0] = (char)(0xC0 | code >> 6);
        out[1] = (char)(0x80 | (code & 0x3F));
        n = 2;
    } else if (code < 0x10000) {
        out[0] = (char)(0xE0 | code >> 12);
        out[1] = (char)(0x80 | ((code >> 6) & 0x3F));
        out[2] = (char)(0x80 | (code & 0x3F));
        n = 3;
    } else {
        out[0] = (char)(0xF0 | code >> 18);
        out[1] = (char)(0x80 | ((code >> 12) & 0x3F));
        out[2] = (char)(0x80 | ((code >> 6) & 0x3F));
        out[3] = (char)(0x80 | (code & 0x3F));
        n = 4;
    }
    out[n] = 0;
    return n;
}

int CharacterBoundaryBefore(const char *text, int length, int encoding)
{
    if (encoding != TEXT_UTF8) return length;
    const unsigned char *bytes = (const unsigned char *)text;
    // A cut sequence is its lead byte and fewer continuation bytes than it needs:
    // at most three bytes back from the end.
    for (int back = 1; back <= 3 && back <= length; back++) {
        unsigned char c = bytes[length - back];
        if (IsContinuation(c)) continue;
        if (c < 0x80) return length;
        int needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        return needed > back ? length - back : length;
    }
    return length;
}
