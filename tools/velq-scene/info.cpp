// velq-scene info: what a scene and a camera path hold, as the engine loaded them.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "engine3d/engine.h"
#include "engine3d/keyframe.h"
#include "engine3d/scene.h"
#include "engine3d/texture.h"
#include "import/flag_names.h"
#include "raster/raster.h"
#include "scene_tool.h"

// Indexes the names by the type value itself, so the list follows the order of the type constants
// from 0 up to BLOB; a negative or larger value prints "?".
static const char *TypeName(int type)
{
    static const char *names[] = {"MODEL",       "LIGHT", "SUN",     "PARTICLE", "SHADOW",
                                  "SHADOW LINK", "BUMP",  "ZSHADOW", "BLOB"};
    return type >= 0 && type <= BLOB ? names[type] : "?";
}

static std::string SlotText(int slot)
{
    // A texel size of 1 byte reads as 8-bit and any other size as 32-bit; only slot 0 gets the
    // standard-texture note.
    const Texture &t = engine_state.texture_table.slots[slot];
    char text[96];
    snprintf(text, sizeof text, "slot %d, %d x %d, %s%s", slot, t.width, t.height,
             t.texel_bytes == 1 ? "8-bit" : "32-bit", slot == 0 ? " (standard texture)" : "");
    return text;
}

static std::string Position(Vec3 p)
{
    char text[96];
    snprintf(text, sizeof text, "(%g, %g, %g)", p.x, p.y, p.z);
    return text;
}

// Why the loader found no picture for a face name of object `object`, or null
// when it found one.
static const char *MissingReason(int object, const char *name, int is_map)
{
    // The count can run past the record array, which holds only SCENE_MISSING_RECORDS entries. A
    // miss beyond them is not found here and reads as a plain slot 0.
    int kept = engine_state.scene_missing_count < SCENE_MISSING_RECORDS ? engine_state.scene_missing_count
                                                                        : SCENE_MISSING_RECORDS;
    for (int i = 0; i < kept; i++) {
        const MissingTexture &m = engine_state.scene_missing[i];
        // Matching on object, kind and name keeps apart the same name missing for two objects, or
        // missing as both a texture and a map.
        if (m.object == object && m.is_map == is_map && strcmp(m.name, name) == 0) return m.reason;
    }
    return nullptr;
}

// The slot a face name resolved to; a name that found no picture says so (its
// faces show the standard texture, slot 0, in its place).
static std::string NameText(int object, const char *name, int slot, int is_map)
{
    // Only a non-empty name that resolved to slot 0 is looked up, so an empty name prints its slot
    // like any other.
    const char *reason = slot == 0 && name[0] ? MissingReason(object, name, is_map) : nullptr;
    if (!reason) return SlotText(slot);
    return std::string("file missing (") + reason + "), the standard texture in its place";
}

static void PrintMesh(int object, const Mesh *mesh)
{
    printf(", %d vertices, %d faces\n", mesh->vertex_count, mesh->face_count);
    std::map<std::string, int> textures, maps;
    std::map<uint32_t, int> flags;
    for (int f = 0; f < mesh->face_count; f++) {
        const Face &face = mesh->faces[f];
        // Each key is the name and its slot text joined by a newline, so faces are counted per
        // distinct pair; the print splits the key at the first newline.
        textures[std::string(face.texture) + "\n" + NameText(object, face.texture, face.texture_slot, 0)]++;
        // Faces without a map name are left out of the map table, while an empty texture name is
        // still counted and prints as "(none)".
        if (face.map[0]) maps[std::string(face.map) + "\n" + NameText(object, face.map, face.map_slot, 1)]++;
        flags[face.flags]++;
    }
    for (auto *table : {&textures, &maps}) {
        for (const auto &[key, count] : *table) {
            size_t cut = key.find('\n');
            std::string name = key.substr(0, cut);
            printf("    %s %s: %s, %d faces\n", table == &textures ? "texture" : "map",
                   name.empty() ? "(none)" : name.c_str(), key.c_str() + cut + 1, count);
        }
    }
    // Each distinct 32-bit flag word is counted once and printed in ascending order.
    for (const auto &[word, count] : flags)
        printf("    flags 0x%08X %s: %d faces\n", word, FlagWords(word).c_str(), count);
}

