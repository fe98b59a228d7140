// velq-scene: the author's tool for VELQ's 3D scenes. It prints what a P3D scene
// and a camera path hold, draws the frame the exit sequence would show at a given
// time, turns a Wavefront OBJ model into a P3D scene and a text list of keys into
// a camera path. Scenes are read and drawn by the engine itself.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine3d/engine.h"
#include "engine3d/scene.h"
#include "engine3d/writer.h"
#include "files/memory.h"
#include "files/stream.h"
#include "scene_tool.h"

// In the form help2man reads for the manual page: "Usage:" and "or:" lines (each on
// one line), then commands as indented tags with their text aligned beside them.
static const char usage_text[] =
    "Usage: velq-scene info SCENE.p3d [PATH.pkf]\n"
    "  or:  velq-scene render SCENE.p3d (PATH.pkf | --camera X,Y,Z,PITCH,YAW,ROLL) --time T [OPTION]... -o FRAME.png\n"
    "  or:  velq-scene render SCENE.p3d (PATH.pkf | --camera ...) --coverage [--time T -o FRAME.png]\n"
    "  or:  velq-scene view SCENE.p3d [PATH.pkf] [--background PICTURE]\n"
    "  or:  velq-scene import MODEL.obj -o SCENE.p3d [--scale S | --fit SIZE] [--up y|z] [--light X,Y,Z | --light "
    "none]\n"
    "  or:  velq-scene path KEYS.txt -o PATH.pkf [--scene SCENE.p3d]\n"
    "  or:  velq-scene --help | --version\n"
    "Inspects, draws and makes the 3D scenes of VELQ's exit sequence.\n"
    "\n"
    "Commands:\n"
    "  info     prints the scene's version and objects (type, parent, keys, vertices,\n"
    "           faces, textures and maps with their slots and sizes, face flags) and\n"
    "           the path's key counts and length.\n"
    "  render   draws the frame the exit sequence shows at time T (tenths of a second,\n"
    "           0 to 294.4) when no key is pressed: the picture of --background\n"
    "           PICTURE (or black) captured as the standard texture, one frame per\n"
    "           tick (1/50 s) from t = 0, each darkened by depth and, past 26.9 s, by\n"
    "           the fade; writes the last one as a 640 x 480 PNG (at most 1473\n"
    "           frames: seconds for a small scene, a count of frames on a terminal).\n"
    "           --camera places a fixed camera (position, then angles in radians; all\n"
    "           zero looks along +z). --depth DEPTH.png also writes its depth buffer\n"
    "           as a 16-bit gray PNG.\n"
    "           --coverage prints which frames, sampled every 2 seconds from 0 to 28,\n"
    "           leave pixels undrawn (they smear, since the page is never cleared)\n"
    "           and their share of the frame, as velq-lint does.\n"
    "  view     plays the scene in a window as the exit sequence would, with a time\n"
    "           bar: Space pauses, Left/Right step a tick, Down/Up a second, Home and\n"
    "           End jump, dragging orbits a free camera (the wheel zooms, C gives the\n"
    "           path's camera back), F12 saves the frame, Escape closes. Reloads when\n"
    "           the scene, the path or a picture changes.\n"
    "  import   converts an OBJ model (with its MTL) to a P3D scene: one mesh per\n"
    "           object or group (and flags), textures from map_Kd (BMP, JPG or\n"
    "           PNG), Kd colours in a palette picture beside the scene, face flags\n"
    "           from 'velq_flags' names or numbers in the MTL. --scale multiplies,\n"
    "           --fit scales the largest side to SIZE and centres the model, --up z\n"
    "           turns a z-up model upright. Meshes without velq_flags are shaded by a\n"
    "           light (at X,Y,Z in the scene, by default above the model to the front\n"
    "           left; none: not shaded), with a light-map picture beside the scene.\n"
    "  path     writes a camera path from lines 'position X Y Z DURATION' and\n"
    "           'target X Y Z ROLL DURATION' (durations in tenths of a second); warns\n"
    "           when the tracks end apart or, with --scene, before the scene's keys.\n"
    "\n"
    "Textures are looked up in the scene's directory.\n"
    "\n"
    "Exit status: 0 done, 1 unreadable or refused input, 2 bad command line.\n";

