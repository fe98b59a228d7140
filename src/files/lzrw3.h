// LZRW3 block codec of the archive's packed entries (method 3).
//
// Block format: byte 0 is the flag (1 = the input follows unchanged, anything
// else = compressed groups), bytes 1..3 are zero, then either the raw input or a
// sequence of groups: a 16-bit control word (low byte first) and up to 16 items,
// bit i of the word describing item i (0 = one literal byte, 1 = a two-byte copy
// item b1 b2: hash-table index ((b1 & 0xF0) << 4) | b2, length (b1 & 0x0F) + 3).
//
// Both directions keep a 4096-entry table of positions in the data processed so
// far; every entry starts at the constant "123456789012345678" so a copy item may
// name a slot that no data has filled yet.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
    LZRW3_ACTION_IDENTITY = 0,
    LZRW3_ACTION_COMPRESS = 1,
    LZRW3_ACTION_EXPAND = 2,
    LZRW3_FLAG_COMPRESS = 0,
    LZRW3_FLAG_COPY = 1,
    LZRW3_FLAG_BYTES = 4,
    LZRW3_MEMORY_REQUIRED = 16400,  // 4096 four-byte slots + 16 bytes of alignment slack
    // A compressing destination must hold source length + this many bytes: the
    // output is checked against the input length only between groups, and one
    // group (control word + 16 copy items) adds at most 34 bytes past that check.
    LZRW3_COMPRESS_SLACK = 64,
    // No block expands by more than this factor: 16 copy items of 18 bytes each
    // cost 34 bytes, so 288 bytes of output need at least 34 bytes of block.
    LZRW3_MAX_EXPANSION = 9,
};

struct Lzrw3Info {
    uint32_t id;      // 0x032DDEA8
    uint32_t memory;  // working memory the codec needs, 16400
    const char *name;
    const char *version;
    const char *date;
    const char *copyright;
    const char *author;
    const char *affiliation;
    const char *vendor;
};

extern const Lzrw3Info Lzrw3Identity;

// action 0: *output_length = address of Lzrw3Identity.
// action 1: compresses source into destination (which must hold
//   source_length + LZRW3_COMPRESS_SLACK bytes); *output_length = block length.
// action 2: expands the block in source. On entry *output_length is the
//   destination's capacity; expansion never writes beyond it (though it may
//   scribble on the room after the bytes it produces). On return it is the
//   number of bytes produced.
// working_memory: LZRW3_MEMORY_REQUIRED bytes, any alignment.
// Returns 1, or 0 for an unknown action or a damaged block (an item cut off by
// the block's end, or output that would not fit the capacity).
int Lzrw3Codec(int action, void *working_memory, const unsigned char *source, size_t source_length,
               unsigned char *destination, size_t *output_length);

// Expands a block that must give exactly expected_length bytes. Returns a buffer
// of expected_length + 128 bytes (MemAlloc; the spare room lets callers append a
// NUL), or null for a damaged block, any other length, or no memory.
unsigned char *UnpackBlock(const unsigned char *block, size_t block_length, size_t expected_length);

// Compresses length bytes into a new buffer of length + 1024 bytes (MemAlloc) and
// stores the block's length in *packed_length. Null when out of memory.
unsigned char *PackBlock(const unsigned char *data, size_t length, size_t *packed_length);
