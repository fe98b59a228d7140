// The P3D loader: both versions, the link-word and track rules, the limits, every
// refused fault with its line (and an empty scene after it), the resolution of
// face names to texture slots, and a scene round-tripped through the writer.
#include <algorithm>
#include <bit>
#include <cstring>

#include "engine3d/engine.h"
#include "engine_fixtures.h"

namespace {

const float kTriangle[3][3] = {{0, 0, 10}, {1, 0, 10}, {0, 1, 10}};

// A first-version file: `objects` meshes of one triangle each, face names given.
Bytes FirstVersionFile(const std::vector<std::vector<std::string>> &objects, int version = P3D_VERSION_1)
{
    Bytes b(P3D_HEADER_SIZE, 0);
    memcpy(b.data(), "KV3D", 4);
    PutLE32(b, 4, (uint32_t)version);
    PutLE32(b, 8, (uint32_t)objects.size());
    auto word = [&b](uint32_t v) {
        b.resize(b.size() + 4);
        PutLE32(b, b.size() - 4, v);
    };
    for (const std::vector<std::string> &faces : objects) {
        word(3);
        word((uint32_t)faces.size());
        for (const auto &corner : kTriangle)
            for (float v : corner) word(std::bit_cast<uint32_t>(v));
        for (const std::string &name : faces) {
            for (uint32_t v : {0u, 1u, 2u}) word(v);
            for (int i = 0; i < 6; i++) word(std::bit_cast<uint32_t>(1.5f));
            Bytes field(10, 0);
            memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 10));
            b.insert(b.end(), field.begin(), field.end());
        }
    }
    return b;
}

// One mesh of one triangle, no track.
Bytes TriangleScene(const char *texture = "", uint32_t flags = 1, const char *map = "")
{
    Scene scene;
    BeginScene(&scene);
    Mesh *mesh = AddTriangle(&scene, kTriangle, texture, flags);
    snprintf(mesh->faces[0].map, FACE_NAME_SIZE, "%s", map);
    return EncodeAndFree(&scene);
}

// Offsets in TriangleScene's bytes.
enum { OBJECT_AT = P3D_HEADER_SIZE, MESH_AT = OBJECT_AT + 36, FACES_AT = MESH_AT + 8 + 36 };

struct SceneTest : EngineDir {
    Scene scene = {};
    void (*old_sink)(const char *) = engine_state.load_diagnostic_sink;
    void TearDown() override
    {
        FreeScene(&scene);
        EngineDir::TearDown();
    }
    // Loading must fail with exactly `line` and leave the scene empty.
    void ExpectRefused(const Bytes &bytes, const std::string &line)
    {
        LoadResult r = LoadSceneBytes(&scene, bytes);
        EXPECT_EQ(r.ok, 0);
        EXPECT_EQ(r.printed, line);
        EXPECT_EQ(std::string(LastLoadProblem()) + "\n", line);
        EXPECT_EQ(scene.header.object_count, 0);
        EXPECT_EQ(scene.objects, nullptr);
    }
};

TEST_F(SceneTest, FirstVersionMeshesShareTheFirstFacesTextureWithItsPrefixFlags)
{
    WriteSolidBmp("hand.bmp", 8, 8, 24, 0x112233);
    struct Case {
        std::string first;
        uint32_t flags;
    } cases[] = {{"hand", 1}, {"\x94hand", FaceEnvMap}, {"\x81hand", FaceBump}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(LoadSceneBytes(&scene, FirstVersionFile({{c.first, "other"}})).ok, 1);
        const Mesh *mesh = scene.objects[0].mesh;
        ASSERT_EQ(scene.objects[0].type, MODEL);
        EXPECT_EQ(scene.objects[0].track.link, (uint32_t)NO_PARENT_LINK);
        EXPECT_EQ(scene.header.marker, (uint32_t)P3D_MARKER);
        int slot = mesh->faces[0].texture_slot;
        EXPECT_STREQ(engine_state.texture_table.slots[slot].name, "hand");
        EXPECT_EQ(engine_state.texture_table.slots[slot].refs, 2);
        for (int f = 0; f < 2; f++) {
            EXPECT_EQ(mesh->faces[f].flags, c.flags);
            EXPECT_EQ(mesh->faces[f].texture_slot, slot);
            EXPECT_EQ(mesh->faces[f].map_slot, 0);
        }
        // Stripped names are copied to every face; a plain name stays each face's own.
        EXPECT_STREQ(mesh->faces[1].texture, c.flags == 1 ? "other" : "hand");
        EXPECT_EQ(mesh->faces[1].first[2], 1.5f);
        FreeScene(&scene);
    }
}

