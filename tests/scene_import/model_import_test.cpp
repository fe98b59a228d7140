// Importing a model as a scene: colours into the palette, pictures as textures,
// the standard texture where there is neither, meshes split by flags, two-sided
// faces, the light objects and their light map, placing (--scale, --fit, --up),
// warnings, and the refusals of files that are missing, outside the model's
// folder or not regular files, of faces that cannot be cut and of scenes too
// large for the engine's tables.
#include "model_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine3d/texture.h"
#include "engine3d/writer.h"
#include "files/diskfile.h"
#include "image/bmp_write.h"
#include "image/png.h"
#include "raster/raster.h"

namespace {

class ModelImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = std::filesystem::current_path();
        char pattern[] = "/tmp/velq-import-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        std::filesystem::create_directories(root / "model");
        std::filesystem::current_path(root / "model");
        options.scene_base = "scene";
    }
    void TearDown() override
    {
        FreeScene(&result.scene);
        std::filesystem::current_path(saved);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    static void Write(const std::string &path, const std::string &text)
    {
        std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static void Picture(const std::string &path, int width, int height, uint32_t colour)
    {
        std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::vector<uint32_t> pixels((size_t)width * height, colour);
        char why[FILE_REFUSAL_LENGTH];
        ASSERT_TRUE(SaveBMP(path.c_str(), pixels.data(), width, height, 24, why, sizeof why)) << why;
    }
    int Import(const std::string &obj, const std::string &mtl = "")
    {
        Write("model.obj", obj);
        if (!mtl.empty()) Write("model.mtl", mtl);
        FreeScene(&result.scene);
        fault = ImportNote();
        return ImportModel("model.obj", options, &result, &fault);
    }
    const Mesh *MeshOf(int i) const { return result.scene.objects[i].mesh; }
    std::string Warnings() const
    {
        std::string all;
        for (const ImportNote &w : result.warnings) all += w.file + ":" + std::to_string(w.line) + ": " + w.text + "\n";
        return all;
    }

    std::filesystem::path saved, root;
    ImportOptions options;
    ImportResult result;
    ImportNote fault;
};

const char square[] = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";

TEST_F(ModelImport, ColoursGoIntoOnePaletteAndPicturesAreTextures)
{
    Picture("wood.bmp", 16, 8, 0x00804020);
    options.light = LIGHT_NONE;
    ASSERT_EQ(Import(std::string("mtllib model.mtl\n") + square +
                         "usemtl red\nf 1 2 3\nusemtl green\nf 1 3 4\nusemtl red2\nf 2 3 4\n"
                         "usemtl wood\nf 1/1 2/2 3/3\nusemtl plain\nf 1/1 3/3 4/4\n",
                     "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 0.5 0\nnewmtl red2\nKd 1.5 -1 0\n"
                     "newmtl wood\nmap_Kd wood.bmp\nnewmtl plain\nNs 10\n"),
              1)
        << fault.text;
    ASSERT_EQ(result.meshes, 1);
    const Mesh *mesh = MeshOf(0);
    ASSERT_EQ(mesh->face_count, 5);
    // Red and green in the first two cells (a colour past 0..1 is held to it, so
    // red2 is red again); every corner at the middle of its cell.
    ASSERT_EQ(result.pictures.size(), 1u);
    const ImportPicture &palette = result.pictures[0];
    EXPECT_EQ(palette.name, "scene_kd");
    EXPECT_EQ(palette.width, 64);
    EXPECT_EQ(palette.height, 4);
    EXPECT_EQ(palette.pixels[0], 0x00FF0000u);
    EXPECT_EQ(palette.pixels[4], 0x00008000u);
    EXPECT_EQ(palette.pixels[8], 0u);
    const float cell_second[] = {2, 6, 2};
    for (int f = 0; f < 3; f++) {
        EXPECT_STREQ(mesh->faces[f].texture, "scene_kd") << f;
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(mesh->faces[f].first[k], 2.0f) << f;
            EXPECT_EQ(mesh->faces[f].second[k], cell_second[f]) << f;
        }
    }
    // The picture: row (1 - v) x height, column u x width.
    EXPECT_STREQ(mesh->faces[3].texture, "wood");
    EXPECT_EQ(mesh->faces[3].first[2], 0.0f);
    EXPECT_EQ(mesh->faces[3].second[2], 16.0f);
    EXPECT_EQ(mesh->faces[3].first[0], 8.0f);
    // No picture and no Kd: the standard texture, in its 512 x 256 texels.
    EXPECT_STREQ(mesh->faces[4].texture, "");
    EXPECT_EQ(mesh->faces[4].first[2], 0.0f);
    EXPECT_EQ(mesh->faces[4].second[2], 0.0f);
    EXPECT_EQ(mesh->faces[4].first[0], 256.0f);
    for (int f = 0; f < 5; f++) EXPECT_EQ(mesh->faces[f].flags, 1u);
}

