// Face flags by name: the words `velq-scene info` prints for a face's flags and
// the words an MTL line `velq_flags` takes, one table for both (README has it
// with what each flag does).
#pragma once
#include <cstdint>
#include <string>

struct FlagName {
    uint32_t bit;       // 0 for a word that only the import understands
    const char *name;   // as info prints it
    const char *alias;  // a shorter word taken as well, or null
};

// The table, in bit order; ends with the import's own words.
extern const FlagName face_flag_names[];
extern const int face_flag_name_count;

// The flags in words, e.g. "affine wire"; "plain" when no bit with a meaning is set.
std::string FlagWords(uint32_t flags);

// What a `velq_flags` value asks of a material's faces.
struct MaterialFlags {
    uint32_t flags;  // the face flags word
    int two_sided;   // each face is also written turned round
};

// Reads words and numbers (decimal, or hexadecimal with 0x) separated by blanks
// or commas, e.g. "affine wire", "0x1000", "4096 lit two-sided"; the flags are
// the bits of all of them together. 1, or 0 with the word it does not know in
// `problem`.
int ParseFlagWords(const std::string &text, MaterialFlags *out, std::string *problem);
