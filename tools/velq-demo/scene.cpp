#include "scene.h"

#include <cstdio>
#include <cstring>

#include "engine3d/engine.h"
#include "engine3d/keyframe.h"
#include "engine3d/scene.h"
#include "engine3d/writer.h"

const char *const kSceneFiles[3] = {"handp.p3d", "handp.pkf", "lens.bmp"};

// The standard texture is 512 x 256 once it holds the last screen: every face of
// a box shows the whole screen.
static const float kRows = 255.0f, kColumns = 511.0f;

// A box with half sides (sx, sy, sz) whose centre is `lift` above its origin, so
// that it turns about its foot. Faces turn counter-clockwise as a viewer outside
// sees them (VELQ's front faces).
static int AddBox(Scene *scene, float sx, float sy, float sz, float lift)
{
    Mesh *mesh = AddMesh(scene, 8, 12);
    if (!mesh) return 0;
    for (int i = 0; i < 8; i++)
        mesh->model[i] = Vec3{i & 1 ? sx : -sx, (i & 2 ? sy : -sy) + lift, i & 4 ? sz : -sz};
    static const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    static const float row[4] = {kRows, kRows, 0, 0}, column[4] = {0, kColumns, kColumns, 0};
    for (int q = 0; q < 6; q++) {
        static const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int h = 0; h < 2; h++) {
            Face *face = &mesh->faces[2 * q + h];
            for (int k = 0; k < 3; k++) {
                int corner = halves[h][k];
                face->vertex[k] = quads[q][corner];
                face->first[k] = row[corner];
                face->second[k] = column[corner];
            }
            face->flags = 1;
        }
    }
    return 1;
}

// Keys of one object: position, angles, time since the previous key.
struct Key {
    float x, y, z, ax, ay, az, duration;
};

static int SetKeys(SceneObject *object, const Key *keys, int count)
{
    if (!SetObjectKeys(object, count)) return 0;
    for (int k = 0; k < count; k++) {
        const float values[TRACK_CHANNELS] = {keys[k].x,  keys[k].y,  keys[k].z,       keys[k].ax,
                                              keys[k].ay, keys[k].az, keys[k].duration};
        for (int c = 0; c < TRACK_CHANNELS; c++) object->track.channel[c][k] = values[c];
    }
    return 1;
}

// The palm turns slowly in front of the camera; the fingers on its far edge bend
// in and out of a fist, one after another.
static int BuildHand(Scene *scene)
{
    if (!BeginScene(scene) || !AddBox(scene, 5.0f, 1.0f, 6.0f, 0.0f)) return 0;
    static const Key palm[3] = {{0, -3, 24, 0.3f, -0.5f, 0, 0}, {0, -2, 24, 0.5f, 0.4f, 0, 150}, {0, -3, 24, 0.3f, -0.2f, 0, 150}};
    if (!SetKeys(&scene->objects[0], palm, 3)) return 0;
    for (int f = 0; f < 4; f++) {
        if (!AddBox(scene, 0.9f, 0.9f, 3.0f, 0.0f)) return 0;
        SceneObject *finger = &scene->objects[1 + f];
        SetObjectParent(finger, 0);
        float x = -3.6f + 2.4f * (float)f, delay = 10.0f * (float)f;
        const Key bend[4] = {{x, 0, 8, 0, 0, 0, 0}, {x, 0, 8, 0, 0, 0, 40 + delay},
                             {x, 0, 8, 1.2f, 0, 0, 60}, {x, 0, 8, 0.1f, 0, 0, 80}};
        if (!SetKeys(finger, bend, 4)) return 0;
    }
    return 1;
}

// The camera looks down on the hand from above its wrist and swings from its left
// to its right.
static void BuildPath(CameraPath *path)
{
    memset(path, 0, sizeof *path);
    static const float position[3][4] = {{-10, 14, 4, 0}, {0, 16, 8, 150}, {10, 12, 4, 150}};
    for (int k = 0; k < 3; k++) {
        for (int c = PATH_X; c <= PATH_Z; c++) path->position.value[c][k] = position[k][c];
        path->position.duration[k] = position[k][3];
    }
    path->position.count = 3;
    path->target.value[PATH_Z][0] = 24.0f;
    path->target.value[PATH_Y][0] = -2.0f;
    path->target.count = 1;
}

int WriteExitScene(const std::string &folder)
{
    Scene scene;
    static CameraPath path;
    int ok = BuildHand(&scene);
    if (!ok) fprintf(stderr, "velq-demo: out of memory for the exit scene\n");
    ok = ok && SaveScene((folder + "/" + kSceneFiles[0]).c_str(), &scene);
    FreeScene(&scene);
    BuildPath(&path);
    return ok && SaveCameraPath((folder + "/" + kSceneFiles[1]).c_str(), &path) &&
           SaveLensSprite((folder + "/" + kSceneFiles[2]).c_str());
}

int CheckExitScene(std::string *problem)
{
    if (!InitEngine(640, 480)) {
        *problem = "the engine does not start, code " + std::to_string(engine_error);
        return 0;
    }
    Scene scene;
    static CameraPath path;
    int ok = 1;
    if (!LoadScene(&scene, kSceneFiles[0])) *problem = std::string(kSceneFiles[0]) + " does not load", ok = 0;
    if (ok && !LoadCameraPath(&path, kSceneFiles[1])) *problem = std::string(kSceneFiles[1]) + " does not load", ok = 0;
    FreeScene(&scene);
    ShutdownEngine();
    return ok;
}
