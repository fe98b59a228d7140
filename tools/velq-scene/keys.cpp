// velq-scene path: a "KVK2" camera path from text, one key per line:
//     position X Y Z DURATION
//     target X Y Z ROLL DURATION
// durations in tenths of a second (the time since the previous key of the same
// track; the first is not used), the roll in radians, '#' starting a comment.
// Each track needs 1 to 100 keys.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine3d/keyframe.h"
#include "engine3d/writer.h"
#include "scene_tool.h"

// Reads `count` numbers from the words after the keyword; 0 unless exactly that
// many finite numbers follow.
static int ReadNumbers(const char *text, float *out, int count)
{
    const char *p = text;
    for (int i = 0; i < count; i++) {
        char *end = nullptr;
        errno = 0;
        out[i] = strtof(p, &end);
        if (end == p || errno == ERANGE || !std::isfinite(out[i])) return 0;
        p = end;
    }
    while (*p == ' ' || *p == '\t' || *p == '\r') p++;
    return *p == 0;
}

// Adds one line's key to its track; "" or what is wrong with the line.
static std::string AddKey(const std::string &line, CameraPath *path)
{
    char keyword[16] = "";
    int used = 0;
    if (sscanf(line.c_str(), " %15s%n", keyword, &used) != 1) return "";  // blank
    int is_target = strcmp(keyword, "target") == 0;
    if (!is_target && strcmp(keyword, "position") != 0)
        return std::string("unknown key '") + keyword + "' (position or target)";
    PathTrack *track = is_target ? &path->target : &path->position;
    float v[5];
    int count = is_target ? 5 : 4;
    if (!ReadNumbers(line.c_str() + used, v, count))
        return is_target ? "expected 'target X Y Z ROLL DURATION'" : "expected 'position X Y Z DURATION'";
    if (track->count >= PATH_MAX_KEYS) return "more than 100 keys in this track";
    int k = track->count++;
    track->value[PATH_X][k] = v[0];
    track->value[PATH_Y][k] = v[1];
    track->value[PATH_Z][k] = v[2];
    track->value[PATH_ROLL][k] = is_target ? v[3] : 0.0f;
    track->duration[k] = v[count - 1];
    return "";
}

int RunPath(int argc, char **argv)
{
    if (argc != 3 || strcmp(argv[1], "-o") != 0) return UsageError("path takes KEYS.txt -o PATH.pkf");
    std::string input = argv[0];
    FILE *file = fopen(input.c_str(), "r");
    if (!file) return Fail(input, strerror(errno));
    static CameraPath path;
    char buffer[1024];
    int number = 0;
    std::string problem;
    while (problem.empty() && fgets(buffer, sizeof buffer, file)) {
        number++;
        std::string line = buffer;
        size_t comment = line.find('#');
        if (comment != std::string::npos) line.erase(comment);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        problem = AddKey(line, &path);
    }
    fclose(file);
    if (!problem.empty()) return Fail(input + ":" + std::to_string(number), problem);
    if (path.position.count == 0 || path.target.count == 0)
        return Fail(input, "a camera path needs at least one position key and one target key");
    if (!SaveCameraPath(AbsolutePath(argv[2]).c_str(), &path)) return EXIT_FAILED;
    printf("%s: %d position keys, %d target keys\n", argv[2], path.position.count, path.target.count);
    return 0;
}