// A PNG picture is a texture like a BMP, with the size it was drawn at. The engine
// takes a BMP or JPG of the texture's name beside the scene before it: the import
// says so.
TEST_F(ModelImport, APngPictureIsATextureUnlessABmpOfItsNameStandsBesideTheScene)
{
    const std::vector<uint32_t> pixels(8 * 4, 0x00336699);
    ASSERT_TRUE(SavePNG("tile.png", pixels.data(), 8, 4));
    options.light = LIGHT_NONE;
    options.fit = 40.0f;
    options.scene_folder = ".";
    const std::string obj = std::string("mtllib model.mtl\n") + square + "usemtl tile\nf 1/1 2/2 3/3\n",
                      mtl = "newmtl tile\nmap_Kd tile.png\n";
    ASSERT_EQ(Import(obj, mtl), 1) << fault.text;
    EXPECT_STREQ(MeshOf(0)->faces[0].texture, "tile");
    EXPECT_EQ(MeshOf(0)->faces[0].first[0], 4.0f);   // (1 - v) x height
    EXPECT_EQ(MeshOf(0)->faces[0].second[1], 8.0f);  // u x width
    EXPECT_EQ(Warnings(), "");
    for (const char *other : {"tile.bmp", "tile.BMP"}) {
        SCOPED_TRACE(other);
        Picture(other, 4, 4, 0);
        ASSERT_EQ(Import(obj, mtl), 1) << fault.text;
        EXPECT_NE(Warnings().find("tile.png:0: the engine shows "), std::string::npos) << Warnings();
        EXPECT_NE(Warnings().find(std::string(other) + " for the texture tile, not this picture"), std::string::npos)
            << Warnings();
        std::filesystem::remove(other);
    }
}

