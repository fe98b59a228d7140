// velq-demo: builds VELQ's bundled demo magazine from its sources.
//
//   velq-demo build SOURCE DEMO RES PACKER   generate pictures, music, samples and
//       fonts, and pack catalogue, articles and pictures with PACKER (velq-pack)
//   velq-demo --check DEMO [RES]             check a built magazine (exit 1 on faults)
//   velq-demo --preview DIR                  write every picture as PNG into DIR
//   velq-demo --exit-scene DIR [--marked | --bare]  write the exit scene (scene, camera
//       path and its pictures) into DIR as loose files, to study with velq-scene; or
//       one of the copies that find faults in its frames (scene.h)
//   velq-demo --measure-exit-shots MARKED BARE  check play-run shots of the two copies
//       (exit_shots.h; exit 1 on faults)
//   velq-demo new DIR                        write a small starter magazine into DIR (a
//       new or empty folder) for an author to begin from
//   velq-demo --icon SIZE FILE.png           write the desktop's icon, SIZE pixels a side
//
// SOURCE holds velq.cfg, articles/*.txt and assets/tune.txt. The output is the
// same, byte for byte, on every build from the same sources: no time stamps,
// fixed random seeds, sorted file lists.
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "exit_shots.h"
#include "files/names.h"
#include "fonts.h"
#include "image/png.h"
#include "music.h"
#include "pictures.h"
#include "scene.h"
#include "sfx.h"
#include "starter.h"
#include "writers.h"

extern char **environ;

// In the form help2man reads for the manual page: "Usage:" and "or:" lines, then
// commands as indented tags with their text aligned beside them.
static const char usage_text[] =
    "Usage: velq-demo new DIR\n"
    "  or:  velq-demo build SOURCE DEMO RES PACKER\n"
    "  or:  velq-demo --check DEMO [RES]\n"
    "  or:  velq-demo --preview DIR\n"
    "  or:  velq-demo --exit-scene DIR [--marked | --bare]\n"
    "  or:  velq-demo --measure-exit-shots MARKED BARE\n"
    "  or:  velq-demo --icon SIZE FILE.png\n"
    "  or:  velq-demo --help | --version\n"
    "Writes a starter magazine for an author to begin from, and builds VELQ's demo magazine.\n"
    "\n"
    "Commands:\n"
    "  new DIR       writes a small complete magazine into DIR (made when missing; a\n"
    "                folder that holds anything is refused): a catalogue of one topic\n"
    "                and one article, the screen pictures with the viewer's places\n"
    "                labelled, the clock digits, three samples, a short module, the\n"
    "                fonts with their licence and a simple exit scene. Open it with\n"
    "                velq --data DIR, check it with velq-lint DIR.\n"
    "  build         the demo magazine's builder: draws its pictures, composes its\n"
    "                music and sounds, builds its exit scene, copies its fonts and\n"
    "                packs it with the program PACKER (velq-pack) from the folder\n"
    "                SOURCE into DEMO and RES.\n"
    "  --check       checks a built demo magazine (and its RES folder).\n"
    "  --preview     writes every picture of the demo magazine as PNG into DIR.\n"
    "  --exit-scene  writes the demo's exit scene (scene, camera path and pictures)\n"
    "                into DIR as loose files, to study with velq-scene; --marked and\n"
    "                --bare write the copies the frame checks measure.\n"
    "  --measure-exit-shots  measures play-run shots tNNNN.png of the two copies\n"
    "                (stand-ins shown, stripes, the shadow's edge); status 1 on a fault.\n"
    "  --icon        draws the desktop's icon, SIZE pixels a side (16 to 1024).\n"
    "\n"
    "Exit status: 0 done, 1 failed (with a message), 2 bad command line.\n";

static int Usage()
{
    fputs(usage_text, stderr);
    return 2;
}

// Article files in byte order of their names, so the archive never depends on
// the order a directory listing happens to return.
static int ListArticles(const std::string &folder, std::vector<std::string> &names)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        fprintf(stderr, "velq-demo: cannot read %s: %s\n", folder.c_str(), strerror(errno));
        return 0;
    }
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return 1;
}

static int RunPacker(const std::string &packer, const std::string &archive, const std::vector<std::string> &files)
{
    std::vector<std::string> args = {packer, "create", archive};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char *> argv;
    for (std::string &arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child;
    // An argument vector, never a shell: file names are passed as they are.
    int failed = posix_spawn(&child, packer.c_str(), nullptr, nullptr, argv.data(), environ);
    if (failed) {
        fprintf(stderr, "velq-demo: cannot run %s: %s\n", packer.c_str(), strerror(failed));
        return 0;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "velq-demo: %s create %s failed\n", packer.c_str(), archive.c_str());
        return 0;
    }
    return 1;
}

