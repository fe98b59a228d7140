#include "obj_reader.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// One line of the text and a read position in it.
struct LineReader {
    const char *p, *end;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next word (up to a blank or the line's end); empty at the end.
std::string NextWord(LineReader *r)
{
    while (r->p < r->end && IsBlank(*r->p)) r->p++;
    const char *start = r->p;
    while (r->p < r->end && !IsBlank(*r->p)) r->p++;
    return std::string(start, r->p);
}

// The rest of the line without the blanks around it.
std::string Rest(LineReader *r)
{
    const char *start = r->p, *end = r->end;
    while (start < end && IsBlank(*start)) start++;
    while (end > start && IsBlank(end[-1])) end--;
    return std::string(start, end);
}

// A decimal number as OBJ writes them ("-1.5", "2e-3", ".5"); hexadecimal,
// "nan" and "inf" are not. 1 when it is one and finite as a float.
int ReadNumber(const std::string &word, float *out)
{
    size_t i = 0, digits = 0;
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) i++;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') i++, digits++;
    if (i < word.size() && word[i] == '.') i++;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') i++, digits++;
    if (digits == 0) return 0;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        i++;
        if (i < word.size() && (word[i] == '-' || word[i] == '+')) i++;
        size_t exponent_digits = 0;
        while (i < word.size() && word[i] >= '0' && word[i] <= '9') i++, exponent_digits++;
        if (exponent_digits == 0) return 0;
    }
    if (i != word.size()) return 0;
    double value = strtod(word.c_str(), nullptr);
    if (!(std::fabs(value) <= FLT_MAX)) return 0;  // beyond a float, infinite or not a number
    *out = (float)value;
    return 1;
}

// Reads between `least` and `most` numbers up to the line's end; their count, or
// -1 when a word is no finite number or the count is wrong.
int ReadNumbers(LineReader *r, float *out, int least, int most)
{
    int count = 0;
    for (;;) {
        std::string word = NextWord(r);
        if (word.empty()) break;
        if (count == most || !ReadNumber(word, &out[count])) return -1;
        count++;
    }
    return count >= least ? count : -1;
}

enum { INDEX_MALFORMED = -2, INDEX_MISSING = -1 };

// An OBJ index: 1-based, or negative counting back from the last one read so far
// (-1 is the last). A positive index past what is read so far is kept: a face may
// name a vertex given later, which is checked at the end of the file.
long long ResolveIndex(const char *start, const char *end, size_t so_far)
{
    if (start == end || end - start > 11) return INDEX_MALFORMED;
    const char *p = start;
    if (*p == '-') p++;
    if (p == end) return INDEX_MALFORMED;
    for (const char *q = p; q < end; q++)
        if (*q < '0' || *q > '9') return INDEX_MALFORMED;
    long long value = strtoll(std::string(start, end).c_str(), nullptr, 10);
    if (value == 0 || value > 0x7FFFFFFF || value < -0x7FFFFFFF) return INDEX_MISSING;
    if (value > 0) return value - 1;
    long long resolved = (long long)so_far + value;
    return resolved >= 0 ? resolved : (long long)INDEX_MISSING;
}

struct Counts {
    size_t normals = 0;
    long long highest_normal = -1;  // the highest normal index a face names
    int highest_normal_line = 0;
};

// One corner "v", "v/t", "v//n" or "v/t/n": 1, or INDEX_MALFORMED or
// INDEX_MISSING.
int ReadCorner(const std::string &word, const ObjModel &model, int line, Counts *counts, ObjCorner *corner)
{
    const char *p = word.c_str(), *end = p + word.size();
    const char *slash1 = (const char *)memchr(p, '/', word.size());
    long long v = ResolveIndex(p, slash1 ? slash1 : end, model.positions.size());
    if (v < 0) return (int)v;
    corner->position = (int)v;
    corner->coordinate = -1;
    if (!slash1) return 1;
    const char *t_start = slash1 + 1;
    const char *slash2 = (const char *)memchr(t_start, '/', (size_t)(end - t_start));
    const char *t_end = slash2 ? slash2 : end;
    if (t_end > t_start) {
        long long t = ResolveIndex(t_start, t_end, model.coordinates.size() / 2);
        if (t < 0) return (int)t;
        corner->coordinate = (int)t;
    } else if (!slash2) {
        return INDEX_MALFORMED;  // "v/" names no coordinate
    }
    if (!slash2) return 1;
    long long n = ResolveIndex(slash2 + 1, end, counts->normals);
    if (n < 0) return (int)n;
    if (n > counts->highest_normal) {
        counts->highest_normal = n;
        counts->highest_normal_line = line;
    }
    return 1;
}

}  // namespace

