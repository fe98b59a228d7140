// Font manager and glyph rendering over FreeType 2. Fonts are opened from
// "DATA\" + file name (content lookup of the files subsystem, never the archive),
// sized at 96 x 96 dpi, and their glyphs are rendered anti-aliased into a cache
// keyed by (font key, size, code point); the font key stands for the font file,
// which is the family and its style.
//
// Limits: 10 open fonts, 32 font keys, names up to 127 characters; the glyph
// cache holds at most GLYPH_SLOTS glyphs and GLYPH_CACHE_BYTES of their images.
#pragma once
#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "text/encoding.h"
#include "text/errors.h"

enum {
    MAX_FONTS = 10,
    MAX_FONT_KEYS = 32,
    FONT_NAME_LENGTH = 128,  // 127 characters + NUL
    // A key holds a whole file name: a shorter key would make two long names
    // that share a prefix select each other's glyphs.
    FONT_KEY_LENGTH = FONT_NAME_LENGTH,
    // The glyph cache: at most this many glyphs, whose images take at most
    // GLYPH_CACHE_BYTES together (a glyph of 10 points takes about 700 bytes, one
    // of the largest size an article may ask for, 256 points, up to half a
    // megabyte). Past either limit a glyph chosen at random leaves the cache.
    GLYPH_SLOTS = 4096,
    GLYPH_CACHE_BYTES = 16 << 20,
    GLYPH_HASH = 8192,  // chains of the lookup, a power of two
};

// The metrics of the glyph last loaded, 26.6 fixed point.
struct GlyphMetrics {
    long x_min, y_min, x_max, y_max;
    long bearing_x, bearing_y;
    long advance;
};

// The instance (scaled size) metrics.
struct InstanceMetrics {
    int point_size;                  // 26.6 points
    int x_ppem, y_ppem;              // pixels per em
    long x_scale, y_scale;           // 16.16
    int x_resolution, y_resolution;  // dpi
};

struct FontRecord {
    FT_Face face;
    FT_Size instance;
    FT_GlyphSlot glyph;
    FT_CharMap charmap;  // the Unicode map, found again at every glyph render
    GlyphMetrics metrics;
    int num_charmaps;  // face property used by the renderer
    InstanceMetrics instance_metrics;
};

struct FontEntry {
    FontRecord record;
    char file_name[FONT_NAME_LENGTH];
};

struct GlyphSlot {
    int in_use;
    int key;
    int size;
    int code;         // Unicode code point
    int advance;      // whole pixels
    uint32_t *image;  // width x height pixels, all four bytes = coverage; owned
    int width;
    int height;
    int x_offset;  // top-left corner relative to the pen on the baseline
    int y_offset;
    int missing;  // the font has no glyph for code: the image is its missing-glyph box (glyph 0)
    int next;     // the next slot of the same lookup chain, -1 at its end
};

// The font engine's tables: the open fonts, the current font, the keys that
// name font files in the glyph cache, and the cache. All zero before
// InitFontEngine, which empties the cache's chains.
struct FontState {
    FontEntry font_table[MAX_FONTS];
    int font_count;

    // The current font: drawing and measuring always use it.
    char current_font_name[FONT_NAME_LENGTH];  // family as last requested
    char current_font_file[FONT_NAME_LENGTH];  // file it resolved to
    FontRecord current_font;

    char font_keys[MAX_FONT_KEYS][FONT_KEY_LENGTH];
    int font_key_count;

    GlyphSlot glyph_slots[GLYPH_SLOTS];
    int glyph_chains[GLYPH_HASH];  // first slot of each lookup chain, -1 = empty
    long glyph_cache_bytes;        // bytes of the images of the slots in use
};
extern FontState font_state;

// Coverage levels of the anti-aliased glyphs.
extern const uint8_t gray_levels[5];     // 0, 64, 128, 192, 255
uint8_t QuantizeCoverage(int coverage);  // FreeType's 0-255 -> one of gray_levels

void InitFontEngine();
void DoneFontEngine();
// 1 while the engine is started (InitFontEngine succeeded, DoneFontEngine not yet).
int FontEngineStarted();
void SelectFont(const char *name, int bold, int italic);
int LoadFontFile(const char *file_name);
int OpenFontFace(const char *path, FontRecord *record);
// Closes a face OpenFontFace opened outside the font table (the dialog font),
// leaving the engine and every other face open. Its cached glyphs stay cached.
void CloseFontFace(FontRecord *record);
int FontKeyIndex(const char *file_name);
int FindGlyph(int code, int size, int key);
// Renders code into a slot (a free one, else one evicted at random) and enters it
// in the cache; evicts further glyphs at random while the images take more than
// GLYPH_CACHE_BYTES. A code point the font's Unicode map lacks is rendered as the
// font's glyph 0, its missing-glyph box, and the slot is marked missing.
int RenderGlyph(int code, int size, FontRecord *font, int key);
void EvictGlyph(int slot);
// Evicts every glyph (InitFontEngine and DoneFontEngine do).
void EmptyGlyphCache();
// Installs a function called whenever a missing glyph is measured or drawn, with
// its code point and the font's file name (velq-lint warns about them); null, the
// default, calls nothing.
void SetMissingGlyphHook(void (*hook)(int code, const char *file_name));
// Renders the glyph last loaded into `font` into a new image; 1 on success.
int GlyphImage(FontRecord *font, uint32_t **image, int *width, int *height, int *x_offset, int *y_offset);
int DrawString(uint32_t *page, const char *text, int x, int y, int size, int underline, int page_width, int page_height,
               int r, int g, int b, FontRecord *font, const char *file_name);
void DrawGlyph(uint32_t *page, int page_width, int page_height, int x, int y, int slot, int r, int g, int b);
int StringWidth(const char *text, int size, FontRecord *font, const char *file_name);
// DrawString and StringWidth over the first `count` bytes of text (no NUL needed),
// read as characters by `encoding` (text/encoding.h); DrawString and StringWidth
// read one byte a character, as Latin-1.
int DrawChars(uint32_t *page, const char *text, int count, int x, int y, int size, int underline, int page_width,
              int page_height, int r, int g, int b, FontRecord *font, const char *file_name,
              int encoding = TEXT_LATIN1);
int MeasureChars(const char *text, int count, int size, FontRecord *font, const char *file_name,
                 int encoding = TEXT_LATIN1);
