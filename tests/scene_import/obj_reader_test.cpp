// Reading an OBJ model's geometry: what each statement gives, how indices resolve
// (1-based, counted back from the last when negative, forward references), the
// three kinds of line end, and every refusal with the line it names. The face
// flags' names are read here too.
#include "obj_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "engine3d/texture.h"
#include "flag_names.h"
#include "raster/raster.h"

namespace {

// Passes the size along with the data, so text with an embedded NUL byte is read to its full
// length.
int Read(const std::string &text, ObjModel *model, int *line, std::string *problem)
{
    return ReadObjModel(text.data(), text.size(), model, line, problem);
}

TEST(ObjReader, ReadsGeometryGroupsMaterialsAndLibraries)
{
    const std::string text = "# a comment\r\n"
                             "mtllib my model.mtl\r\n"
                             "v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0 1.0\r\n"  // a weight after x y z is allowed
                             "vt 0 0\r\nvt 1\r\n"                                // v defaults to 0
                             "vn 0 0 1\r\n"
                             "f 1 2 3\r\n"
                             "o plate\r\n"
                             "usemtl red\r\n"
                             "f -4/-2 -3/-1 -2/1/-1 -1//1\r\n"  // counted back from the last of each kind
                             "usemtl blue\r\n"
                             "l 1 2\r\np 3\r\ns 1\r\ncstype bezier\r\n"
                             "g side\r\n"
                             "usemtl red\r\n"
                             "f 1 2 5\r\n"  // a vertex given later in the file
                             "v 2 2 2\r\n";
    ObjModel model;
    int line = -1;
    std::string problem;
    ASSERT_EQ(Read(text, &model, &line, &problem), 1) << line << ": " << problem;
    // Five positions, including the one given after the last face.
    EXPECT_EQ(model.positions.size(), 5u);
    // Coordinates are stored flat as U, V pairs: (0, 0), then (1, 0) from "vt 1".
    EXPECT_EQ(model.coordinates, (std::vector<float>{0, 0, 1, 0}));
    ASSERT_EQ(model.faces.size(), 3u);
    // The first group is unnamed for faces before any `o` or `g`.
    EXPECT_EQ(model.groups, (std::vector<std::string>{"", "plate", "side"}));
    // The second "usemtl red" reuses index 0, so each name appears once with the line where it
    // first appeared.
    EXPECT_EQ(model.materials, (std::vector<std::string>{"red", "blue"}));
    EXPECT_EQ(model.material_lines, (std::vector<int>{12, 14}));
    ASSERT_EQ(model.libraries.size(), 1u);
    EXPECT_EQ(model.libraries[0].name, "my model.mtl");
    EXPECT_EQ(model.libraries[0].line, 2);
    // Each `l` and `p` statement is counted; `s` and `cstype` are passed over without a count.
    EXPECT_EQ(model.skipped_lines, 1);
    EXPECT_EQ(model.skipped_points, 1);

    const ObjFace &quad = model.faces[1];
    EXPECT_EQ(quad.line, 13);
    EXPECT_EQ(quad.group, 1);
    EXPECT_EQ(quad.material, 0);
    ASSERT_EQ(quad.count, 4);
    // Indices are stored 0-based: with 4 positions, -4 to -1 give 0 to 3; with 2 texture
    // coordinates, -2 gives 0, -1 gives 1, 1 gives 0; "-1//1" has none, stored as -1.
    const int positions[] = {0, 1, 2, 3}, coordinates[] = {0, 1, 0, -1};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(model.corners[quad.first + k].position, positions[k]) << k;
        EXPECT_EQ(model.corners[quad.first + k].coordinate, coordinates[k]) << k;
    }
    // A face before any `usemtl` has material -1.
    EXPECT_EQ(model.faces[0].material, -1);
    EXPECT_EQ(model.faces[2].group, 2);
    // Index 5 resolves to position 4, the vertex read after this face.
    EXPECT_EQ(model.corners[model.faces[2].first + 2].position, 4);
}

TEST(ObjReader, LinesEndAtLfCrLfOrALoneCr)
{
    for (const char *end : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (const char *line : {"v 0 0 0", "v 1 0 0", "", "v 0 1 0", "f 1 2 x"}) text += std::string(line) + end;
        ObjModel model;
        int line = 0;
        std::string problem;
        EXPECT_EQ(Read(text, &model, &line, &problem), 0);
        // `end[1]` is the terminator for the one-byte endings.
        EXPECT_EQ(line, 5) << "line end " << (int)end[0] << (int)end[1];
    }
}

