// velq-scene import: the command line of the OBJ import (import/model_import.h):
// the options, the model read from inside its folder, the pictures and the scene
// written, and what came of it.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine3d/writer.h"
#include "files/diskfile.h"
#include "image/bmp_write.h"
#include "import/model_import.h"
#include "scene_tool.h"

// Printed as the usage error when the model or -o is missing, or when a word is not recognised.
static const char import_usage[] =
    "import takes MODEL.obj -o SCENE.p3d [--scale S | --fit SIZE] [--up y|z] [--light X,Y,Z | --light none]";

// A positive finite number.
static int ReadPositive(const char *text, float *out)
{
    char *end = nullptr;
    // errno is cleared first so that an ERANGE can only come from this strtof.
    errno = 0;
    float value = strtof(text, &end);
    // The whole text must be the number, so "2x", "", "0", "-1" and "inf" are refused. Because NaN
    // fails every comparison, !(value > 0) refuses "nan" as well.
    if (end == text || *end != 0 || errno == ERANGE || !std::isfinite(value) || !(value > 0.0f)) return 0;
    *out = value;
    return 1;
}

static int ReadLight(const char *text, ImportOptions *options)
{
    // "none" turns the light off. Otherwise three numbers joined by commas, as ReadNumberList
    // reads them, place it: "1,2,-3" gives (1, 2, -3).
    if (strcmp(text, "none") == 0) {
        options->light = LIGHT_NONE;
        return 1;
    }
    float v[3];
    if (!ReadNumberList(text, v, 3, ',')) return 0;
    options->light = LIGHT_AT;
    options->light_position = Vec3{v[0], v[1], v[2]};
    return 1;
}

static int ParseImportArguments(int argc, char **argv, std::string *model, std::string *output, ImportOptions *options)
{
    int scaled = 0;
    // An option that takes a value always consumes the next word, so "-o --fit" takes "--fit" as
    // the output name. The first plain word is the model, and a second one is a usage error. The
    // function returns 0 when ready, otherwise UsageError's status.
    for (int i = 0; i < argc; i++) {
        std::string a = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "-o" || a == "--scale" || a == "--fit" || a == "--up" || a == "--light") {
            if (!value) return UsageError((a + " needs a value").c_str());
            i++;
        }
        if (a == "-o") {
            *output = value;
        } else if (a == "--scale" || a == "--fit") {
            // `scaled` counts both options, so a repeated --scale fails too.
            if (scaled++) return UsageError("import takes one of --scale and --fit");
            if (!ReadPositive(value, a == "--scale" ? &options->scale : &options->fit))
                return UsageError((a + " takes a number above 0").c_str());
        } else if (a == "--up") {
            if (strcmp(value, "y") != 0 && strcmp(value, "z") != 0) return UsageError("--up takes y or z");
            options->up_z = value[0] == 'z';
        } else if (a == "--light") {
            if (!ReadLight(value, options)) return UsageError("--light takes X,Y,Z or none");
        } else if (model->empty() && !a.empty() && a[0] != '-') {
            *model = a;
        } else {
            return UsageError(import_usage);
        }
    }
    if (model->empty() || output->empty()) return UsageError(import_usage);
    return 0;
}

// A note's file as the user named it: the model as typed, a file of the model's
// folder with that folder's path in front.
static std::string NamedAs(const ImportNote &note, const std::string &model, const std::string &model_name)
{
    std::string file = note.file == model_name ? model : model.substr(0, model.size() - model_name.size()) + note.file;
    return note.line > 0 ? file + ":" + std::to_string(note.line) : file;
}

// Adding 0 turns a negative zero (a mirrored 0) into 0, which reads better.
static std::string Point(Vec3 p)
{
    char text[128];
    snprintf(text, sizeof text, "(%g, %g, %g)", (double)p.x + 0.0, (double)p.y + 0.0, (double)p.z + 0.0);
    return text;
}

static void PrintReport(const std::string &output, const ImportResult &r)
{
    printf("%s: %d meshes, %d faces", output.c_str(), r.meshes, r.faces);
    if (r.lights) printf(", lit from %s (%d light objects, one per lit mesh)", Point(r.light).c_str(), r.lights);
    printf("\n%s: size %g x %g x %g, from %s to %s\n", output.c_str(), (double)(r.high.x - r.low.x),
           (double)(r.high.y - r.low.y), (double)(r.high.z - r.low.z), Point(r.low).c_str(), Point(r.high).c_str());
    for (const ImportPicture &p : r.pictures) printf("%s: wrote %s.bmp beside it\n", output.c_str(), p.name.c_str());
}

int RunImport(int argc, char **argv)
{
    std::string model, output;
    ImportOptions options;
    if (int status = ParseImportArguments(argc, argv, &model, &output, &options)) return status;
    // The output path is made absolute before the model's folder is entered, so -o still means
    // what was typed. "/m/out/room.p3d" gives folder "/m/out" and base "room"; a file right under
    // the root gives folder "/", and a name like ".p3d" keeps its dot.
    std::string absolute = AbsolutePath(output);
    size_t slash = absolute.rfind('/');
    options.scene_folder = slash == 0 ? "/" : absolute.substr(0, slash);
    std::string file = absolute.substr(slash + 1);
    size_t dot = file.rfind('.');
    options.scene_base = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);

    std::string model_name = EnterDirectoryOf(model);
    ImportResult result;
    ImportNote fault;
    int ok = ImportModel(model_name, options, &result, &fault);
    // The tool leaves the model's folder before reporting or writing. The pictures and the scene
    // are then written by absolute paths, and notes are renamed through NamedAs.
    LeaveDirectory();
    if (!ok) return Fail(NamedAs(fault, model, model_name), fault.text);
    for (const ImportNote &warning : result.warnings) Warn(NamedAs(warning, model, model_name), warning.text);

    int status = 0;
    // Pictures are written before the scene. The first failure stops the loop, and the scene is
    // then not saved.
    for (const ImportPicture &p : result.pictures) {
        std::string path = options.scene_folder + "/" + p.name + ".bmp";
        char why[FILE_REFUSAL_LENGTH];
        if (!SaveBMP(path.c_str(), p.pixels.data(), p.width, p.height, 24, why, sizeof why)) {
            status = Fail(path, why);
            break;
        }
    }
    if (!status && !SaveScene(absolute.c_str(), &result.scene)) status = EXIT_FAILED;
    // The scene is freed whatever happened to the writing, and the report is printed only when
    // everything was written.
    FreeScene(&result.scene);
    if (!status) PrintReport(output, result);
    return status;
}
