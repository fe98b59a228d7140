// How a text file's bytes become characters: the decision for a whole file, and
// reading characters under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/encoding.h"

// A file counts as UTF-8 only when every byte belongs to a valid sequence and at least one
// sequence is longer than a byte. Empty and pure ASCII files stay Latin-1, and a single invalid
// byte anywhere turns the whole file Latin-1. A byte-order mark counts because it is itself a
// three-byte sequence.
TEST(EncodingTest, AFileIsUtf8OnlyWhenValidWithAMultiByteSequence)
{
    // The what label is streamed with each failed expectation, so the failing case is named in the
    // output.
    const struct {
        const char *what;
        std::string bytes;
        int encoding;
    } cases[] = {
        {"empty", "", TEXT_LATIN1},
        {"ASCII", "plain text\r\n", TEXT_LATIN1},
        {"Latin-1 letters", "caf\xE9 na\xEFve", TEXT_LATIN1},
        {"UTF-8 letters", "caf\xC3\xA9 \xD0\x96\xE2\x80\x9C\xF0\x9F\x98\x80", TEXT_UTF8},
        {"UTF-8, then one Latin-1 byte", "caf\xC3\xA9 caf\xE9", TEXT_LATIN1},
        {"Latin-1 pairs that happen to be UTF-8", "\xC3\xA9 \xDF\xAB", TEXT_UTF8},
        {"a byte-order mark and ASCII", "\xEF\xBB\xBFplain", TEXT_UTF8},
        {"a byte-order mark and Latin-1",
         "\xEF\xBB\xBF"
         "caf\xE9",
         TEXT_LATIN1},
        {"overlong two-byte form", "a\xC0\xAF", TEXT_LATIN1},
        {"overlong three-byte form", "a\xE0\x80\xAF", TEXT_LATIN1},
        {"overlong four-byte form", "a\xF0\x80\x80\xAF", TEXT_LATIN1},
        {"surrogate", "a\xED\xA0\x80", TEXT_LATIN1},
        {"above U+10FFFF", "a\xF4\x90\x80\x80", TEXT_LATIN1},
        {"lead byte F5", "a\xF5\x80\x80\x80", TEXT_LATIN1},
        {"stray continuation byte", "a\x80", TEXT_LATIN1},
        {"sequence cut by the end", "ok \xC3\xA9 \xE2\x80", TEXT_LATIN1},
        {"sequence cut by ASCII", "\xE2\x80x", TEXT_LATIN1},
        {"NUL bytes beside UTF-8", std::string("a\0\xC3\xA9", 4), TEXT_UTF8},
        {"the highest code point", "\xF4\x8F\xBF\xBF", TEXT_UTF8},
        {"long ASCII run, then UTF-8", std::string(37, 'x') + "\xC3\xA9", TEXT_UTF8},
        {"long ASCII run, then Latin-1", std::string(37, 'x') + "\xE9", TEXT_LATIN1},
    };
    // Sizes are passed as int; the NUL case relies on the explicit length, not on a terminator.
    for (const auto &c : cases)
        EXPECT_EQ(DecideTextEncoding(c.bytes.data(), (int)c.bytes.size()), c.encoding) << c.what;
}

// Every character of a text in order: code point and the bytes it took.
static std::vector<std::pair<uint32_t, int>> Characters(const std::string &bytes, int encoding)
{
    std::vector<std::pair<uint32_t, int>> out;
    // The loop ends only if NextCharacter always moves pos forward by at least one byte, including
    // on bytes that start no valid sequence.
    for (int pos = 0; pos < (int)bytes.size();) {
        int at = pos;
        uint32_t code = NextCharacter(bytes.data(), (int)bytes.size(), &pos, encoding);
        out.push_back({code, pos - at});
        // CharacterLength, asked at the same starting offset, must agree with how far
        // NextCharacter moved.
        EXPECT_EQ(CharacterLength(bytes.data(), (int)bytes.size(), at, encoding), pos - at);
    }
    return out;
}

