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
#include <vector>

#include "engine3d/keyframe.h"
#include "engine3d/writer.h"
#include "files/diskfile.h"
#include "raster/raster.h"
#include "scene_tool.h"

// The line of every key read, per track (0 position, 1 target), for warnings.
static int key_lines[2][PATH_MAX_KEYS];

// Adds one line's key (line `number` of the file) to its track; "" or what is
// wrong with the line.
static std::string AddKey(const std::string &line, int number, CameraPath *path)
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
    if (!ReadNumberList(line.c_str() + used, v, count, ' '))
        return is_target ? "expected 'target X Y Z ROLL DURATION'" : "expected 'position X Y Z DURATION'";
    if (track->count >= PATH_MAX_KEYS) return "more than 100 keys in this track";
    int k = track->count++;
    key_lines[is_target][k] = number;
    track->value[PATH_X][k] = v[0];
    track->value[PATH_Y][k] = v[1];
    track->value[PATH_Z][k] = v[2];
    track->value[PATH_ROLL][k] = is_target ? v[3] : 0.0f;
    track->duration[k] = v[count - 1];
    return "";
}

// A path file's keys, read from a regular file: a key list is small, and a device
// or a FIFO named by mistake must not hang the tool.
enum { KEYS_MAX_BYTES = 1 << 20 };

// The later of a track's key times, in tenths of a second.
static float TrackEnd(const PathTrack &track)
{
    RoundDownScope round_down;  // key times are summed as the engine sums them
    float times[PATH_MAX_KEYS];
    SumKeyTimes(track.count, track.duration, times);
    return track.count > 0 ? times[track.count - 1] : 0.0f;
}

static std::string Seconds(float tenths)
{
    char text[32];
    snprintf(text, sizeof text, "%.1f s", (double)tenths / 10.0);
    return text;
}

std::vector<std::string> PathWarnings(const CameraPath &path, float scene_end)
{
    std::vector<std::string> warnings;
    float position_end = TrackEnd(path.position), target_end = TrackEnd(path.target);
    // A track of one key stands still by design; two moving tracks should end together.
    if (path.position.count > 1 && path.target.count > 1 && position_end != target_end) {
        int position_first = position_end < target_end;
        warnings.push_back("the position keys end at " + Seconds(position_end) + ", the target keys at " +
                           Seconds(target_end) + ": from " + Seconds(position_first ? position_end : target_end) +
                           (position_first ? " on the camera stands while it turns after its target"
                                           : " on the camera moves while its target stands"));
    }
    float path_end = position_end > target_end ? position_end : target_end;
    if (scene_end > path_end)
        warnings.push_back("the path ends at " + Seconds(path_end) + ", the scene's own animation at " +
                           Seconds(scene_end) + ": from " + Seconds(path_end) + " on the camera stands still");
    return warnings;
}

// A key at the same time as the one before it is kept (the file format allows
// it), but the camera jumps there instead of moving: a warning at its line.
static void WarnAboutZeroDurations(const std::string &input, const CameraPath &path)
{
    const PathTrack *tracks[2] = {&path.position, &path.target};
    for (int k = 0; k < 2; k++)
        for (int key = 0; (key = FindZeroDuration(tracks[k]->count, tracks[k]->duration, key + 1)) > 0;)
            Warn(input + ":" + std::to_string(key_lines[k][key]),
                 std::string("this ") + (k ? "target" : "position") +
                     " key has a duration of 0: it comes at the same time as the one before, and the camera "
                     "jumps to it instead of moving");
}

// The end of the scene's own animation (its objects' keys), or 0 with a message.
static int SceneEnd(const std::string &scene_path, float *end)
{
    Scene scene;
    if (int status = StartSceneEngine(scene_path, &scene)) return status;
    {
        RoundDownScope round_down;
        *end = 0.0f;
        PrepareTracks(&scene, end);
    }
    StopSceneEngine(&scene);
    LeaveDirectory();
    return 0;
}

int RunPath(int argc, char **argv)
{
    static const char usage[] = "path takes KEYS.txt -o PATH.pkf [--scene SCENE.p3d]";
    std::string input, output, scene_path;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            output = argv[++i];
        else if (strcmp(argv[i], "--scene") == 0 && i + 1 < argc)
            scene_path = argv[++i];
        else if (input.empty() && argv[i][0] != '-')
            input = argv[i];
        else
            return UsageError(usage);
    }
    if (input.empty() || output.empty()) return UsageError(usage);
    char why[FILE_REFUSAL_LENGTH];
    FILE *file = OpenRegularFile(input.c_str(), KEYS_MAX_BYTES, why, sizeof why);
    if (!file) return Fail(input, why);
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
        problem = AddKey(line, number, &path);
    }
    fclose(file);
    if (!problem.empty()) return Fail(input + ":" + std::to_string(number), problem);
    if (path.position.count == 0 || path.target.count == 0)
        return Fail(input, "a camera path needs at least one position key and one target key");
    float scene_end = 0.0f;
    if (!scene_path.empty())
        if (int status = SceneEnd(scene_path, &scene_end)) return status;
    if (!SaveCameraPath(AbsolutePath(output).c_str(), &path)) return EXIT_FAILED;
    WarnAboutZeroDurations(input, path);
    for (const std::string &warning : PathWarnings(path, scene_end)) Warn(input, warning);
    printf("%s: %d position keys, %d target keys\n", output.c_str(), path.position.count, path.target.count);
    return 0;
}