static void PrintObject(const Scene *scene, int i)
{
    const SceneObject &o = scene->objects[i];
    // A parent of -1 prints "none". The temporary from std::to_string lives until printf returns,
    // so its c_str stays valid.
    int parent = ParentObject(scene, i);
    printf("  %d %s, parent %s, %d keys", i, TypeName(o.type), parent < 0 ? "none" : std::to_string(parent).c_str(),
           o.track.key_count);
    // Each case ends the object's line itself; LIGHT, BLOB and any unlisted type fall through to
    // the bare newline below.
    switch (o.type) {
    case MODEL: PrintMesh(i, o.mesh); return;
    case SUN:
        printf(", at %s, kind %d, size %d\n", Position(o.flare->position).c_str(), o.flare->kind, o.flare->size);
        return;
    case PARTICLE:
        printf(", kind %d, %d particles from %s toward %s\n", o.emitter->kind, o.emitter->count,
               Position(o.emitter->position).c_str(), Position(o.emitter->direction).c_str());
        return;
    case SHADOW:
        printf(", lights object %d, mode %d, factor %g, at %s\n", o.light->model, o.light->mode, o.light->factor,
               Position(o.light->position).c_str());
        return;
    case SHADOW_LINK: printf(", lights object %d as object %d does\n", o.link->model, o.link->source); return;
    case BUMP: printf(", lights object %d, map %d x %d\n", o.bump->model, o.bump->width, o.bump->height); return;
    case ZSHADOW: {
        const DepthShadowData *d = o.depth_shadow;
        printf(", at %s, pitch %g, yaw %g, roll %g, scale %g\n", Position(d->position).c_str(), d->pitch, d->yaw,
               d->roll, d->scale);
        return;
    }
    }
    printf("\n");
}

int RunInfo(int argc, char **argv)
{
    // argv starts after the command word, so argc counts only the scene and the optional path.
    if (argc < 1 || argc > 2) return UsageError("info takes a scene and, optionally, a camera path");
    std::string scene_path = argv[0];
    Scene scene;
    if (int status = StartSceneEngine(scene_path, &scene)) return status;
    printf("%s: P3D version 0x%X, %d objects\n", scene_path.c_str(), scene.header.version, scene.header.object_count);
    for (int i = 0; i < scene.header.object_count; i++) PrintObject(&scene, i);
    // Flushes the listing before the tracks are prepared and the engine stopped, so it comes out
    // ahead of anything those steps write.
    fflush(stdout);
    float scene_end = 0.0f;
    {
        // The rounding is in force only inside the braces, while PrepareTracks sums the objects'
        // key times into scene_end.
        RoundDownScope round_down;
        PrepareTracks(&scene, &scene_end);
    }
    StopSceneEngine(&scene);
    LeaveDirectory();
    if (argc < 2) return 0;

    std::string path_file = argv[1];
    static CameraPath path;
    // The loader opens the path by its bare name from inside its directory; the starting directory
    // is restored whether or not the load worked.
    std::string name = EnterDirectoryOf(path_file);
    int ok = LoadCameraPath(&path, name.c_str());
    LeaveDirectory();
    if (!ok) return Fail(path_file, "not a camera path VELQ can load");
    // Length is in tenths of a second, so 294 prints as 29.4 s.
    printf("%s: %d position keys, %d target keys, length %g (%.1f s)\n", path_file.c_str(), path.position.count,
           path.target.count, path.length, path.length / 10.0);
    fflush(stdout);
    // scene_end from the scene above lets the warnings compare the path's end with the scene's own
    // animation.
    for (const std::string &warning : PathWarnings(path, scene_end)) Warn(path_file, warning);
    return 0;
}
