#include "files/lzrw3.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/memory.h"

const Lzrw3Info Lzrw3Identity = {
    0x032DDEA8u,        LZRW3_MEMORY_REQUIRED,  "LZRW3",         "1.0", "31-Dec-1990", "Public Domain",
    "Ross N. Williams", "Renaissance Software", "Public Domain",
};

enum {
    HASH_SLOTS = 4096,
    MAX_RAW_ITEM = 18,        // longest copy item
    MAX_GROUP_RAW = 16 * 18,  // output of one group of 16 copy items: 288
    // What ExpandGroup may touch past the group's start: item k starts at most
    // 2k block bytes and 18k output bytes in, reads 16 block bytes for a run of
    // literals and writes 24 output bytes for a copy item.
    GROUP_BLOCK = 15 * 2 + 16 + 2,  // 48
    GROUP_ROOM = 15 * 18 + 24 + 2,  // 296
};

// A slot holds an offset into the data being processed (the input when
// compressing, the output when expanding). Slots are 4 bytes so the table fits
// the 16400-byte working memory on 64-bit hosts too; this value stands for the
// constant start string (padded: a copy item reads 24 bytes of its source).
static const uint32_t START_SLOT = 0xFFFFFFFFu;
static const unsigned char start_string[24] = "123456789012345678";

// The program's one working-memory block, used by UnpackBlock and PackBlock.
static unsigned char work_memory[LZRW3_MEMORY_REQUIRED];

static uint32_t *AlignTable(void *working_memory)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(working_memory);
    return reinterpret_cast<uint32_t *>((address + 3) & ~static_cast<uintptr_t>(3));
}

static void ClearTable(uint32_t *table)
{
    for (int i = 0; i < HASH_SLOTS; i++) table[i] = START_SLOT;
}

// Bits 4..15 of 40543 * ((p0 << 8) ^ (p1 << 4) ^ p2); the product of a 16-bit
// value and 40543 stays below 2^32, so unsigned 32-bit arithmetic is exact.
static inline uint32_t HashBytes(const unsigned char *p)
{
    uint32_t v = (static_cast<uint32_t>(p[0]) << 8) ^ (static_cast<uint32_t>(p[1]) << 4) ^ p[2];
    return ((40543u * v) >> 4) & 0xFFFu;
}

static inline const unsigned char *SlotSource(uint32_t slot, const unsigned char *base)
{
    return slot == START_SLOT ? start_string : base + slot;
}

// ---- compressing ----------------------------------------------------------------

static size_t CopyBlock(const unsigned char *source, size_t length, unsigned char *destination)
{
    destination[0] = LZRW3_FLAG_COPY;
    destination[1] = destination[2] = destination[3] = 0;
    if (length) memcpy(destination + LZRW3_FLAG_BYTES, source, length);
    return length + LZRW3_FLAG_BYTES;
}