TEST(ObjReader, RefusesEachFaultWithItsLine)
{
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n";  // lines 1-4
    struct {
        std::string text;
        int line;
        const char *problem;
    } cases[] = {
        {"v 1 2\n", 1, "expected 'v X Y Z' with finite numbers"},
        {"v 0 0 0\nv nan 0 0\n", 2, "expected 'v X Y Z'"},
        {"v inf 0 0\n", 1, "expected 'v X Y Z'"},
        {"v 1e39 0 0\n", 1, "expected 'v X Y Z'"},  // finite as a double, not as a float
        {"v 0x10 0 0\n", 1, "expected 'v X Y Z'"},
        {"v 1 2 3 4 5 6 7 8\n", 1, "expected 'v X Y Z'"},
        {"vt 0.5 -inf\n", 1, "expected 'vt U V' with finite numbers"},
        {"vn 0 0\n", 1, "expected 'vn X Y Z'"},
        {triangle + "f 1/-50 2/1 3/1\n", 5, "the corner '1/-50' names a vertex, texture coordinate or normal"},
        {triangle + "f -4 -3 -2\n", 5, "the corner '-4' names"},
        {triangle + "f 0 1 2\n", 5, "the corner '0' names"},
        {triangle + "f 1 2 99999999999\n", 5, "the corner '99999999999' names"},
        {triangle + "f 1 2 999999999999\n", 5, "'999999999999' is no corner"},
        {triangle + "f 1 2 4\n", 5, "a corner names a vertex or texture coordinate the model does not have"},
        {triangle + "f 1/2 2/1 3/1\n", 5, "a corner names a vertex or texture coordinate"},
        {triangle + "f 1//1 2 3\n", 5, "a corner names a normal the model does not have"},
        {triangle + "f 1/ 2 3\n", 5, "'1/' is no corner"},
        {triangle + "f 1 2 +3\n", 5, "'+3' is no corner"},
        {triangle + "f 1 2 3x\n", 5, "'3x' is no corner"},
        {triangle + "f 1 2\n", 5, "a face needs at least 3 corners"},
        {triangle + "f 1 2 3\nf 1 2 3" + std::string(1, '\0') + " 9\n", 6, "a NUL byte"},
    };
    // Each case gets a fresh model, line and problem.
    for (const auto &c : cases) {
        ObjModel model;
        int line = 0;
        std::string problem;
        EXPECT_EQ(Read(c.text, &model, &line, &problem), 0) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << " gave: " << problem;
    }
}

TEST(ObjReader, LimitsTheCornersOfAFace)
{
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
    // Cycling 1, 2, 3 keeps every corner on an existing vertex, so only the count can fail.
    for (int k = 0; k < FACE_MAX_CORNERS; k++) text += " " + std::to_string(k % 3 + 1);
    ObjModel model;
    int line = 0;
    std::string problem;
    EXPECT_EQ(Read(text + "\n", &model, &line, &problem), 1) << problem;
    EXPECT_EQ(model.faces[0].count, FACE_MAX_CORNERS);
    // Reading into the same model again; only the result, line and problem are checked.
    EXPECT_EQ(Read(text + " 1\n", &model, &line, &problem), 0);
    EXPECT_EQ(line, 4);
    // The expected text spells out 1024 while the loops use `FACE_MAX_CORNERS`, so the two must
    // agree.
    EXPECT_NE(problem.find("more than 1024 corners"), std::string::npos) << problem;
}

TEST(FlagNames, ReadsNamesAliasesAndNumbers)
{
    struct {
        const char *text;
        uint32_t flags;
        int two_sided;
    } cases[] = {
        {"affine", FaceAffine, 0},
        {"affine wire", FaceAffine | FaceWire, 0},
        {"0x1000", FaceAffine, 0},
        {"4096,lit", FaceAffine | FaceLit, 0},
        {"  add\thalf ", FaceBlendAdd | FaceBlendHalf, 0},
        {"blend-add blend-half", FaceBlendAdd | FaceBlendHalf, 0},
        {"plain two-sided", 1, 1},
        {"lit map-sub32 depth-tint", FaceLit | FaceMapSub32 | FaceDepthTint, 0},
    };
    for (const auto &c : cases) {
        MaterialFlags flags;
        std::string problem;
        ASSERT_EQ(ParseFlagWords(c.text, &flags, &problem), 1) << c.text << ": " << problem;
        EXPECT_EQ(flags.flags, c.flags) << c.text;
        EXPECT_EQ(flags.two_sided, c.two_sided) << c.text;
    }
    // Unknown words, negative numbers, values over 32 bits, exponent notation and input with no
    // words are all refused, each naming `velq_flags` in the problem.
    for (const char *bad : {"many", "affine sparkle", "-1", "0x100000000", "1e3", "", " , "}) {
        MaterialFlags flags;
        std::string problem;
        EXPECT_EQ(ParseFlagWords(bad, &flags, &problem), 0) << bad;
        EXPECT_NE(problem.find("velq_flags"), std::string::npos) << bad;
    }
    // The reverse naming drops bit 1 when other names are present and gives "plain" when it stands
    // alone.
    EXPECT_EQ(FlagWords(FaceLit | FaceMapSub32 | 1), "lit map-sub32");
    EXPECT_EQ(FlagWords(1), "plain");
    EXPECT_EQ(FlagWords(FaceAffine | FaceBlendAdd), "affine blend-add");
}

}  // namespace