// What each statement does with the rest of its line; the fault, or "".
static std::string ReadStatement(const std::string &keyword, LineReader *r, int number, ObjModel *model, Counts *counts,
                                 int *group, int *material)
{
    float v[7];
    if (keyword == "v") {
        // x y z, with a weight w or a colour r g b after them in some files
        if (ReadNumbers(r, v, 3, 7) < 0) return "expected 'v X Y Z' with finite numbers";
        if (model->positions.size() >= OBJ_MAX_POSITIONS)
            return "more than " + std::to_string(OBJ_MAX_POSITIONS) + " vertices: more than a scene can hold";
        model->positions.push_back(Vec3{v[0], v[1], v[2]});
    } else if (keyword == "vt") {
        int n = ReadNumbers(r, v, 1, 3);
        if (n < 0) return "expected 'vt U V' with finite numbers";
        if (model->coordinates.size() / 2 >= OBJ_MAX_COORDINATES)
            return "more than " + std::to_string(OBJ_MAX_COORDINATES) + " texture coordinates";
        model->coordinates.push_back(v[0]);
        model->coordinates.push_back(n > 1 ? v[1] : 0.0f);
    } else if (keyword == "vn") {
        if (ReadNumbers(r, v, 3, 3) < 0) return "expected 'vn X Y Z' with finite numbers";
        counts->normals++;
    } else if (keyword == "f") {
        ObjFace face = {number, *group, *material, (int)model->corners.size(), 0};
        for (std::string word = NextWord(r); !word.empty(); word = NextWord(r)) {
            ObjCorner corner;
            int read = ReadCorner(word, *model, number, counts, &corner);
            if (read == INDEX_MALFORMED) return "'" + word + "' is no corner (v, v/t, v//n or v/t/n)";
            if (read == INDEX_MISSING)
                return "the corner '" + word + "' names a vertex, texture coordinate or normal the model does not have";
            if (++face.count > FACE_MAX_CORNERS)
                return "a face of more than " + std::to_string(FACE_MAX_CORNERS) + " corners";
            if (model->corners.size() >= OBJ_MAX_CORNERS)
                return "more than " + std::to_string(OBJ_MAX_CORNERS) + " face corners";
            model->corners.push_back(corner);
        }
        if (face.count < 3) return "a face needs at least 3 corners";
        if (model->faces.size() >= OBJ_MAX_FACES) return "more than " + std::to_string(OBJ_MAX_FACES) + " faces";
        model->faces.push_back(face);
    } else if (keyword == "o" || keyword == "g") {
        *group = (int)model->groups.size();
        model->groups.push_back(Rest(r));
    } else if (keyword == "usemtl") {
        std::string name = Rest(r);
        size_t m = 0;
        while (m < model->materials.size() && model->materials[m] != name) m++;
        if (m == model->materials.size()) {
            model->materials.push_back(name);
            model->material_lines.push_back(number);
        }
        *material = (int)m;
    } else if (keyword == "mtllib") {
        std::string name = Rest(r);
        if (name.empty()) return "mtllib names no file";
        model->libraries.push_back(ObjLibrary{name, number});
    } else if (keyword == "l") {
        model->skipped_lines++;
    } else if (keyword == "p") {
        model->skipped_points++;
    }
    return "";  // comments and statements the engine has no use for
}

int ReadObjModel(const char *text, size_t size, ObjModel *model, int *line, std::string *problem)
{
    *model = ObjModel();
    model->groups.push_back("");
    Counts counts;
    int group = 0, material = -1, number = 0;
    const char *p = text, *end = text + size;
    while (p < end) {
        number++;
        const char *stop = p;
        while (stop < end && *stop != '\n' && *stop != '\r') stop++;
        *line = number;
        if (memchr(p, 0, (size_t)(stop - p))) {
            *problem = "a NUL byte: this is no OBJ text";
            return 0;
        }
        LineReader r = {p, stop};
        std::string keyword = NextWord(&r);
        if (!keyword.empty() && keyword[0] != '#') {
            *problem = ReadStatement(keyword, &r, number, model, &counts, &group, &material);
            if (!problem->empty()) return 0;
        }
        // A line ends at LF, CR LF or a lone CR.
        p = stop;
        if (p < end && *p++ == '\r' && p < end && *p == '\n') p++;
    }
    // Forward references: a face may name a vertex given later in the file.
    for (const ObjFace &face : model->faces) {
        for (int k = 0; k < face.count; k++) {
            const ObjCorner &c = model->corners[(size_t)face.first + k];
            if ((size_t)c.position >= model->positions.size() ||
                (c.coordinate >= 0 && (size_t)c.coordinate >= model->coordinates.size() / 2)) {
                *line = face.line;
                *problem = "a corner names a vertex or texture coordinate the model does not have";
                return 0;
            }
        }
    }
    if (counts.highest_normal >= (long long)counts.normals) {
        *line = counts.highest_normal_line;
        *problem = "a corner names a normal the model does not have";
        return 0;
    }
    *line = 0;
    return 1;
}