static size_t CompressBlock(uint32_t *table, const unsigned char *source, size_t length, unsigned char *destination)
{
    const uint32_t top_word = 0xFFFF0000u;
    // Positions are signed so that the "remaining" limits may lie before the start.
    const long long source_end = static_cast<long long>(length);
    const long long max1 = source_end - MAX_RAW_ITEM;    // last position allowed to match
    const long long max16 = source_end - MAX_GROUP_RAW;  // last position starting a 16-item group
    long long position = 0;
    size_t out = LZRW3_FLAG_BYTES;
    size_t control_at = out;
    uint32_t control = top_word;
    // Slots of the up to two literals whose table entries wait for a copy item
    // (or a third literal), exactly as the expander defers them.
    int pending1 = -1, pending2 = -1;
    int slot0 = 0;

    destination[0] = LZRW3_FLAG_COMPRESS;
    destination[1] = destination[2] = destination[3] = 0;
    out += 2;
    ClearTable(table);

    for (;;) {
        if (out > length) return CopyBlock(source, length, destination);
        int items = 16;
        bool tail = false;
        if (position > max16) {
            items = 1;
            if (position > max1) {
                if (position == source_end) break;
                tail = true;  // within the last 18 bytes only literals are emitted
            }
        }
        while (items--) {
            size_t length_matched = 0;
            if (!tail) {
                slot0 = static_cast<int>(HashBytes(source + position));
                const unsigned char *match = SlotSource(table[slot0], source);
                const unsigned char *here = source + position;
                while (length_matched < MAX_RAW_ITEM && match[length_matched] == here[length_matched]) length_matched++;
            }
            if (length_matched >= 3) {
                destination[out++] = static_cast<unsigned char>(((slot0 & 0xF00) >> 4) | (length_matched - 3));
                destination[out++] = static_cast<unsigned char>(slot0 & 0xFF);
                if (pending1 >= 0) {
                    if (pending2 >= 0) {
                        table[pending2] = static_cast<uint32_t>(position - 2);
                        pending2 = -1;
                    }
                    table[pending1] = static_cast<uint32_t>(position - 1);
                    pending1 = -1;
                }
                table[slot0] = static_cast<uint32_t>(position);
                position += static_cast<long long>(length_matched);
            } else {
                destination[out++] = source[position++];
                control &= ~0x10000u;
                if (pending2 >= 0) table[pending2] = static_cast<uint32_t>(position - 3);
                pending2 = pending1;
                pending1 = slot0;
            }
            control >>= 1;
        }
        if ((control & top_word) == 0) {
            destination[control_at] = static_cast<unsigned char>(control & 0xFF);
            destination[control_at + 1] = static_cast<unsigned char>((control >> 8) & 0xFF);
            control_at = out;
            out += 2;
            control = top_word;
        }
    }
    // The last word holds fewer than 16 items: shift its bits down to the bottom.
    while (control & top_word) control >>= 1;
    destination[control_at] = static_cast<unsigned char>(control & 0xFF);
    destination[control_at + 1] = static_cast<unsigned char>((control >> 8) & 0xFF);
    if (control_at + 2 == out) out -= 2;  // a reserved word with no items after it
    return out;
}

// ---- expanding --------------------------------------------------------------------

// After a copy item's bytes are written at `out`: the up to two literals still
// pending before it enter the table, then the item's own position takes its slot.
static inline void EnterCopyItem(uint32_t *table, const unsigned char *base, size_t out, uint32_t slot, int &literals)
{
    if (literals) {
        size_t first = out - static_cast<size_t>(literals);
        table[HashBytes(base + first)] = static_cast<uint32_t>(first);
        if (literals == 2) table[HashBytes(base + out - 1)] = static_cast<uint32_t>(out - 1);
        literals = 0;
    }
    table[slot] = static_cast<uint32_t>(out);
}

// One item, with every bound checked: the path near the block's end and near the
// capacity, where a whole group may not fit.
static inline bool ExpandItem(uint32_t *table, uint32_t &control, int &literals, const unsigned char *&in,
                              const unsigned char *end, unsigned char *out_base, size_t &out, size_t capacity)
{
    if (control & 1) {
        if (end - in < 2) return false;
        uint32_t b1 = in[0], b2 = in[1];
        in += 2;
        uint32_t slot = ((b1 & 0xF0) << 4) | b2;
        size_t count = (b1 & 0x0F) + 3;
        if (capacity - out < count) return false;
        const unsigned char *from = SlotSource(table[slot], out_base);
        unsigned char *to = out_base + out;
        for (size_t i = 0; i < count; i++) to[i] = from[i];  // an overlapping source repeats its bytes
        EnterCopyItem(table, out_base, out, slot, literals);
        out += count;
    } else {
        if (in == end || out == capacity) return false;
        out_base[out++] = *in++;
        if (literals == 2)
            table[HashBytes(out_base + out - 3)] = static_cast<uint32_t>(out - 3);
        else
            literals++;
    }
    control >>= 1;
    return true;
}