// Prints the problem and then the whole usage text to stderr, and returns EXIT_USAGE so callers
// can return it as the exit status.
int UsageError(const char *problem)
{
    fprintf(stderr, "velq-scene: %s\n%s", problem, usage_text);
    return EXIT_USAGE;
}

// Prints one line, "velq-scene: WHAT: PROBLEM", and returns EXIT_FAILED so a caller can write
// return Fail(...).
int Fail(const std::string &what, const std::string &problem)
{
    fprintf(stderr, "velq-scene: %s: %s\n", what.c_str(), problem.c_str());
    return EXIT_FAILED;
}

// Has the same form as Fail with "warning:" added, and returns nothing, so a warning never changes
// the exit status.
void Warn(const std::string &what, const std::string &text)
{
    fprintf(stderr, "velq-scene: %s: warning: %s\n", what.c_str(), text.c_str());
}

// Returns 1 only when exactly `count` finite numbers are read and nothing but trailing blanks
// follows. With ' ' any blanks may sit between numbers; with another separator there must be
// exactly one separator right after every number but the last. For example, "1,2,3" with ',' gives
// 1, while "1, 2,3" also gives 1 because strtof skips the blank. "1,2,3 " gives 0, since trailing
// blanks are skipped only for ' '.
int ReadNumberList(const char *text, float *out, int count, char separator)
{
    const char *p = text;
    for (int i = 0; i < count; i++) {
        char *end = nullptr;
        // errno is cleared first so that an ERANGE left over from an earlier call does not reject
        // this number.
        errno = 0;
        out[i] = strtof(p, &end);  // skips blanks before the number
        // Rejects text with no number, a value out of float range, and "inf" or "nan", which
        // strtof accepts.
        if (end == p || errno == ERANGE || !std::isfinite(out[i])) return 0;
        p = end;
        if (separator != ' ' && i < count - 1 && *p++ != separator) return 0;
    }
    // Trailing tabs and carriage returns are allowed only in blank-separated lists.
    if (separator == ' ')
        while (*p == ' ' || *p == '\t' || *p == '\r') p++;
    return *p == 0;
}

// ---- directories ------------------------------------------------------------------------

static std::string start_directory;

// The directory is fixed on the first call, and main makes that call before any chdir. Later calls
// therefore give where the tool started, not where it currently is. If getcwd fails, "." is used,
// which follows the current directory.
static std::string StartDirectory()
{
    if (start_directory.empty()) {
        char cwd[PATH_MAX];
        start_directory = getcwd(cwd, sizeof cwd) ? cwd : ".";
    }
    return start_directory;
}

std::string AbsolutePath(const std::string &path)
{
    // A relative path is joined to the starting directory even after a chdir, so every command's
    // file names keep meaning what they meant on the command line.
    if (!path.empty() && path[0] == '/') return path;
    return StartDirectory() + "/" + path;
}

std::string EnterDirectoryOf(const std::string &path)
{
    // absolute always contains a '/', so rfind finds one. For example, starting in /home/u,
    // "scenes/a.p3d" enters /home/u/scenes and returns "a.p3d", while "/a.p3d" enters "/".
    std::string absolute = AbsolutePath(path);
    size_t slash = absolute.rfind('/');
    std::string directory = slash == 0 ? "/" : absolute.substr(0, slash);
    if (chdir(directory.c_str()) != 0) return absolute.substr(slash + 1);  // the open then fails and says so
    return absolute.substr(slash + 1);
}

