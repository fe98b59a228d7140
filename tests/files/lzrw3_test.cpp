#include "files/lzrw3.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/memory.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Pack(const Bytes &data)
{
    size_t length = 0;
    unsigned char *packed = PackBlock(data.data(), data.size(), &length);
    EXPECT_NE(packed, nullptr);
    Bytes block(packed, packed + length);
    MemFree(packed);
    return block;
}

// Expands into an exact-size copy of the block so that any read past its end is
// caught by the address sanitizer.
bool Expand(const Bytes &block, size_t capacity, Bytes *out)
{
    unsigned char *exact = static_cast<unsigned char *>(malloc(block.size() ? block.size() : 1));
    if (!block.empty()) memcpy(exact, block.data(), block.size());
    std::vector<unsigned char> work(LZRW3_MEMORY_REQUIRED);
    unsigned char *destination = static_cast<unsigned char *>(malloc(capacity ? capacity : 1));
    size_t length = capacity;
    int ok = Lzrw3Codec(LZRW3_ACTION_EXPAND, work.data(), exact, block.size(), destination, &length);
    if (ok) out->assign(destination, destination + length);
    free(destination);
    free(exact);
    return ok;
}

Bytes Of(const std::string &text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kHeader0 = {0, 0, 0, 0};

// ---- expanding hand-made blocks ----------------------------------------------------

struct ExpandCase {
    const char *what;
    Bytes block;
    const char *expected;  // null: the block must be refused
};

TEST(Lzrw3Expand, HandMadeBlocks)
{
    const ExpandCase cases[] = {
        {"flag 1 copies the rest unchanged", {1, 0, 0, 0, 'x', 'y', 0x00, 'z'}, "xy\0z"},
        {"flag 1 with nothing after the flag bytes", {1, 0, 0, 0}, ""},
        {"4-byte flag-0 block is empty", {0, 0, 0, 0}, ""},
        {"copy from a slot never entered reads the start string", Concat(kHeader0, {0x01, 0x00, 0x02, 0x00}), "12345"},
        {"longest copy from the start string", Concat(kHeader0, {0x01, 0x00, 0x7F, 0x12}), "123456789012345678"},
        // Three literals enter position 0 under hash("abc") = 0xABD; a copy of 7
        // from 3 bytes back repeats them.
        {"overlapping copy repeats the last bytes", Concat(kHeader0, {0x08, 0x00, 'a', 'b', 'c', 0xA4, 0xBD}),
         "abcabcabca"},
        {"literals only", Concat(kHeader0, {0x00, 0x00, 'h', 'i'}), "hi"},
        {"control word with no items ends the block", Concat(kHeader0, {0x00, 0x00}), ""},
        {"shorter than the flag bytes", {0, 0, 0}, nullptr},
        {"empty block", {}, nullptr},
        {"control word cut in half", Concat(kHeader0, {0x01}), nullptr},
        {"copy item cut in half", Concat(kHeader0, {0x01, 0x00, 0x02}), nullptr},
        {"copy item cut after a full literal", Concat(kHeader0, {0x02, 0x00, 'a', 0x02}), nullptr},
    };
    for (const ExpandCase &c : cases) {
        Bytes out;
        bool ok = Expand(c.block, 64, &out);
        if (!c.expected) {
            EXPECT_FALSE(ok) << c.what;
            continue;
        }
        ASSERT_TRUE(ok) << c.what;
        size_t length = c.block.size() >= 1 && c.block[0] == 1 ? c.block.size() - 4 : strlen(c.expected);
        EXPECT_EQ(out, Bytes(c.expected, c.expected + length)) << c.what;
    }
}

TEST(Lzrw3Expand, NeverWritesPastItsCapacity)
{
    const Bytes copy18 = Concat(kHeader0, {0x01, 0x00, 0x7F, 0x12});  // 18 bytes
    const Bytes literals = Concat(kHeader0, {0x00, 0x00, 'a', 'b', 'c'});
    const Bytes flag1 = {1, 0, 0, 0, 'a', 'b', 'c'};
    Bytes out;
    EXPECT_FALSE(Expand(copy18, 17, &out));
    EXPECT_TRUE(Expand(copy18, 18, &out));
    EXPECT_FALSE(Expand(literals, 2, &out));
    EXPECT_TRUE(Expand(literals, 3, &out));
    EXPECT_FALSE(Expand(flag1, 2, &out));
    EXPECT_TRUE(Expand(flag1, 3, &out));
}

TEST(Lzrw3Expand, UnpackBlockWantsTheExactLength)
{
    const Bytes block = Concat(kHeader0, {0x01, 0x00, 0x02, 0x00});  // "12345"
    for (size_t expected : {0u, 4u, 6u, 1000u})
        EXPECT_EQ(UnpackBlock(block.data(), block.size(), expected), nullptr) << expected;
    unsigned char *content = UnpackBlock(block.data(), block.size(), 5);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(memcmp(content, "12345", 5), 0);
    content[5 + 127] = 0;  // the spare room after the content is there to use
    MemFree(content);
}

// Damaged blocks, built by cutting and flipping real ones, are refused or expand
// to something, but never touch memory outside their buffers.
TEST(Lzrw3Expand, DamagedBlocksStayInBounds)
{
    std::mt19937 random(7);
    std::string text;
    for (int i = 0; i < 300; i++) text += "the page flips " + std::to_string(i % 13) + " ";
    const Bytes block = Pack(Of(text));
    ASSERT_EQ(block[0], 0);
    for (int trial = 0; trial < 500; trial++) {
        Bytes damaged = block;
        damaged.resize(4 + random() % (block.size() - 3));
        for (int flips = 0; flips < 3 && damaged.size() > 4; flips++)
            damaged[4 + random() % (damaged.size() - 4)] ^= static_cast<unsigned char>(1 + random() % 255);
        Bytes out;
        Expand(damaged, text.size(), &out);
        EXPECT_LE(out.size(), text.size());
    }
}

// The format read one item at a time, as plainly as it is described: the expander's
// fast paths (whole groups, runs of literals, short periods, the start string)
// must give the same bytes on any block.
Bytes ExpandOneByOne(const Bytes &block)
{
    static const char start[] = "123456789012345678";
    std::vector<long> table(4096, -1);  // -1: the start string
    Bytes out;
    size_t at = 4;
    int literals = 0;
    auto enter = [&](long position) {
        table[(((out[position] << 8) ^ (out[position + 1] << 4) ^ out[position + 2]) * 40543u >> 4) & 0xFFF] = position;
    };
    while (at + 2 <= block.size()) {
        unsigned control = block[at] | block[at + 1] << 8;
        at += 2;
        for (int item = 0; item < 16 && at < block.size(); item++, control >>= 1) {
            if (!(control & 1)) {
                out.push_back(block[at++]);
                if (literals == 2)
                    enter((long)out.size() - 3);
                else
                    literals++;
                continue;
            }
            if (at + 2 > block.size()) return out;
            int slot = ((block[at] & 0xF0) << 4) | block[at + 1], count = (block[at] & 0x0F) + 3;
            at += 2;
            long from = table[slot], here = (long)out.size();
            for (int i = 0; i < count; i++) out.push_back(from < 0 ? start[i] : out[from + i]);
            for (long p = here - literals; p < here; p++) enter(p);
            table[slot] = here;
            literals = 0;
        }
    }
    return out;
}

TEST(Lzrw3Expand, RandomBlocksMatchTheItemByItemReading)
{
    std::mt19937 random(21);
    for (int trial = 0; trial < 200; trial++) {
        // Few distinct slots, so copies often reach back only a few bytes.
        int slots = 1 + random() % 64;
        Bytes block = kHeader0;
        for (int group = 0; group < 40; group++) {
            unsigned control = random() & 0xFFFF;
            if (trial % 4 == 0) control |= 0xFF00;  // long stretches of copy items
            block.push_back(control & 0xFF);
            block.push_back(control >> 8);
            for (int item = 0; item < 16; item++, control >>= 1) {
                int slot = (int)(random() % slots) * 61 % 4096;
                if (control & 1) {
                    block.push_back((unsigned char)((slot >> 4 & 0xF0) | random() % 16));
                    block.push_back((unsigned char)slot);
                } else {
                    block.push_back((unsigned char)(random() % 4));
                }
            }
        }
        Bytes expected = ExpandOneByOne(block), out;
        ASSERT_TRUE(Expand(block, expected.size(), &out)) << trial;
        ASSERT_EQ(out, expected) << trial;
    }
}

// ---- compressing -----------------------------------------------------------------------

struct PackCase {
    const char *what;
    Bytes input;
    Bytes block;
};

// Blocks worked out by hand from the compressor's rules. hash("aaa") is 0x20E,
// so a copy item of 18 a's is 2F 0E.
TEST(Lzrw3Pack, HandComputedBlocks)
{
    const PackCase cases[] = {
        {"empty input is a flag-1 block", {}, {1, 0, 0, 0}},
        {"short input cannot shrink and is copied", Of("abcdefgh"), Concat({1, 0, 0, 0}, Of("abcdefgh"))},
        // 3 literals (the third enters position 0), two copies of 18, then the
        // last byte lies within the final 18 and is a literal. Six items: the
        // final control word is shifted down until it fits 16 bits, which brings
        // the ten unused marker bits down with it (0xFFD8).
        {"runs become copy items", Bytes(40, 'a'),
         Concat(kHeader0, {0xD8, 0xFF, 'a', 'a', 'a', 0x2F, 0x0E, 0x2F, 0x0E, 'a'})},
        // After the copy at 3 the next position, 21, lies within the last 18
        // bytes: its 17 a's are literals although they match. 21 items make a
        // full word 0x0008 and a final word of 5 literals shifted down (0xFFE0).
        {"only literals in the last 18 bytes", Bytes(38, 'a'),
         Concat(Concat(Concat(kHeader0, {0x08, 0x00, 'a', 'a', 'a', 0x2F, 0x0E}), Bytes(12, 'a')),
                Concat({0xE0, 0xFF}, Bytes(5, 'a')))},
        // Exactly 16 items: the control word reserved after them has no items and is dropped.
        {"empty trailing control word dropped", Bytes(33, 'a'),
         Concat(Concat(kHeader0, {0x08, 0x00, 'a', 'a', 'a', 0x2F, 0x0E}), Bytes(12, 'a'))},
    };
    for (const PackCase &c : cases) EXPECT_EQ(Pack(c.input), c.block) << c.what;
}

Bytes TextData(size_t size)
{
    static const char *words[] = {"magazine ", "article ", "the ", "page ", "of ", "music ", "topic\n",
                                  "picture ",  "and ",     "a ",   "link ", "<b>", "</b> ",  "3D "};
    std::mt19937 random(1);
    Bytes data;
    while (data.size() < size) {
        const char *word = words[random() % 14];
        data.insert(data.end(), word, word + strlen(word));
    }
    data.resize(size);
    return data;
}

Bytes NoiseData(size_t size)
{
    std::mt19937 random(2);
    Bytes data(size);
    for (unsigned char &b : data) b = static_cast<unsigned char>(random());
    return data;
}

Bytes RunData(size_t size)
{
    Bytes data(size);
    for (size_t i = 0; i < size; i++) data[i] = static_cast<unsigned char>((i / 1000) % 3);
    return data;
}

// Picture-like rows: smooth gradients with a little noise, blue-green-red.
Bytes PictureData(size_t size)
{
    std::mt19937 random(3);
    Bytes data(size);
    for (size_t i = 0; i < size; i++)
        data[i] = static_cast<unsigned char>((i / 3) % 640 / 4 + (i % 3) * 40 + random() % 3);
    return data;
}

// Short patterns of every period from 1 to 24 bytes repeated, between runs of
// noise of every length from 0 to 20: copies that overlap their own output at
// every distance, and literal runs of every length inside and across groups.
Bytes PatternData(size_t size)
{
    std::mt19937 random(9);
    Bytes data;
    for (int k = 0; data.size() < size; k++) {
        int period = 1 + k % 24, noise = k % 21;
        for (int i = 0; i < noise; i++) data.push_back(static_cast<unsigned char>(random()));
        Bytes pattern(period);
        for (unsigned char &b : pattern) b = static_cast<unsigned char>(random());
        for (int i = 0; i < 40 + period * 3; i++) data.push_back(pattern[i % period]);
    }
    data.resize(size);
    return data;
}

TEST(Lzrw3Pack, RoundTripsVariedData)
{
    struct {
        const char *what;
        Bytes data;
        bool shrinks;
    } cases[] = {
        {"text", TextData(50000), true},
        {"noise", NoiseData(50000), false},
        {"long runs", RunData(100000), true},
        {"picture rows", PictureData(60000), true},
        {"patterns of every period between literal runs", PatternData(60000), true},
        {"1 MB of text", TextData(1 << 20), true},
        {"ends right at a group boundary", TextData(288 * 3), true},
        {"all zero", Bytes(5000, 0), true},
    };
    for (const auto &c : cases) {
        Bytes block = Pack(c.data);
        EXPECT_EQ(block.size() < c.data.size(), c.shrinks) << c.what;
        if (!c.shrinks) {
            EXPECT_EQ(block[0], LZRW3_FLAG_COPY) << c.what;
        }
        Bytes out;
        ASSERT_TRUE(Expand(block, c.data.size(), &out)) << c.what;
        EXPECT_EQ(out, c.data) << c.what;
    }
}

// Every length from 0 to 400 crosses the switches between 16-item groups,
// single items and the literal-only tail at a different point.
TEST(Lzrw3Pack, RoundTripsEveryShortLength)
{
    Bytes text = TextData(400), runs = RunData(400);
    for (size_t n = 0; n <= 400; n++) {
        for (const Bytes *source : {&text, &runs}) {
            Bytes data(source->begin(), source->begin() + n);
            Bytes out;
            ASSERT_TRUE(Expand(Pack(data), n, &out)) << n;
            ASSERT_EQ(out, data) << n;
        }
    }
}

TEST(Lzrw3Codec, IdentityAndUnknownAction)
{
    std::vector<unsigned char> work(LZRW3_MEMORY_REQUIRED);
    size_t cell = 0;
    ASSERT_EQ(Lzrw3Codec(LZRW3_ACTION_IDENTITY, work.data(), nullptr, 0, nullptr, &cell), 1);
    const Lzrw3Info *info = reinterpret_cast<const Lzrw3Info *>(cell);
    EXPECT_EQ(info, &Lzrw3Identity);
    EXPECT_EQ(info->id, 0x032DDEA8u);
    EXPECT_EQ(info->memory, 16400u);
    EXPECT_STREQ(info->name, "LZRW3");
    EXPECT_STREQ(info->version, "1.0");
    EXPECT_STREQ(info->date, "31-Dec-1990");
    EXPECT_EQ(Lzrw3Codec(3, work.data(), nullptr, 0, nullptr, &cell), 0);
}

// The working memory is used at any alignment, the same way on both sides.
TEST(Lzrw3Codec, UnalignedWorkingMemory)
{
    std::vector<unsigned char> work(LZRW3_MEMORY_REQUIRED + 1);
    Bytes data = TextData(3000);
    Bytes block(data.size() + LZRW3_COMPRESS_SLACK);
    size_t length = 0;
    ASSERT_EQ(Lzrw3Codec(LZRW3_ACTION_COMPRESS, work.data() + 1, data.data(), data.size(), block.data(), &length), 1);
    block.resize(length);
    EXPECT_EQ(block, Pack(data));
    Bytes out(data.size());
    size_t produced = out.size();
    ASSERT_EQ(Lzrw3Codec(LZRW3_ACTION_EXPAND, work.data() + 1, block.data(), block.size(), out.data(), &produced), 1);
    EXPECT_EQ(out, data);
}

}  // namespace