// Enters in the table the pending literal positions [from, to): each hashes the
// three bytes starting at it, which are all written by now.
static inline void HashLiterals(uint32_t *table, const unsigned char *base, size_t from, size_t to)
{
#if defined(__SSE2__)
    // Up to 16 hashes at once. Only the low 16 bits of the product reach bits
    // 4..15, so a 16-bit multiply gives the same slot as HashBytes. The loads may
    // read up to 17 bytes past `from`: inside the output buffer's room, and the
    // lanes past `to` are never used.
    if (to - from > 4) {
        const unsigned char *p = base + from;
        __m128i b0 = _mm_loadu_si128((const __m128i *)p), b1 = _mm_loadu_si128((const __m128i *)(p + 1)),
                b2 = _mm_loadu_si128((const __m128i *)(p + 2)), zero = _mm_setzero_si128(),
                factor = _mm_set1_epi16((short)40543);
        alignas(16) uint16_t slots[16];
        __m128i lo = _mm_xor_si128(_mm_xor_si128(_mm_slli_epi16(_mm_unpacklo_epi8(b0, zero), 8),
                                                 _mm_slli_epi16(_mm_unpacklo_epi8(b1, zero), 4)),
                                   _mm_unpacklo_epi8(b2, zero));
        __m128i hi = _mm_xor_si128(_mm_xor_si128(_mm_slli_epi16(_mm_unpackhi_epi8(b0, zero), 8),
                                                 _mm_slli_epi16(_mm_unpackhi_epi8(b1, zero), 4)),
                                   _mm_unpackhi_epi8(b2, zero));
        _mm_store_si128((__m128i *)slots, _mm_srli_epi16(_mm_mullo_epi16(lo, factor), 4));
        _mm_store_si128((__m128i *)(slots + 8), _mm_srli_epi16(_mm_mullo_epi16(hi, factor), 4));
        for (size_t q = from; q < to; q++) table[slots[q - from]] = static_cast<uint32_t>(q);
        return;
    }
#endif
    for (size_t q = from; q < to; q++) table[HashBytes(base + q)] = static_cast<uint32_t>(q);
}

// Copy items whose source lies fewer than 8 bytes back repeat a pattern of that
// period. Its first 8 bytes are the period's bytes times a factor that puts a copy
// of them every `distance` bytes (the copies never overlap, so the product is
// their union), and those 8 bytes repeat every `step` bytes, the largest multiple
// of the period that is at most 8. Index: the distance (0, which no table entry
// gives, as an ordinary copy).
static const uint64_t repeat_mask[8] = {~0ull,         0xFFull,         0xFFFFull,         0xFFFFFFull,
                                        0xFFFFFFFFull, 0xFFFFFFFFFFull, 0xFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFull};
static const uint64_t repeat_factor[8] = {1,
                                          0x0101010101010101ull,
                                          0x0001000100010001ull,
                                          0x0001000001000001ull,
                                          0x0000000100000001ull,
                                          0x0000010000000001ull,
                                          0x0001000000000001ull,
                                          0x0100000000000001ull};
static const unsigned char repeat_step[8] = {8, 8, 8, 6, 8, 5, 6, 7};