TEST_F(SceneTest, OnlyTheTwoVersionsAreRead)
{
    ExpectRefused(FirstVersionFile({{"a"}}, 0x1FF), "- p3d-version not supported!\n");
    ExpectRefused(FirstVersionFile({{"a"}}, 0x201), "- p3d-version not supported!\n");
    Bytes not_p3d = TriangleScene();
    not_p3d[0] = 'X';
    ExpectRefused(not_p3d, "- no P3D-File!\n");
    ExpectRefused(Bytes(3, 'K'), "- no P3D-File!\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadScene(&scene, "absent.p3d"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "- file not found!\n");
}

// A tool takes the lines for itself: nothing is printed, the last one is kept,
// and a clean load forgets it.
TEST_F(SceneTest, TheDiagnosticSinkCanBeReplaced)
{
    static std::string taken;
    engine_state.load_diagnostic_sink = [](const char *line) { taken += line; };
    Bytes cut = TriangleScene();
    cut.resize(cut.size() - 10);
    LoadResult r = LoadSceneBytes(&scene, cut);
    engine_state.load_diagnostic_sink = nullptr;
    LoadResult quiet = LoadSceneBytes(&scene, Bytes(2, 'x'));
    engine_state.load_diagnostic_sink = old_sink;
    EXPECT_EQ(r.printed, "");
    EXPECT_EQ(taken, "- file too short!\n");
    EXPECT_EQ(quiet.printed, "");
    EXPECT_STREQ(LastLoadProblem(), "- no P3D-File!");
    ASSERT_EQ(LoadSceneBytes(&scene, TriangleScene()).ok, 1);
    EXPECT_STREQ(LastLoadProblem(), "");
}

// The link word: with 0x4242 in its high half the object has its keys and the low
// half names its parent; otherwise neither, whatever the key count says.
TEST_F(SceneTest, TheLinkWordDecidesTrackAndParent)
{
    Scene built;
    BeginScene(&built);
    for (int i = 0; i < 4; i++) {
        AddTriangle(&built, kTriangle, "", 1);
        if (i == 1 || i == 2) SetObjectKeys(&built.objects[i], 2);
    }
    Bytes bytes = EncodeAndFree(&built);
    // Objects of 36 header bytes, 2 x 7 x 4 bytes of keys (objects 1 and 2) and a mesh of 114.
    const size_t at[4] = {OBJECT_AT, OBJECT_AT + 150, OBJECT_AT + 356, OBJECT_AT + 562};
    PutLE32(bytes, at[0] + 4, 5);  // keys claimed without the tag: none are read
    PutLE32(bytes, at[0] + 8, 0x12345678);
    PutLE32(bytes, at[1] + 8, 0x42420003);
    PutLE32(bytes, at[2] + 8, NO_PARENT_LINK);
    PutLE32(bytes, at[3] + 4, (uint32_t)-5);  // a negative count with the tag: no keys
    ASSERT_EQ(LoadSceneBytes(&scene, bytes).printed, "");
    ASSERT_EQ(scene.header.object_count, 4);
    EXPECT_EQ(scene.objects[0].track.key_count, 0);
    EXPECT_EQ(scene.objects[0].track.link, (uint32_t)NO_PARENT_LINK);
    EXPECT_EQ(scene.objects[0].track.channel[0], nullptr);
    EXPECT_EQ(scene.objects[1].track.key_count, 2);
    EXPECT_EQ(ParentObject(&scene, 1), 3);
    EXPECT_EQ(scene.objects[2].track.key_count, 2);
    EXPECT_EQ(ParentObject(&scene, 2), -1);
    EXPECT_EQ(scene.objects[3].track.key_count, 0);
}

TEST_F(SceneTest, AMeshHoldsAtMost30000Vertices)
{
    for (int vertices : {30000, 30001}) {
        Bytes bytes = TriangleScene();
        PutLE32(bytes, MESH_AT, (uint32_t)vertices);
        // Room for the vertices the count claims, before the face.
        bytes.insert(bytes.begin() + MESH_AT + 8 + 36, (size_t)(vertices - 3) * 12, 0);
        if (vertices == 30000) {
            ASSERT_EQ(LoadSceneBytes(&scene, bytes).ok, 1);
            EXPECT_EQ(scene.objects[0].mesh->vertex_count, 30000);
            FreeScene(&scene);
        } else {
            ExpectRefused(bytes, "- too many vertexes! (over 30000)\n");
        }
    }
    Bytes first = FirstVersionFile({{"a"}});
    PutLE32(first, P3D_HEADER_SIZE, 30001);
    ExpectRefused(first, "- too many vertexes! (over 30000)\n");
}

TEST_F(SceneTest, LightsAndBlobsAreNotLoadable)
{
    for (uint32_t type : {1u, 8u, 9u, 0xFFFFFFFFu}) {
        Bytes bytes = TriangleScene();
        PutLE32(bytes, OBJECT_AT, type);
        ExpectRefused(bytes, "- unknown object!\n");
    }
}

// Every number the loader would otherwise trust: one line, an empty scene, and
// (under the sanitizers) nothing read past the file nor leaked.
TEST_F(SceneTest, DamagedFilesAreRefusedWithOneLine)
{
    struct Patch {
        const char *what;
        size_t at;
        uint32_t value;
        const char *line;
    } patches[] = {
        {"negative object count", 8, 0xFFFFFFFF, "- bad object count!\n"},
        {"101 objects", 8, 101, "- too many objects! (over 100)\n"},
        {"object count past the file", 8, 2, "- file too short!\n"},
        {"negative vertex count", MESH_AT, 0xFFFFFFFF, "- bad vertex count!\n"},
        {"negative face count", MESH_AT + 4, 0x80000000, "- bad face count!\n"},
        {"vertices past the file", MESH_AT, 300, "- file too short!\n"},
        {"faces past the file", MESH_AT + 4, 0x7FFFFFFF, "- file too short!\n"},
        {"no face", MESH_AT + 4, 0, "- model without faces!\n"},
        {"corner past the mesh", FACES_AT + 8, 3, "- bad vertex index!\n"},
        {"negative corner", FACES_AT, 0xFFFFFFFF, "- bad vertex index!\n"},
        {"keys past the file", OBJECT_AT + 4, 1000, "- file too short!\n"},
        {"parent outside the table", OBJECT_AT + 8, 0x42420001, "- bad parent!\n"},
        {"its own parent", OBJECT_AT + 8, 0x42420000, "- parent loop!\n"},
    };
    for (const Patch &p : patches) {
        SCOPED_TRACE(p.what);
        Bytes bytes = TriangleScene();
        PutLE32(bytes, p.at, p.value);
        ExpectRefused(bytes, p.line);
    }
    Bytes cut = TriangleScene();
    cut.pop_back();
    ExpectRefused(cut, "- file too short!\n");
}

TEST_F(SceneTest, ParentLinksMayNotFormACycle)
{
    Scene built;
    BeginScene(&built);
    for (int i = 0; i < 3; i++) AddTriangle(&built, kTriangle, "", 1);
    SetObjectParent(&built.objects[0], 2);
    SetObjectParent(&built.objects[1], 0);
    SetObjectParent(&built.objects[2], 1);
    ExpectRefused(EncodeAndFree(&built), "- parent loop!\n");
}

// A scene with one mesh (object 0) and whatever `add` appends.
Bytes SceneWith(const std::function<void(Scene *)> &add)
{
    Scene built;
    BeginScene(&built);
    AddTriangle(&built, kTriangle, "", 1);
    add(&built);
    return EncodeAndFree(&built);
}

TEST_F(SceneTest, LightsLinksAndBumpsMustNameObjectsTheyCanUse)
{
    auto shadow = [](Scene *s, int model) { AddSceneObject(s, SHADOW)->light->model = model; };
    auto link = [](Scene *s, int model, int source) {
        LightLinkData *l = AddSceneObject(s, SHADOW_LINK)->link;
        l->model = model;
        l->source = source;
    };
    struct Case {
        const char *what;
        std::function<void(Scene *)> add;
        const char *line;
    } cases[] = {
        {"shadow of nothing", [&](Scene *s) { shadow(s, 7); }, "- shadow names no model!\n"},
        {"shadow of a sun", [&](Scene *s) { AddSceneObject(s, SUN), shadow(s, 1); }, "- shadow names no model!\n"},
        {"double light of a sun", [&](Scene *s) { AddSceneObject(s, SUN), shadow(s, 1), shadow(s, 2); },
         "- shadow names no model!\n"},
        {"shadow of itself", [&](Scene *s) { shadow(s, 1); }, "- shadow names no model!\n"},
        {"link from a mesh", [&](Scene *s) { link(s, 0, 0); }, "- bad shadow link!\n"},
        {"link to a light", [&](Scene *s) { shadow(s, 0), link(s, 1, 1); }, "- bad shadow link!\n"},
        {"link to nothing", [&](Scene *s) { shadow(s, 0), link(s, -1, 1); }, "- bad shadow link!\n"},
        {"bump of a later mesh",
         [&](Scene *s) { AddSceneObject(s, BUMP)->bump->model = 2, AddTriangle(s, kTriangle, "", 1); },
         "- bump names no earlier model!\n"},
        {"bump of a light", [&](Scene *s) { shadow(s, 0), AddSceneObject(s, BUMP)->bump->model = 1; },
         "- bump names no earlier model!\n"},
        {"bump without an 8-bit map", [&](Scene *s) { AddSceneObject(s, BUMP)->bump->model = 0; },
         "- bump map is no 8-bit map of its texture's size!\n"},
        {"negative particle count", [&](Scene *s) { AddSceneObject(s, PARTICLE)->emitter->count = -1; },
         "- bad particle count!\n"},
        {"too many particles", [&](Scene *s) { AddSceneObject(s, PARTICLE)->emitter->count = 30001; },
         "- too many particles! (over 30000)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(SceneWith(c.add), c.line);
    }
}

const char *const kGray8AsPixels = "- map not usable! [gray8] (gray8.bmp is an 8-bit picture, read as palette "
                                   "indices; this use needs 24- or 32-bit pixels)\n";

// What each face reads is checked once, here: 32-bit pixels of at least 2 x 2 for
// every face texture, and for a face drawn with a second map the format its flags
// select. The refusal names the file and says why.
TEST_F(SceneTest, TexturesMustServeWhatTheirFacesRead)
{
    WriteSolidBmp("gray8.bmp", 128, 128, 8, 7);
    WriteSolidBmp("small8.bmp", 64, 64, 8, 7);
    WriteSolidBmp("dot.bmp", 1, 4, 24, 0xFFFFFF);
    WriteSolidBmp("wood.bmp", 16, 16, 24, 0x806040);
    struct Case {
        const char *texture, *map;
        uint32_t flags;
        int lit;
        const char *line;
    } cases[] = {
        {"wood", "gray8", FaceTwoMap, 0, ""},                // 8-bit map, MapAdd8
        {"wood", "gray8", FaceTwoMap | FaceMapSub8, 0, ""},  // MapSub8
        {"wood", "wood", FaceTwoMap | FaceMapAdd32, 0, ""},  // 32-bit map, MapAdd32
        {"wood", "gray8", 1, 0, ""},                         // map never read
        {"dot", "", 1, 0, "- texture not usable! [dot] (dot.bmp is 1 x 4 pixels; a texture needs at least 2 x 2)\n"},
        {"wood", "small8", FaceTwoMap, 0,  // under 128 x 128 bytes
         "- map not usable! [small8] (small8.bmp holds 64 x 64 texels; an 8-bit map needs at least 128 x 128)\n"},
        {"wood", "gray8", FaceTwoMap | FaceMapSub32, 0, kGray8AsPixels},
        {"wood", "gray8", FaceMapAdd32, 1, kGray8AsPixels},  // a light reads it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.texture) + "/" + c.map);
        Bytes bytes = SceneWith([&](Scene *s) {
            snprintf(s->objects[0].mesh->faces[0].texture, FACE_NAME_SIZE, "%s", c.texture);
            snprintf(s->objects[0].mesh->faces[0].map, FACE_NAME_SIZE, "%s", c.map);
            s->objects[0].mesh->faces[0].flags = c.flags;
            if (c.lit) AddSceneObject(s, SHADOW)->light->model = 0;
        });
        if (c.line[0] == 0) {
            EXPECT_EQ(LoadSceneBytes(&scene, bytes).ok, 1);
            FreeScene(&scene);
        } else {
            ExpectRefused(bytes, c.line);
        }
    }
}

// A map read as 8-bit texels is no picture: a face that names it as its texture
// finds the map's slot and is refused.
TEST_F(SceneTest, AnEightBitMapCannotServeAsAFaceTexture)
{
    WriteSolidBmp("gray8.bmp", 128, 128, 8, 7);
    Bytes bytes = SceneWith([](Scene *s) {
        snprintf(s->objects[0].mesh->faces[0].map, FACE_NAME_SIZE, "gray8");
        AddTriangle(s, kTriangle, "gray8", 1);
    });
    ExpectRefused(bytes, "- texture not usable! [gray8] (gray8.bmp is an 8-bit picture, read as palette indices; "
                         "this use needs 24- or 32-bit pixels)\n");
}

// A standard texture that cannot serve is named as such, for a face without a
// texture name and for one whose file is missing (the standard texture stands in).
TEST_F(SceneTest, AnUnusableStandardTextureIsNamed)
{
    testing::internal::CaptureStdout();
    ShutdownEngine();
    testing::internal::GetCapturedStdout();
    WriteSolidBmp("standard.bmp", 1, 1, 24, 0xFFFFFF);
    ASSERT_EQ(InitEngine(640, 480), 1);
    const char *why = "the standard texture standard.bmp is 1 x 1 pixels; a texture needs at least 2 x 2)\n";
    ExpectRefused(TriangleScene(""), std::string("- texture not usable! [] (") + why);
    ExpectRefused(TriangleScene("gone"),
                  std::string("- texture not usable! [gone] (no file of that name could be used, and ") + why);
}

TEST_F(SceneTest, FaceNamesLoadTheirPicturesOnceAndMissingOnesFallBackToTheStandardTexture)
{
    WriteSolidBmp("wood.bmp", 16, 16, 24, 0x806040);
    WriteSolidBmp(".bmp", 16, 16, 24, 0x123456);  // an empty name is no file name
    Bytes bytes = SceneWith([](Scene *s) {
        AddTriangle(s, kTriangle, "wood", 1);
        AddTriangle(s, kTriangle, "wood", 1);
        AddTriangle(s, kTriangle, "absent", 1);
    });
    int slots_before = engine_state.texture_table.count;
    ASSERT_EQ(LoadSceneBytes(&scene, bytes).ok, 1);
    EXPECT_EQ(engine_state.texture_table.count, slots_before + 1);  // wood only
    int wood = scene.objects[1].mesh->faces[0].texture_slot;
    EXPECT_GT(wood, 0);
    EXPECT_EQ(scene.objects[2].mesh->faces[0].texture_slot, wood);
    EXPECT_EQ(engine_state.texture_table.slots[wood].refs, 2);
    EXPECT_EQ(engine_state.texture_table.slots[wood].width, 16);
    EXPECT_EQ(scene.objects[3].mesh->faces[0].texture_slot, 0);
    EXPECT_EQ(scene.objects[0].mesh->faces[0].map_slot, 0);      // empty map name
    EXPECT_EQ(scene.objects[0].mesh->faces[0].texture_slot, 0);  // empty name: the standard texture
    FreeScene(&scene);
    EXPECT_STREQ(engine_state.texture_table.slots[wood].name, "$");  // freed at its second release
    EXPECT_EQ(engine_state.texture_table.slots[wood].pixels, nullptr);
}

// A face name that finds no picture is recorded once per object, with why: no
// file of that name, or a file the picture reader refuses. Empty names and the
// engine's own slots are never missing. A stopped load still lists what it met.
TEST_F(SceneTest, FaceNamesThatFindNoPictureAreRecordedPerObject)
{
    Bytes rle = MakeBmp(4, 4, 8, [](int, int) { return 1u; });
    rle[30] = 1;  // BI_RLE8
    WriteBytes("rle.bmp", rle);
    Bytes bytes = SceneWith([](Scene *s) {
        Mesh *a = AddTriangle(s, kTriangle, "absent", 1);
        snprintf(a->faces[0].map, FACE_NAME_SIZE, "nomap");
        AddTriangle(s, kTriangle, "absent", 1);
        AddTriangle(s, kTriangle, "absent", 1);
        AddTriangle(s, kTriangle, "rle", 1);
        AddTriangle(s, kTriangle, "$env$", 1);
        AddTriangle(s, kTriangle, "$3dbmp$", 1);
    });
    ASSERT_EQ(LoadSceneBytes(&scene, bytes).ok, 1);
    std::vector<std::string> records;
    for (int i = 0; i < engine_state.scene_missing_count; i++) {
        const MissingTexture &m = engine_state.scene_missing[i];
        records.push_back(std::to_string(m.object) + (m.is_map ? " map " : " texture ") + m.name + ": " + m.reason);
    }
    std::vector<std::string> expected = {
        "1 texture absent: no picture file has this name",
        "1 map nomap: no picture file has this name",
        "2 texture absent: no picture file has this name",
        "3 texture absent: no picture file has this name",
        "4 texture rle: 'rle.bmp' is an RLE-compressed BMP, which VELQ does not read (save it uncompressed)",
    };
    EXPECT_EQ(records, expected);
    EXPECT_EQ(scene.objects[5].mesh->faces[0].texture_slot, engine_state.env_slot);

    // The next load starts a fresh list and looks the names up again: a picture
    // made since is found.
    FreeScene(&scene);
    WriteSolidBmp("absent.bmp", 8, 8, 24, 0x102030);
    ASSERT_EQ(LoadSceneBytes(&scene, bytes).ok, 1);
    EXPECT_GT(scene.objects[1].mesh->faces[0].texture_slot, 0);
    EXPECT_EQ(engine_state.scene_missing_count, 2);  // nomap and rle
}

// Beyond the records kept, the count says more were found.
TEST_F(SceneTest, MissingNamesBeyondTheRecordsKeptAreCounted)
{
    Bytes bytes = SceneWith([](Scene *s) {
        Mesh *mesh = AddMesh(s, 3, SCENE_MISSING_RECORDS + 5);
        for (int k = 0; k < 3; k++) mesh->model[k] = Vec3{kTriangle[k][0], kTriangle[k][1], kTriangle[k][2]};
        for (int f = 0; f < mesh->face_count; f++) SetFace(mesh, f, 0, 1, 2, ("n" + std::to_string(f)).c_str(), "", 1);
    });
    ASSERT_EQ(LoadSceneBytes(&scene, bytes).ok, 1);
    EXPECT_EQ(engine_state.scene_missing_count, SCENE_MISSING_RECORDS + 1);
    EXPECT_STREQ(engine_state.scene_missing[SCENE_MISSING_RECORDS - 1].name, "n63");
}

// The stop check (the viewer's: the process is asked to end) is asked before
// every object and face; a stop refuses the load at once and leaves the scene
// empty, its references released.
TEST_F(SceneTest, ALoadStopsAtOnceWhenTheStopCheckSaysSo)
{
    WriteSolidBmp("wood.bmp", 8, 8, 24, 0x806040);
    Bytes bytes = SceneWith([](Scene *s) {
        for (int i = 0; i < 3; i++) {
            Mesh *mesh = AddMesh(s, 3, 50);
            for (int k = 0; k < 3; k++) mesh->model[k] = Vec3{kTriangle[k][0], kTriangle[k][1], kTriangle[k][2]};
            for (int f = 0; f < 50; f++) SetFace(mesh, f, 0, 1, 2, "wood", "", 1);
        }
    });
    static int calls, stop_after;
    SetSceneStopCheck([]() -> int { return ++calls > stop_after ? 1 : 0; });
    for (int limit : {0, 1, 60, 120}) {
        calls = 0;
        stop_after = limit;
        int slots_before = engine_state.texture_table.count;
        ExpectRefused(bytes, "- load stopped!\n");
        EXPECT_EQ(calls, limit + 1) << limit;  // not asked again after it said stop
        for (int i = slots_before; i < engine_state.texture_table.count; i++)
            EXPECT_EQ(engine_state.texture_table.slots[i].pixels, nullptr) << limit;  // every reference released
    }
    calls = 0;
    stop_after = 1 << 30;
    ASSERT_EQ(LoadSceneBytes(&scene, bytes).ok, 1);
    EXPECT_GT(calls, 150);  // three meshes of 50 faces, and the objects
    SetSceneStopCheck(nullptr);
}

// Every type record and track written by the writer loads back to the same
// numbers, and encodes to the same bytes again.
TEST_F(SceneTest, AFullSceneRoundTripsThroughTheWriter)
{
    WriteSolidBmp("skin.bmp", 32, 32, 24, 0x905030);
    WriteSolidBmp("height.bmp", 32, 32, 8, 90);
    Scene built;
    BeginScene(&built);
    Mesh *hand = AddTriangle(&built, kTriangle, "skin", 1);
    hand->faces[0].first[1] = 31.0f;
    hand->faces[0].second[2] = -2.5f;
    SetObjectKeys(&built.objects[0], 3);
    for (int c = 0; c < TRACK_CHANNELS; c++)
        for (int k = 0; k < 3; k++) built.objects[0].track.channel[c][k] = (float)(c * 10 + k);
    SceneObject *sun = AddSceneObject(&built, SUN);
    sun->flare->position = Vec3{1, 2, 3};
    sun->flare->kind = 0xFFFF;
    sun->flare->size = 7;
    SetObjectParent(sun, 0);
    EmitterData *emitter = AddSceneObject(&built, PARTICLE)->emitter;
    emitter->kind = 1;
    emitter->count = 40;
    emitter->direction = Vec3{0, 1, 0};
    LightMapData *light = AddSceneObject(&built, SHADOW)->light;
    light->mode = 3;
    light->factor = 0.5f;
    light->model = 0;
    light->reserved1[5] = 0xAB;
    AddSceneObject(&built, SHADOW_LINK)->link[0] = LightLinkData{{0, 0, 0}, 0, 3};
    DepthShadowData *depth = AddSceneObject(&built, ZSHADOW)->depth_shadow;
    depth->yaw = 1.25f;
    depth->scale = 2.0f;
    Mesh *bumped = AddTriangle(&built, kTriangle, "skin", FaceBump);
    snprintf(bumped->faces[0].map, FACE_NAME_SIZE, "height");
    AddSceneObject(&built, BUMP)->bump->model = 6;
    Bytes bytes = EncodeAndFree(&built);

    ASSERT_EQ(LoadSceneBytes(&scene, bytes).printed, "");
    ASSERT_EQ(scene.header.object_count, 8);
    const int types[8] = {MODEL, SUN, PARTICLE, SHADOW, SHADOW_LINK, ZSHADOW, MODEL, BUMP};
    for (int i = 0; i < 8; i++) EXPECT_EQ(scene.objects[i].type, types[i]) << i;
    EXPECT_EQ(scene.objects[0].track.channel[KEY_DURATION][2], 62.0f);
    EXPECT_EQ(scene.objects[0].mesh->faces[0].first[1], 31.0f);
    EXPECT_EQ(scene.objects[0].mesh->faces[0].second[2], -2.5f);
    EXPECT_EQ(ParentObject(&scene, 1), 0);
    EXPECT_EQ(scene.objects[1].flare->kind, 0xFFFF);
    EXPECT_EQ(scene.objects[2].emitter->count, 40);
    EXPECT_NE(scene.objects[2].emitter->particles, nullptr);
    EXPECT_EQ(scene.objects[3].light->factor, 0.5f);
    EXPECT_EQ(scene.objects[4].link->source, 3);
    EXPECT_EQ(scene.objects[5].depth_shadow->yaw, 1.25f);
    EXPECT_EQ(scene.objects[7].bump->width, 32);
    int map = scene.objects[6].mesh->faces[0].map_slot;
    EXPECT_EQ(engine_state.texture_table.slots[map].texel_bytes, 1);

    size_t size = 0;
    uint8_t *again = EncodeScene(&scene, &size);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Bytes(again, again + size), bytes);
    MemFree(again);
}

}  // namespace