static int WritePicture(const std::string &folder, const PicturePlan &plan)
{
    Canvas canvas = plan.draw();
    if (canvas.width != plan.width || canvas.height != plan.height) {
        fprintf(stderr, "velq-demo: %s came out %dx%d, not %dx%d\n", plan.name, canvas.width, canvas.height, plan.width,
                plan.height);
        return 0;
    }
    std::string path = folder + "/" + plan.name;
    if (plan.format == PICTURE_BMP8) return WriteBMP8(path, canvas);
    return plan.format == PICTURE_JPEG ? WriteJPEG(path, canvas) : WriteBMP24(path, canvas);
}

static int BuildSounds(const std::string &source, const std::string &sound)
{
    std::vector<uint8_t> score_bytes, module;
    std::string score_path = source + "/assets/tune.txt", error;
    if (!ReadBytes(score_path, score_bytes)) return 0;
    if (!ComposeModule(std::string(score_bytes.begin(), score_bytes.end()), module, error)) {
        fprintf(stderr, "%s:%s\n", score_path.c_str(), error.c_str());
        return 0;
    }
    return WriteBytes(sound + "/velq.mod", module) && WriteWAV8(sound + "/article.wav", MakeArticleSound(), SFX_RATE) &&
           WriteWAV8(sound + "/page.wav", MakePageSound(), SFX_RATE) &&
           WriteWAV8(sound + "/back.wav", MakeBackSound(), SFX_RATE);
}

static int Build(const std::string &source, const std::string &demo, const std::string &res, const std::string &packer)
{
    std::string data = demo + "/data", sound = demo + "/sound", stage = demo + ".pictures";
    if (!MakeFolders(data) || !MakeFolders(sound) || !MakeFolders(res) || !MakeFolders(stage)) return 0;
    std::vector<std::string> articles;
    std::string catalogue = source + "/velq.cfg";
    if (access(catalogue.c_str(), R_OK) != 0) {
        fprintf(stderr, "velq-demo: the catalogue %s is missing\n", catalogue.c_str());
        return 0;
    }
    if (!ListArticles(source + "/articles", articles)) return 0;

    if (!OpenBuilderFonts(FontSourceDir())) return 0;
    int ok = 1;
    for (int i = 0; i < magazine_picture_count && ok; i++) ok = WritePicture(stage, magazine_pictures[i]);
    for (int i = 0; i < scene_picture_count && ok; i++) ok = WritePicture(stage, scene_pictures[i]);
    for (int i = 0; i < shell_picture_count && ok; i++) ok = WritePicture(res, shell_pictures[i]);
    ok = ok && !FontTroubleSeen();
    CloseBuilderFonts();
    if (!ok) return 0;

    // The archive: catalogue, articles, pictures. Entries are named by base name
    // and found ignoring case, so two files whose names differ only in case (or an
    // article named like a picture) would hide one another: refuse them.
    std::vector<std::string> files = {catalogue}, names = {"velq.cfg"};
    for (const std::string &article : articles)
        files.push_back(source + "/articles/" + article), names.push_back(article);
    for (int i = 0; i < magazine_picture_count; i++)
        files.push_back(stage + "/" + magazine_pictures[i].name), names.push_back(magazine_pictures[i].name);
    for (int i = 0; i < scene_picture_count; i++)
        files.push_back(stage + "/" + scene_pictures[i].name), names.push_back(scene_pictures[i].name);
    if (!WriteExitScene(stage)) return 0;
    for (const char *file : kSceneFiles) files.push_back(stage + "/" + file), names.push_back(file);
    for (size_t i = 0; i < names.size(); i++)
        for (size_t j = 0; j < i; j++)
            if (NamesEqualIgnoringCase(names[i].c_str(), names[j].c_str())) {
                fprintf(stderr, "velq-demo: two archive entries would be named '%s'\n", names[i].c_str());
                return 0;
            }
    if (!CopyMagazineFonts(data)) return 0;
    if (!BuildSounds(source, sound)) return 0;

    std::string archive = data + "/velq.dat", partial = archive + ".part";
    if (!RunPacker(packer, partial, files)) {
        remove(partial.c_str());  // whatever a failed packer left is not an archive
        return 0;
    }
    if (rename(partial.c_str(), archive.c_str()) != 0) {
        fprintf(stderr, "velq-demo: cannot write %s: %s\n", archive.c_str(), strerror(errno));
        return 0;
    }
    return 1;
}