// The engine looks a texture up beside the scene: a picture in the model's folder
// alone is warned about, a copy of its bytes there is enough, and a different
// picture of its name there is named.
TEST_F(ModelImport, APictureAwayFromTheSceneIsWarnedAboutUntilACopyStandsBesideIt)
{
    Picture("wood.bmp", 4, 4, 0x00806040);
    options.light = LIGHT_NONE;
    options.fit = 40.0f;
    options.scene_folder = (root / "mag").string();
    std::filesystem::create_directories(root / "mag");
    const std::string obj = std::string("mtllib model.mtl\n") + square + "usemtl wood\nf 1/1 2/2 3/3\n",
                      mtl = "newmtl wood\nmap_Kd wood.bmp\n";
    const std::string beside = (root / "mag" / "wood.bmp").string();
    struct Case {
        const char *what;
        uint32_t copy_colour;  // 0: no copy beside the scene
        const char *expected;  // in the warnings, or "" for none
    } cases[] = {
        {"no copy", 0, "wood.bmp:0: the engine looks for the texture wood beside the scene, in "},
        {"the same bytes", 0x00806040, ""},
        {"another picture", 0x00FFFFFF, "mag/wood.bmp differs from it; copy the picture over it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(beside);
        if (c.copy_colour) Picture(beside, 4, 4, c.copy_colour);
        ASSERT_EQ(Import(obj, mtl), 1) << fault.text;
        if (c.expected[0])
            EXPECT_NE(Warnings().find(c.expected), std::string::npos) << Warnings();
        else
            EXPECT_EQ(Warnings(), "");
    }
}

TEST_F(ModelImport, EveryLitMeshHasItsLightAndLightMap)
{
    options.light = LIGHT_AT;
    options.light_position = Vec3{5, 6, -7};
    ASSERT_EQ(Import(std::string("mtllib model.mtl\n") + square +
                         "o a\nusemtl red\nf 1 2 3 4\no b\nusemtl chosen\nf 1 2 3\no c\nusemtl glow\nf 1 2 3\n",
                     "newmtl red\nKd 1 0 0\nnewmtl chosen\nvelq_flags lit affine\nnewmtl glow\nvelq_flags add\n"),
              1)
        << fault.text;
    // a: shaded by default; b: asks for it by name; c: sets flags without "lit".
    ASSERT_EQ(result.meshes, 3);
    ASSERT_EQ(result.scene.header.object_count, 5);
    EXPECT_EQ(result.lights, 2);
    EXPECT_EQ(MeshOf(0)->faces[0].flags, 1u | FaceLit | FaceMapSub32);
    EXPECT_EQ(MeshOf(1)->faces[0].flags, FaceLit | FaceAffine | FaceMapSub32);
    EXPECT_EQ(MeshOf(2)->faces[0].flags, FaceBlendAdd);
    EXPECT_STREQ(MeshOf(0)->faces[1].map, "scene_lm");
    EXPECT_STREQ(MeshOf(2)->faces[0].map, "");
    for (int i = 3; i < 5; i++) {
        const SceneObject &light = result.scene.objects[i];
        ASSERT_EQ(light.type, SHADOW);
        EXPECT_EQ(light.light->model, i - 3);
        EXPECT_EQ(light.light->mode, LIGHT_MODE_NORMALS);
        EXPECT_EQ(light.light->position.x, 5.0f);
        EXPECT_EQ(light.light->position.z, -7.0f);
    }
    // The light map: 128 x 128, rows alike, nothing taken at column 0 (the light
    // seen mirrored), more toward the last column.
    ASSERT_EQ(result.pictures.size(), 2u);
    const ImportPicture &map = result.pictures[1];
    EXPECT_EQ(map.name, "scene_lm");
    ASSERT_EQ(map.width, LIGHT_MAP_SIDE);
    EXPECT_EQ(map.pixels[0], 0u);
    EXPECT_EQ(map.pixels[127], 128u * 0x010101u);
    EXPECT_EQ(map.pixels[5 * 128 + 64], map.pixels[64]);
    EXPECT_GT(map.pixels[64] & 0xFF, map.pixels[32] & 0xFF);

    // Without the light: nothing lit, no light, no light map; a material that asks
    // for "lit" is refused then, as a lit mesh without its light shows nothing.
    options.light = LIGHT_NONE;
    ASSERT_EQ(Import(std::string("mtllib model.mtl\n") + square + "usemtl red\nf 1 2 3\n"), 1) << fault.text;
    EXPECT_EQ(result.scene.header.object_count, 1);
    EXPECT_EQ(MeshOf(0)->faces[0].flags, 1u);
    EXPECT_EQ(result.pictures.size(), 1u);
    EXPECT_EQ(Import(std::string("mtllib model.mtl\n") + square + "usemtl chosen\nf 1 2 3\n"), 0);
    EXPECT_EQ(fault.line, 10);
    EXPECT_NE(fault.text.find("--light none"), std::string::npos) << fault.text;
}

TEST_F(ModelImport, MeshesSplitWhereFlagsDifferAndTwoSidedFacesGetABack)
{
    options.light = LIGHT_NONE;
    ASSERT_EQ(Import(std::string("mtllib model.mtl\n") + square +
                         "o one\nusemtl a\nf 1 2 3\nusemtl b\nf 1 3 4\nusemtl glass\nf 2 3 4\nusemtl a\nf 1 2 4\n"
                         "o flag\nusemtl cloth\nf 1 2 3 4\n",
                     "newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 1 0\nnewmtl glass\nvelq_flags half\n"
                     "newmtl cloth\nKd 0 0 1\nvelq_flags two-sided\n"),
              1)
        << fault.text;
    // a and b share the flags word 1; glass has its own.
    ASSERT_EQ(result.meshes, 3);
    EXPECT_EQ(MeshOf(0)->face_count, 3);
    EXPECT_EQ(MeshOf(1)->face_count, 1);
    EXPECT_EQ(MeshOf(1)->faces[0].flags, FaceBlendHalf);
    // The flag: two triangles, each again turned round, on vertices of their own.
    const Mesh *flag = MeshOf(2);
    ASSERT_EQ(flag->face_count, 4);
    ASSERT_EQ(flag->vertex_count, 8);
    for (int f = 0; f < 2; f++) {
        const Face &front = flag->faces[f], &back = flag->faces[f + 2];
        for (int k = 0; k < 3; k++) {
            int mirrored = (3 - k) % 3;
            EXPECT_EQ(back.vertex[k], front.vertex[mirrored] + 4) << f << " " << k;
            const Vec3 &a = flag->model[back.vertex[k]], &b = flag->model[front.vertex[mirrored]];
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z);
        }
    }
}

