// The texture table: every picture the 3D engine draws with lives in one of 100
// slots, shared by the scene's faces, the engine's generated maps ("$env$",
// "$shadow$", "$3dbmp$") and the exit sequence's captured screen. Faces refer to
// slots by index; names are resolved once, when a scene loads.
//
// Slots are handed out in order and never reused: a freed slot keeps its place
// (name "$", no pixels) and the count never shrinks. Slot 0 is the standard
// texture; FindTexture answers 0 both for it and for a name that is absent.
//
// A slot holds either 32-bit pixels 0x00RRGGBB or, for a map read from an 8-bit
// BMP by LoadMapTexture, one byte per texel; `texel_bytes` says which, so that a
// scene can be checked once, at load, against what its faces will read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "raster/raster.h"

enum {
    TEXTURE_SLOTS = 100,
    TEXTURE_NAME_SIZE = 32,           // stored names are cut to 31 characters
    TEXTURE_FILE_SIZE = 64,           // and the files they were read from to 63
    TEXTURE_FIXED_REFS = 1000000000,  // slot 0, "$env$", "$shadow$": never freed by a scene
    ENV_MAP_SIDE = 256,               // "$env$" is 256 x 256
    SHADOW_MAP_SIDE = 512,            // "$shadow$" is 512 x 512
};

struct Texture {
    uint32_t *pixels;              // width x height texels, row-major; bytes when texel_bytes is 1; null when empty
    char name[TEXTURE_NAME_SIZE];  // without extension; "$" for a freed slot; empty for slot 0
    int width, height;
    int refs;
    int texel_bytes;               // 4 (32-bit pixels) or 1 (8-bit map texels)
    char file[TEXTURE_FILE_SIZE];  // the picture file it was read from (cut to 63); empty for generated texels
};

struct TextureTable {
    Texture slots[TEXTURE_SLOTS];
    int count;
};

// Face material word: the bits of a face's flags. The flags of a mesh's first
// face decide how the whole mesh is drawn; each face's own flags decide how it
// is submitted. Bits not listed have no meaning. The bits the rasteriser reads
// itself are declared beside it (raster.h: FaceBlendHalf 0x8, FaceMirror 0x40,
// FaceAffine 0x1000, FaceWire 0x2000, FaceMapSub8 0x4000, FaceMapAdd32 0x20000,
// FaceBlendAdd 0x40000, FaceMapSub32 0x80000, FaceDepthTint 0x400000); these are
// the engine's own.
typedef uint32_t FaceFlags;
constexpr uint32_t FaceBump = 0x00000002;           // mesh drawn only by its BUMP object
constexpr uint32_t FaceEnvMap = 0x00000004;         // texture coordinates from the vertex normals
constexpr uint32_t FaceShadowed = 0x00000010;       // projected shadows baked into its texture first
constexpr uint32_t FaceCaster = 0x00000020;         // casts those projected shadows
constexpr uint32_t FaceScreenEnv = 0x00000080;      // mesh drawn with "$env$" after the flares
constexpr uint32_t FaceTwoMap = 0x00000200;         // second map, environment-mapped from the normals
constexpr uint32_t FaceKeepNormals = 0x00000800;    // no normal computation before the main pass
constexpr uint32_t FaceNoTexture = 0x00008000;      // submitted without a texture
constexpr uint32_t FaceLit = 0x00010000;            // mesh drawn only by its light-map objects
constexpr uint32_t FaceDepthShadow = 0x00100000;    // casts into and receives from ZSHADOW depth maps
constexpr uint32_t FaceVertexSprites = 0x00200000;  // a sprite of the face's texture at every vertex

// What a face will read from a slot. A picture is read as 32-bit texels whose
// addresses wrap by the power-of-two part of each side, so each side needs at
// least 2 texels; the 8-bit map modes always address 128 x 128 bytes; the 32-bit
// map modes read 32-bit texels like a picture.
enum TextureUse { USE_PICTURE, USE_MAP8, USE_MAP32 };

// The slot as the rasteriser reads it.
RasterMap TextureMap(int slot);

// Empties the table (frees every slot's pixels) and sets the count to 0.
void ClearTextureTable();
// Appends a slot holding `pixels` (taken over) under `name`; returns its index,
// or -1 when the table is full.
int AddTextureSlot(const char *name, uint32_t *pixels, int width, int height, int texel_bytes, int refs);
// Records the picture file slot `slot` was read from (for reports).
void SetTextureFile(int slot, const char *file);

// Says, as a diagnostic line of the scene loader ("- ROLE is refused, STAND_IN
// stands in: REASON"), that a picture file the engine wanted stands there but
// cannot be used, and what is used instead.
void NoteRefusedPicture(const char *role, const char *stand_in, const char *reason);

int FindTexture(const char *name);
int LoadTexture(const char *name);
int LoadMapTexture(const char *name);
void AddTextureRef(int slot);
void ReleaseTextureRef(int slot);
void FreeTextureSlot(int slot);

// 1 when slot `slot` holds texels that `use` can read without leaving them.
int TextureServes(int slot, int use);
// Why it does not, naming the slot's file: "hand.bmp is 1 x 1 pixels; a texture
// needs at least 2 x 2".
void DescribeUnservedTexture(int slot, int use, char *out, size_t size);
// The use a face's second map is put to by SubmitTwoMap, chosen from its flags.
int MapUseForFlags(uint32_t flags);

// The screen-reflection map: "$env$" and the 256 x 256 table of frame-pixel
// indices it is copied through, for a frame of `width` x `height`. 0 when an
// allocation failed or the table is full.
int BuildScreenEnvTable(int width, int height);
void FreeScreenEnvTable();
void CopyScreenToEnv(uint32_t *frame);