// Copies a picture into the sheet at (x, y), enlarged `zoom` times, so that the
// small pictures can be judged pixel by pixel.
static void PasteZoomed(Canvas &sheet, const Canvas &picture, int x, int y, int zoom)
{
    for (int py = 0; py < picture.height * zoom; py++)
        for (int px = 0; px < picture.width * zoom; px++)
            if (x + px < sheet.width && y + py < sheet.height)
                sheet.pixels[(size_t)(y + py) * sheet.width + x + px] =
                    picture.pixels[(size_t)(py / zoom) * picture.width + px / zoom];
}

static int Preview(const std::string &folder)
{
    if (!MakeFolders(folder) || !OpenBuilderFonts(FontSourceDir())) return 0;
    int ok = 1;
    // Every picture as it is, plus one sheet of the small ones at twice the size.
    Canvas sheet = MakeCanvas(800, 900, Rgb{128, 128, 128});
    int sheet_x = 8, sheet_y = 8, row_height = 0;
    const PicturePlan *const lists[3] = {magazine_pictures, scene_pictures, shell_pictures};
    const int counts[3] = {magazine_picture_count, scene_picture_count, shell_picture_count};
    for (int pass = 0; pass < 3; pass++) {
        const PicturePlan *plans = lists[pass];
        int count = counts[pass];
        for (int i = 0; i < count && ok; i++) {
            Canvas canvas = plans[i].draw();
            std::string path = folder + "/" + plans[i].name + ".png";
            ok = SavePNG(path.c_str(), canvas.pixels.data(), canvas.width, canvas.height);
            if (canvas.width > 320) continue;
            if (sheet_x + canvas.width * 2 > sheet.width) sheet_x = 8, sheet_y += row_height + 8, row_height = 0;
            PasteZoomed(sheet, canvas, sheet_x, sheet_y, 2);
            sheet_x += canvas.width * 2 + 8;
            row_height = std::max(row_height, canvas.height * 2);
        }
    }
    ok = ok && !FontTroubleSeen();
    CloseBuilderFonts();
    std::string sheet_path = folder + "/sheet.png";
    return ok && SavePNG(sheet_path.c_str(), sheet.pixels.data(), sheet.width, sheet.height);
}

// The exit scene as loose files: the scene, its camera path and its pictures.
static int ExitScene(const std::string &folder, ExitSceneVariant variant)
{
    if (!MakeFolders(folder) || !OpenBuilderFonts(FontSourceDir())) return 0;
    int ok = 1;
    for (int i = 0; i < scene_picture_count && ok; i++) ok = WritePicture(folder, ScenePictureFor(i, variant));
    ok = ok && !FontTroubleSeen();
    CloseBuilderFonts();
    return ok && WriteExitScene(folder, variant);
}

// The desktop's icon as an RGBA PNG; SIZE from 16 to 1024 pixels.
static int Icon(const char *size_text, const char *path)
{
    char *end = nullptr;
    long size = strtol(size_text, &end, 10);
    if (!*size_text || *end || size < 16 || size > 1024) {
        fprintf(stderr, "velq-demo: icon size '%s' is not a number from 16 to 1024\n", size_text);
        return 0;
    }
    std::vector<uint32_t> pixels = DrawDesktopIcon((int)size);
    return SavePNGWithAlpha(path, pixels.data(), (int)size, (int)size);
}

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(usage_text, stdout);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printf("velq-demo %s\n", VELQ_VERSION);
        return 0;
    }
    if (argc == 6 && strcmp(argv[1], "build") == 0) return Build(argv[2], argv[3], argv[4], argv[5]) ? 0 : 1;
    if ((argc == 3 || argc == 4) && strcmp(argv[1], "--check") == 0)
        return CheckDemo(argv[2], argc == 4 ? argv[3] : nullptr) == 0 ? 0 : 1;
    if (argc == 3 && strcmp(argv[1], "--preview") == 0) return Preview(argv[2]) ? 0 : 1;
    if (argc == 3 && strcmp(argv[1], "--exit-scene") == 0) return ExitScene(argv[2], EXIT_AS_SHOWN) ? 0 : 1;
    if (argc == 4 && strcmp(argv[1], "--exit-scene") == 0 && strcmp(argv[3], "--marked") == 0)
        return ExitScene(argv[2], EXIT_MARKED) ? 0 : 1;
    if (argc == 4 && strcmp(argv[1], "--exit-scene") == 0 && strcmp(argv[3], "--bare") == 0)
        return ExitScene(argv[2], EXIT_BARE) ? 0 : 1;
    if (argc == 4 && strcmp(argv[1], "--measure-exit-shots") == 0) return MeasureExitShots(argv[2], argv[3]) ? 0 : 1;
    if (argc == 3 && strcmp(argv[1], "new") == 0) return WriteStarterMagazine(argv[2]) ? 0 : 1;
    if (argc == 4 && strcmp(argv[1], "--icon") == 0) return Icon(argv[2], argv[3]) ? 0 : 1;
    return Usage();
}