static inline uint64_t Load64(const unsigned char *p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

static inline void Store64(unsigned char *p, uint64_t v) { memcpy(p, &v, 8); }

// Writes a copy item's bytes at `to` as three 8-byte stores, 24 bytes, of which
// those past the item's length are rewritten later. An ordinary copy (8 or more
// bytes back, or the start string) takes 8 bytes at a time from its source, each
// step reading only bytes written before it; a short period stores its pattern
// three times, `step` bytes apart (three steps of at least 5 bytes cover the
// longest item), with no load of what was just written. The one branch goes the
// ordinary way for nearly every item of text; the old per-byte loop of short
// periods was what cost picture rows most.
static inline void CopyItemBytes(unsigned char *to, const unsigned char *from, size_t distance)
{
    if (distance >= 8) {
        Store64(to, Load64(from));
        Store64(to + 8, Load64(from + 8));
        Store64(to + 16, Load64(from + 16));
        return;
    }
    size_t step = repeat_step[distance];
    uint64_t pattern = (Load64(from) & repeat_mask[distance]) * repeat_factor[distance];
    Store64(to, pattern);
    Store64(to + step, pattern);
    Store64(to + 2 * step, pattern);
}

// One whole group of 16 items whose largest outcome fits: at least GROUP_BLOCK
// block bytes left and GROUP_ROOM bytes of room (the caller checked both). Gives
// the same output and table as 16 calls of ExpandItem, but takes each run of
// literals at once: the control bits up to the next copy item are counted with
// one instruction, the bytes copied 16 at a time, and the literals' deferred
// table entries (every pending literal but the last two) made in one loop. This
// is the hot path of every packed archive entry.
static inline void ExpandGroup(uint32_t *table, uint32_t bits, int &literals, const unsigned char *&in,
                               unsigned char *base, size_t &out)
{
    int left = 16;
    while (left > 0) {
        int run = __builtin_ctz(bits | (1u << left));  // literal items before the next copy item
        if (run) {
            // 16 bytes, read and written, whatever the run's length: item k of
            // the group starts at most 2k block bytes and 18k output bytes in.
            memcpy(base + out, in, 16);
            int pending = literals + run;
            if (pending > 2) {
                HashLiterals(table, base, out - static_cast<size_t>(literals), out + static_cast<size_t>(run) - 2);
                pending = 2;
            }
            literals = pending;
            in += run;
            out += static_cast<size_t>(run);
            bits >>= run;
            left -= run;
            if (!left) break;
        }
        uint32_t b1 = in[0], b2 = in[1];
        in += 2;
        uint32_t slot = ((b1 & 0xF0) << 4) | b2;
        uint32_t entry = table[slot];
        // A distance that wraps (the start string's slot) counts as far.
        CopyItemBytes(base + out, entry == START_SLOT ? start_string : base + entry, out - entry);
        EnterCopyItem(table, base, out, slot, literals);
        out += (b1 & 0x0F) + 3;
        bits >>= 1;
        left--;
    }
}

static bool ExpandBlock(uint32_t *table, const unsigned char *block, size_t length, unsigned char *destination,
                        size_t capacity, size_t *produced)
{
    if (length < LZRW3_FLAG_BYTES) return false;
    if (block[0] == LZRW3_FLAG_COPY) {
        size_t count = length - LZRW3_FLAG_BYTES;
        if (count > capacity) return false;
        if (count) memcpy(destination, block + LZRW3_FLAG_BYTES, count);
        *produced = count;
        return true;
    }
    // Offsets must fit a slot; no real block comes near 4 GB.
    if (capacity >= START_SLOT) capacity = START_SLOT - 1;
    ClearTable(table);
    const unsigned char *in = block + LZRW3_FLAG_BYTES;
    const unsigned char *end = block + length;
    size_t out = 0;
    uint32_t control = 1;
    int literals = 0;
    while (in != end) {
        if (control == 1) {
            if (end - in < 2) return false;
            control = 0x10000u | in[0] | (static_cast<uint32_t>(in[1]) << 8);
            in += 2;
            if (in == end) break;  // a control word with no items ends the block
        }
        // The group path's repeated patterns are little-endian words; elsewhere
        // every item goes one at a time.
        if (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && control >> 16 == 1 && end - in >= GROUP_BLOCK &&
            capacity - out >= GROUP_ROOM) {
            ExpandGroup(table, control & 0xFFFF, literals, in, destination, out);
            control = 1;
        } else if (!ExpandItem(table, control, literals, in, end, destination, out, capacity)) {
            return false;
        }
    }
    *produced = out;
    return true;
}

// ---- interface --------------------------------------------------------------------

int Lzrw3Codec(int action, void *working_memory, const unsigned char *source, size_t source_length,
               unsigned char *destination, size_t *output_length)
{
    static_assert(sizeof(size_t) >= sizeof(const Lzrw3Info *), "the length cell carries a pointer");
    if (!output_length) return 0;
    switch (action) {
    case LZRW3_ACTION_IDENTITY: *output_length = reinterpret_cast<uintptr_t>(&Lzrw3Identity); return 1;
    case LZRW3_ACTION_COMPRESS:
        *output_length = CompressBlock(AlignTable(working_memory), source, source_length, destination);
        return 1;
    case LZRW3_ACTION_EXPAND: {
        size_t produced = 0;
        if (!ExpandBlock(AlignTable(working_memory), source, source_length, destination, *output_length, &produced))
            return 0;
        *output_length = produced;
        return 1;
    }
    default: return 0;
    }
}

unsigned char *UnpackBlock(const unsigned char *block, size_t block_length, size_t expected_length)
{
    // A length no block of this size can reach is refused before allocating for it.
    if (expected_length / LZRW3_MAX_EXPANSION > block_length) return nullptr;
    unsigned char *buffer = static_cast<unsigned char *>(MemAlloc(expected_length + 128));
    if (!buffer) return nullptr;
    size_t produced = expected_length;  // capacity: anything longer is wrong anyway
    if (!Lzrw3Codec(LZRW3_ACTION_EXPAND, work_memory, block, block_length, buffer, &produced) ||
        produced != expected_length) {
        MemFree(buffer);
        return nullptr;
    }
    return buffer;
}

unsigned char *PackBlock(const unsigned char *data, size_t length, size_t *packed_length)
{
    unsigned char *buffer = static_cast<unsigned char *>(MemAlloc(length + 1024));
    if (!buffer) return nullptr;
    size_t produced = 0;
    Lzrw3Codec(LZRW3_ACTION_COMPRESS, work_memory, data, length, buffer, &produced);
    if (packed_length) *packed_length = produced;
    return buffer;
}