TEST(EncodingTest, CharactersAreReadOneSequenceOrOneByteAtATime)
{
    using C = std::vector<std::pair<uint32_t, int>>;
    // UTF-8: whole sequences; a byte that starts none is its Latin-1 character.
    EXPECT_EQ(Characters("a\xC3\xA9\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80", TEXT_UTF8),
              (C{{'a', 1}, {0xE9, 2}, {0x416, 2}, {0x20AC, 3}, {0x1F600, 4}}));
    // Overlong C0 AF, the surrogate ED A0 80 and the out-of-range F4 90 80 80 are each split into
    // single bytes, continuation bytes included, each read as the code point equal to its byte
    // value.
    EXPECT_EQ(Characters("\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80", TEXT_UTF8),
              (C{{0xC0, 1}, {0xAF, 1}, {0xED, 1}, {0xA0, 1}, {0x80, 1}, {0xF4, 1}, {0x90, 1}, {0x80, 1}, {0x80, 1}}));
    // A sequence cut short by the end of the text falls back to single bytes as well.
    EXPECT_EQ(Characters("x\xE2\x82", TEXT_UTF8), (C{{'x', 1}, {0xE2, 1}, {0x82, 1}}));
    // Latin-1: every byte one character.
    EXPECT_EQ(Characters("\xC3\xA9", TEXT_LATIN1), (C{{0xC3, 1}, {0xA9, 1}}));

    // The third argument is an exclusive end offset: from 0 to 6 the characters are a, é, Ж and z,
    // which makes 4.
    EXPECT_EQ(CountCharacters("a\xC3\xA9\xD0\x96z", 0, 6, TEXT_UTF8), 4);
    // Bytes 1 to 5 hold C3 A9 D0 96, so the count is 2. If 5 were a length, z would be counted
    // too, giving 3.
    EXPECT_EQ(CountCharacters("a\xC3\xA9\xD0\x96z", 1, 5, TEXT_UTF8), 2);
    EXPECT_EQ(CountCharacters("a\xC3\xA9\xD0\x96z", 0, 6, TEXT_LATIN1), 6);
}

TEST(EncodingTest, EveryLengthOfSequenceRoundTrips)
{
    // The values sit at the first and last code point of each length. 0xD7FF and 0xE000 are the
    // values on either side of the surrogate range.
    const uint32_t codes[] = {0, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF};
    const int lengths[] = {1, 1, 2, 2, 3, 3, 3, 3, 4, 4};
    for (int i = 0; i < 10; i++) {
        // Four bytes is the longest sequence, and the fifth holds the NUL that EncodeUtf8 writes
        // after it.
        char bytes[5];
        int n = EncodeUtf8(codes[i], bytes);
        EXPECT_EQ(n, lengths[i]) << std::hex << codes[i];
        EXPECT_EQ(bytes[n], 0);
        // ASSERT stops the case so a wrong length never reaches DecodeUtf8.
        ASSERT_EQ(Utf8SequenceLength((const unsigned char *)bytes, n), n) << std::hex << codes[i];
        EXPECT_EQ(DecodeUtf8((const unsigned char *)bytes, n), codes[i]);
        // One byte fewer than the sequence needs is no sequence.
        if (n > 1) {
            EXPECT_EQ(Utf8SequenceLength((const unsigned char *)bytes, n - 1), 0);
        }
    }
}

TEST(EncodingTest, CutsKeepWholeCharacters)
{
    const struct {
        std::string bytes;
        int encoding, keep;
    } cases[] = {
        {"ab", TEXT_UTF8, 2},
        {"a\xC3\xA9", TEXT_UTF8, 3},
        {"a\xC3", TEXT_UTF8, 1},
        {"a\xE2\x82", TEXT_UTF8, 1},
        {"a\xE2\x82\xAC", TEXT_UTF8, 4},
        {"a\xF0\x9F\x98", TEXT_UTF8, 1},
        {"a\xC3", TEXT_LATIN1, 2},
        {"", TEXT_UTF8, 0},
    };
    // CharacterBoundaryBefore returns the longest prefix that ends on a whole character. For
    // example, "a\xC3" keeps 1 byte under UTF-8 but 2 bytes under Latin-1, where every byte is
    // whole.
    for (const auto &c : cases)
        EXPECT_EQ(CharacterBoundaryBefore(c.bytes.data(), (int)c.bytes.size(), c.encoding), c.keep) << c.bytes;
}
