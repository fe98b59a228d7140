/*
 * Turns face flag bits into words and words back into bits, both through the one table. FlagWords
 * walks the table and joins the names of the set bits with single blanks. ParseFlagWords splits a
 * `velq_flags` value at blanks, tabs and commas, and hands each word to ReadFlagWord. ReadFlagWord
 * ORs a named bit or a number into the result, or sets two_sided for the entry whose bit is 0.
 */
#include "flag_names.h"

#include <cerrno>
#include <cstdlib>

#include "engine3d/texture.h"
#include "raster/raster.h"

// "plain" is bit 0, which means nothing to the engine: the word a face without
// any other flag carries (the import's default flags word is 1).
const FlagName face_flag_names[] = {
    {0x00000001, "plain", nullptr},
    {FaceBump, "bump", nullptr},
    {FaceEnvMap, "env-map", nullptr},
    {FaceBlendHalf, "blend-half", "half"},
    {FaceShadowed, "shadowed", nullptr},
    {FaceCaster, "caster", nullptr},
    {FaceMirror, "mirror", nullptr},
    {FaceScreenEnv, "screen-env", nullptr},
    {FaceTwoMap, "two-map", nullptr},
    {FaceKeepNormals, "keep-normals", nullptr},
    {FaceAffine, "affine", nullptr},
    {FaceWire, "wire", nullptr},
    {FaceMapSub8, "map-sub8", nullptr},
    {FaceNoTexture, "no-texture", nullptr},
    {FaceLit, "lit", nullptr},
    {FaceMapAdd32, "map-add32", nullptr},
    {FaceBlendAdd, "blend-add", "add"},
    {FaceMapSub32, "map-sub32", nullptr},
    {FaceDepthShadow, "depth-shadow", nullptr},
    {FaceVertexSprites, "vertex-sprites", nullptr},
    {FaceDepthTint, "depth-tint", nullptr},
    {0, "two-sided", nullptr},
};
const int face_flag_name_count = (int)(sizeof face_flag_names / sizeof face_flag_names[0]);

std::string FlagWords(uint32_t flags)
{
    std::string words;
    // Starting at 1 skips "plain", so a word holding only bit 0 leaves `words` empty and prints as
    // "plain". "plain" never joins other names, and "two-sided" (bit 0) is never printed.
    for (int i = 1; i < face_flag_name_count; i++) {
        const FlagName &f = face_flag_names[i];
        if (f.bit && (flags & f.bit)) words += std::string(words.empty() ? "" : " ") + f.name;
    }
    return words.empty() ? "plain" : words;
}

// One word: a name from the table or a number of at most 32 bits.
static int ReadFlagWord(const std::string &word, MaterialFlags *out)
{
    for (int i = 0; i < face_flag_name_count; i++) {
        const FlagName &f = face_flag_names[i];
        // A word matches by name or alias, so "half" sets the same bit as "blend-half".
        if (word != f.name && !(f.alias && word == f.alias)) continue;
        if (f.bit)
            out->flags |= f.bit;
        else
            out->two_sided = 1;
        return 1;
    }
    if (word[0] < '0' || word[0] > '9') return 0;  // no sign, no blank: strtoul would take them
    char *end = nullptr;
    errno = 0;
    // Base 0 reads "0x1000" as hexadecimal, and a leading 0 as octal: "010" gives 8.
    unsigned long long value = strtoull(word.c_str(), &end, 0);
    // Refuses trailing characters such as "12abc", and values over 32 bits such as 0x100000000.
    if (*end != 0 || errno == ERANGE || value > 0xFFFFFFFFull) return 0;
    out->flags |= (uint32_t)value;
    return 1;
}

int ParseFlagWords(const std::string &text, MaterialFlags *out, std::string *problem)
{
    *out = MaterialFlags{0, 0};
    int words = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of(" \t,", i);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(i, end - i);
        // Runs of separators give empty words: "lit, wire" splits into "lit", "" and "wire", and
        // the empty one is skipped.
        i = end + 1;
        if (word.empty()) continue;
        if (!ReadFlagWord(word, out)) {
            *problem = "velq_flags takes flag names or numbers, not '" + word + "'";
            return 0;
        }
        words++;
    }
    // Empty text, or text of only blanks and commas, is refused.
    if (words == 0) {
        *problem = "velq_flags names no flag";
        return 0;
    }
    return 1;
}