void LeaveDirectory()
{
    // Returning fails only with a message, so the command goes on from the directory it is in.
    if (chdir(StartDirectory().c_str()) != 0) perror("velq-scene: cannot return to the starting directory");
}

// ---- the engine with a scene --------------------------------------------------------------

// The stand-in flare sprite, served as "lens.bmp" through the compiled-in table
// when the scene's directory has none (the viewer refuses to start without one;
// this tool draws anyway).
static std::vector<unsigned char> builtin_image;

// When StreamOpen finds a lens.bmp, the table is left untouched; otherwise a one-entry table
// serving the encoded sprite is registered.
static void ProvideLensSprite()
{
    Stream *found = StreamOpen("lens.bmp", "rb");
    if (found) {
        StreamClose(found);
        return;
    }
    size_t size = 0;
    uint8_t *bmp = EncodeLensSprite(&size);
    if (!bmp) return;  // InitEngine then says what is missing
    // The table: a count, one 64-byte record (56-byte name, offset, size), the data.
    auto put = [](unsigned char *p, uint32_t v) {
        for (int i = 0; i < 4; i++) p[i] = (unsigned char)(v >> (8 * i));
    };
    // The table has 68 zero bytes: the count at 0, the name with its terminating zero at 4, the
    // offset field left at zero, the size at byte 64, and the BMP appended right after.
    builtin_image.assign(4 + 64, 0);
    put(&builtin_image[0], 1);
    memcpy(&builtin_image[4], "lens.bmp", 9);
    put(&builtin_image[4 + 60], (uint32_t)size);
    // After copying, the encoder's buffer is freed. builtin_image is static, so the registered
    // table outlives this call until StopSceneEngine unregisters it.
    builtin_image.insert(builtin_image.end(), bmp, bmp + size);
    MemFree(bmp);
    SetBuiltinTable(builtin_image.data(), builtin_image.size());
}

// Order matters here: the scene is zeroed, then its directory is entered, which stays entered on
// success. ProvideLensSprite runs before InitEngine, which looks for the sprite.
int StartSceneEngine(const std::string &scene_path, Scene *scene)
{
    memset(scene, 0, sizeof *scene);
    std::string name = EnterDirectoryOf(scene_path);
    ProvideLensSprite();
    if (!InitEngine(640, 480))
        return Fail(scene_path, "the engine cannot start, code " + std::to_string(engine_state.engine_error));
    // stdout is flushed around the load so that the loader's own lines come out before the message
    // on stderr that refers to them.
    fflush(stdout);
    if (!LoadScene(scene, name.c_str())) {
        fflush(stdout);
        // On a failed load the engine is shut down here, so the caller does not call
        // StopSceneEngine.
        ShutdownEngine();
        return Fail(scene_path, "not a scene VELQ can load (the line above says why)");
    }
    return 0;
}

void StopSceneEngine(Scene *scene)
{
    // The scene is freed before the engine shuts down, and the built-in table is unregistered last
    // so the next start can rebuild builtin_image.
    FreeScene(scene);
    ShutdownEngine();
    SetBuiltinTable(nullptr, 0);
}

// ---- commands -----------------------------------------------------------------------------

int main(int argc, char **argv)
{
    // Fixes the starting directory before any command enters a scene's directory.
    StartDirectory();
    if (argc < 2) return UsageError("no command");
    std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        fputs(usage_text, stdout);
        return 0;
    }
    if (command == "--version") {
        printf("velq-scene %s\n", VELQ_VERSION);
        return 0;
    }
    // Each command gets the arguments after its own name.
    if (command == "info") return RunInfo(argc - 2, argv + 2);
    if (command == "render") return RunRender(argc - 2, argv + 2);
    if (command == "import") return RunImport(argc - 2, argv + 2);
    if (command == "path") return RunPath(argc - 2, argv + 2);
    if (command == "view") return RunView(argc - 2, argv + 2);
    return UsageError(("unknown command '" + command + "'").c_str());
}