TEST_F(ModelImport, PlacesTheModel)
{
    options.light = LIGHT_NONE;
    const std::string box = "v 0 0 0\nv 2 0 0\nv 2 4 8\nv 0 4 8\nf 1 2 3 4\n";  // a slanted rectangle
    ASSERT_EQ(Import(box), 1) << fault.text;
    EXPECT_EQ(MeshOf(0)->model[3].z, -8.0f);  // z turned round: OBJ's viewer looks along -z, VELQ's along +z
    EXPECT_EQ(result.high.y, 4.0f);
    options.scale = 2.5f;
    ASSERT_EQ(Import(box), 1);
    EXPECT_EQ(result.high.x, 5.0f);
    EXPECT_EQ(result.low.z, -20.0f);
    options.scale = 1.0f;
    options.fit = 100.0f;  // the largest side (z, 8) to 100, the box centred on the origin
    ASSERT_EQ(Import(box), 1);
    EXPECT_EQ(result.low.z, -50.0f);
    EXPECT_EQ(result.high.z, 50.0f);
    EXPECT_EQ(result.high.x, 12.5f);
    EXPECT_EQ(result.low.y, -25.0f);
    options.fit = 0.0f;
    options.up_z = 1;  // z up: (x, y, z) becomes (x, z, y) with z turned round
    ASSERT_EQ(Import(box), 1);
    EXPECT_EQ(MeshOf(0)->model[3].y, 8.0f);
    EXPECT_EQ(MeshOf(0)->model[3].z, 4.0f);
    EXPECT_EQ(Import("v 1e30 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n"), 1);
    options.scale = 1e20f;
    EXPECT_EQ(Import("v 1e30 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n"), 0);
    EXPECT_NE(fault.text.find("too large"), std::string::npos) << fault.text;
}

TEST_F(ModelImport, WarnsOnceOfAnUnknownMaterialAndOfATinyModel)
{
    options.light = LIGHT_NONE;
    ASSERT_EQ(Import(std::string(square) + "usemtl gone\nf 1 2 3\nusemtl gone\nf 1 3 4\nl 1 2\n"), 1);
    std::string warnings = Warnings();
    EXPECT_NE(warnings.find("model.obj:9: the material 'gone' is in no material library"), std::string::npos)
        << warnings;
    EXPECT_EQ(warnings.find("gone", warnings.find("gone") + 4), std::string::npos) << "twice: " << warnings;
    EXPECT_NE(warnings.find("1 lines and 0 points"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("the model is only 2 units across"), std::string::npos) << warnings;
    options.fit = 40.0f;
    ASSERT_EQ(Import(std::string(square) + "f 1 2 3\n"), 1);
    EXPECT_EQ(Warnings(), "");
}

TEST_F(ModelImport, RefusesFilesOutsideTheFolderAndAnythingButRegularFiles)
{
    Picture("wood.bmp", 8, 8, 0x00808080);
    Picture("../outside.bmp", 8, 8, 0x00808080);
    Write("../outside.mtl", "newmtl a\nKd 1 0 0\n");
    ASSERT_EQ(symlink("../outside.mtl", "link.mtl"), 0);
    ASSERT_EQ(symlink("/dev/zero", "zero.mtl"), 0);
    ASSERT_EQ(mkfifo("pipe.mtl", 0600), 0);
    std::string face = std::string(square) + "f 1 2 3\n";
    struct {
        std::string obj, mtl;
        int line;
        const char *problem;
    } cases[] = {
        {"mtllib absent.mtl\n" + face, "", 1, "'absent.mtl' was not found"},
        {"mtllib ../outside.mtl\n" + face, "", 1, "'../outside.mtl' reaches outside the model's folder"},
        {"mtllib sub/../../outside.mtl\n" + face, "", 1, "reaches outside the model's folder"},
        {"mtllib /etc/passwd\n" + face, "", 1, "'/etc/passwd' lies outside the model's folder"},
        {"mtllib link.mtl\n" + face, "", 1, "leads outside the model's folder"},
        {"mtllib zero.mtl\n" + face, "", 1, "is not a regular file"},
        {"mtllib pipe.mtl\n" + face, "", 1, "is not a regular file"},
        {"mtllib model.mtl\nusemtl a\n" + face, "newmtl a\nmap_Kd ../outside.bmp\n", 2, "reaches outside"},
        {"mtllib model.mtl\nusemtl a\n" + face, "newmtl a\nmap_Kd missing.bmp\n", 2, "'missing.bmp' was not found"},
        {"mtllib model.mtl\nusemtl a\n" + face, "newmtl a\nmap_Kd wood.gif\n", 2, "is not a BMP, JPG or PNG picture"},
        {"mtllib model.mtl\nusemtl a\n" + face, "newmtl a\nmap_Kd averyveryverylongname.bmp\n", 2,
         "1 to 14 characters"},
        {"mtllib model.mtl\nusemtl a\n" + face, "newmtl a\nvelq_flags sparkle\n", 2, "not 'sparkle'"},
        {"v 0 0 0\nv 2 2 0\nv 2 0 0\nv 0 2 0\nf 1 2 3 4\n", "", 5, "cannot be cut into triangles"},
        {"v 0 0 0\nv 1 0 0\n", "", 0, "no faces to import"},
        {"v 0 0 0\nv 1 1 1\nv 2 2 2\nf 1 2 3\n", "", 0, "no face has an area"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Import(c.obj, c.mtl), 0) << c.obj;
        EXPECT_EQ(fault.line, c.line) << c.obj;
        EXPECT_NE(fault.text.find(c.problem), std::string::npos) << c.obj << " gave: " << fault.text;
        EXPECT_EQ(result.scene.header.object_count, 0);
    }
    // The model itself: a FIFO is refused at once, not waited on.
    std::filesystem::remove("model.obj");
    ASSERT_EQ(mkfifo("model.obj", 0600), 0);
    EXPECT_EQ(ImportModel("model.obj", options, &result, &fault), 0);
    EXPECT_EQ(fault.text, "is not a regular file");
}

TEST_F(ModelImport, RefusesWhatTheEngineCannotHold)
{
    // 98 pictures with the palette: more than the 97 slots beside the engine's own.
    std::string obj = "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl colour\nf 1 2 3\n",
                mtl = "newmtl colour\nKd 1 1 1\n";
    for (int i = 0; i < 97; i++) {
        std::string name = "p" + std::to_string(i);
        Picture(name + ".bmp", 4, 4, (uint32_t)i);
        obj += "usemtl " + name + "\nf 1 2 3\n";
        mtl += "newmtl " + name + "\nmap_Kd " + name + ".bmp\n";
    }
    options.light = LIGHT_NONE;
    EXPECT_EQ(Import(obj, mtl), 0);
    EXPECT_NE(fault.text.find("the model needs 98 pictures"), std::string::npos) << fault.text;
    // Two pictures of one name in two folders, and a picture with the palette's name.
    Picture("a/tile.bmp", 4, 4, 1);
    Picture("b/tile.bmp", 4, 4, 2);
    Picture("scene_kd.bmp", 4, 4, 3);
    const std::string two = std::string(square) + "mtllib model.mtl\nusemtl a\nf 1 2 3\nusemtl b\nf 1 3 4\n";
    EXPECT_EQ(Import(two, "newmtl a\nmap_Kd a/tile.bmp\nnewmtl b\nmap_Kd b/tile.bmp\n"), 0);
    EXPECT_NE(fault.text.find("would both be the texture tile"), std::string::npos) << fault.text;
    EXPECT_EQ(Import(two, "newmtl a\nmap_Kd scene_kd.bmp\nnewmtl b\nKd 1 0 0\n"), 0);
    EXPECT_NE(fault.text.find("the name the import gives the scene's own colours"), std::string::npos) << fault.text;
    // 51 lit meshes need 51 lights: 102 objects.
    options.light = LIGHT_DEFAULT;
    std::string many = square;
    for (int i = 0; i < 51; i++) many += "o m" + std::to_string(i) + "\nf 1 2 3\n";
    EXPECT_EQ(Import(many), 0);
    EXPECT_NE(fault.text.find("more than 100 meshes and lights"), std::string::npos) << fault.text;
    options.light = LIGHT_NONE;
    EXPECT_EQ(Import(many), 1) << fault.text;
    EXPECT_EQ(result.meshes, 51);
}

TEST(ScenePictureName, FitsTheFaceNameAndKeepsLongNamesApart)
{
    EXPECT_EQ(ScenePictureName("hand", "_kd"), "hand_kd");
    EXPECT_EQ(ScenePictureName("abcdefghijk", "_kd"), "abcdefghijk_kd");
    std::string a = ScenePictureName("spaceship_model_a", "_kd"), b = ScenePictureName("spaceship_model_b", "_kd");
    EXPECT_EQ(a.size(), 14u);
    EXPECT_EQ(a.substr(0, 7), "spaces~");
    EXPECT_NE(a, b);
}

}  // namespace
