// Font table, font keys and the glyph cache over FreeType 2.
#include "text/font.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include FT_OUTLINE_H
#include FT_SIZES_H

#include "files/memory.h"
#include "files/names.h"
#include "files/stream.h"
#include "image/pixels.h"

FontState font_state;

// The slots not in use, a stack; the lowest slot is on top after a start.
static int free_slots[GLYPH_SLOTS];
static int free_slot_count = 0;

static void (*missing_glyph_hook)(int code, const char *file_name) = nullptr;

const uint8_t gray_levels[5] = {0, 64, 128, 192, 255};

static FT_Library library = nullptr;

// Resolution of every instance, dots per inch on both axes.
static const int kDpi = 96;
// A gray pixmap larger than this counts as one that cannot be allocated; it
// keeps an absurd text size from asking for gigabytes.
static const long kMaxPixmapBytes = 64L << 20;

// Copies a name into a fixed field, cut to size - 1 characters.
static void CopyName(char *to, const char *from, size_t size)
{
    size_t n = strnlen(from, size - 1);
    memcpy(to, from, n);
    to[n] = 0;
}

// FreeType renders 256 coverage levels; VELQ's glyphs use five. Each coverage is
// taken to the nearest of 0, 1/4, 1/2, 3/4 and 1: level = round(c * 4 / 255),
// so 0-31 -> 0, 32-95 -> 64, 96-159 -> 128, 160-223 -> 192, 224-255 -> 255.
uint8_t QuantizeCoverage(int coverage)
{
    if (coverage < 0) coverage = 0;
    if (coverage > 255) coverage = 255;
    return gray_levels[(coverage * 4 + 127) / 255];
}

void InitFontEngine()
{
    if (!library && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        FontError("Error while initializing truetype engine");
    }
    // A second start (after the setup dialog used the engine) keeps the open
    // fonts but must not leak the glyphs cached so far.
    EmptyGlyphCache();
}

void DoneFontEngine()
{
    EmptyGlyphCache();
    if (library) FT_Done_FreeType(library);  // closes every face and instance
    library = nullptr;
    memset(font_state.font_table, 0, sizeof font_state.font_table);
    font_state.font_count = 0;
    memset(&font_state.current_font, 0, sizeof font_state.current_font);
    font_state.current_font_name[0] = font_state.current_font_file[0] = 0;
    font_state.font_key_count = 0;
}

int FontEngineStarted() { return library != nullptr; }

void CloseFontFace(FontRecord *record)
{
    if (library && record->face) FT_Done_Face(record->face);  // its instances go with it
    memset(record, 0, sizeof *record);
}

void SelectFont(const char *name, int bold, int italic)
{
    char file_name[FONT_NAME_LENGTH + 8];
    const char *style = bold && italic ? "Z" : bold ? "B" : italic ? "I" : "";
    CopyName(font_state.current_font_name, name, sizeof font_state.current_font_name);
    snprintf(file_name, sizeof file_name, "%s%s.TTF", name, style);
    CopyName(font_state.current_font_file, file_name, sizeof font_state.current_font_file);
    if (!LoadFontFile(file_name)) {
        char text[600];
        snprintf(text, sizeof text, "can't load font '%s' (bold=%i, italic=%i, file='%s')!", name, bold, italic,
                 file_name);
        KluError(text);
    }
}

int LoadFontFile(const char *file_name)
{
    for (int i = 0; i < font_state.font_count; i++) {
        if (NamesEqualIgnoringCase(font_state.font_table[i].file_name, file_name)) {
            font_state.current_font = font_state.font_table[i].record;
            return 1;
        }
    }
    if (font_state.font_count >= MAX_FONTS) {
        KluError("Too many fonts loaded!");
        return 0;
    }
    char path[FONT_NAME_LENGTH + 16];
    snprintf(path, sizeof path, "DATA\\%s", file_name);
    FontEntry *entry = &font_state.font_table[font_state.font_count];
    if (!OpenFontFace(path, &entry->record)) return 0;
    CopyName(entry->file_name, file_name, sizeof entry->file_name);
    font_state.current_font = entry->record;
    font_state.font_count++;
    return 1;
}

static void ReadInstanceMetrics(FontRecord *record)
{
    const FT_Size_Metrics &m = record->face->size->metrics;
    record->instance_metrics.x_ppem = m.x_ppem;
    record->instance_metrics.y_ppem = m.y_ppem;
    record->instance_metrics.x_scale = m.x_scale;
    record->instance_metrics.y_scale = m.y_scale;
}

// `path` is a content name inside the magazine ("DATA\verdana.TTF", found with
// the content lookup) or, for VELQ's own files such as the dialog font, a
// file-system path taken as given. Article fonts always come as "DATA\" + name,
// so a name from an article never leaves the magazine through the second form.
int OpenFontFace(const char *path, FontRecord *record)
{
    char resolved[1024];
    const char *file = nullptr;
    if (FindContentFile(path, resolved, (int)sizeof resolved))
        file = resolved;
    else if (!strchr(path, '\\'))
        file = path;
    memset(record, 0, sizeof *record);
    FT_Face face = nullptr;
    if (!library || !file || FT_New_Face(library, file, 0, &face) != 0) {
        FontError("Could not load font.\n");
        return 0;
    }
    record->face = face;
    record->num_charmaps = face->num_charmaps;
    record->glyph = face->glyph;
    if (!record->glyph) {
        FontError("Could not create glyph container.\n");
        return 0;
    }
    if (FT_New_Size(face, &record->instance) != 0 || FT_Activate_Size(record->instance) != 0 ||
        FT_Set_Char_Size(face, 10 * 64, 10 * 64, kDpi, kDpi) != 0) {
        FontError("Could not create instance\n");
        return 0;
    }
    record->instance_metrics.point_size = 10 * 64;
    record->instance_metrics.x_resolution = kDpi;
    record->instance_metrics.y_resolution = kDpi;
    ReadInstanceMetrics(record);
    return 1;
}

int FontKeyIndex(const char *file_name)
{
    for (int i = 0; i < font_state.font_key_count; i++)
        if (NamesEqualIgnoringCase(font_state.font_keys[i], file_name)) return i;
    if (font_state.font_key_count >= MAX_FONT_KEYS) {
        FontError("too many fonts!");
        return 0;
    }
    CopyName(font_state.font_keys[font_state.font_key_count], file_name, FONT_KEY_LENGTH);
    return font_state.font_key_count++;
}

// Mixes the three parts of a glyph's key into a chain number.
static int GlyphChain(int code, int size, int key)
{
    uint32_t h = (uint32_t)code * 0x9E3779B1u ^ (uint32_t)size * 0x85EBCA77u ^ (uint32_t)key * 0xC2B2AE3Du;
    h ^= h >> 15;
    return (int)(h & (GLYPH_HASH - 1));
}

void EmptyGlyphCache()
{
    for (int slot = 0; slot < GLYPH_SLOTS; slot++) {
        MemFree(font_state.glyph_slots[slot].image);
        memset(&font_state.glyph_slots[slot], 0, sizeof font_state.glyph_slots[slot]);
        free_slots[slot] = GLYPH_SLOTS - 1 - slot;
    }
    free_slot_count = GLYPH_SLOTS;
    for (int &chain : font_state.glyph_chains) chain = -1;
    font_state.glyph_cache_bytes = 0;
}

int FindGlyph(int code, int size, int key)
{
    for (int slot = font_state.glyph_chains[GlyphChain(code, size, key)]; slot >= 0;
         slot = font_state.glyph_slots[slot].next) {
        const GlyphSlot &g = font_state.glyph_slots[slot];
        if (g.code == code && g.size == size && g.key == key) return slot;
    }
    return -1;
}

static long ImageBytes(const GlyphSlot &g) { return g.image ? (long)g.width * g.height * (long)sizeof(uint32_t) : 0; }

void EvictGlyph(int slot)
{
    if (slot < 0 || slot >= GLYPH_SLOTS || !font_state.glyph_slots[slot].in_use) return;
    GlyphSlot &g = font_state.glyph_slots[slot];
    for (int *link = &font_state.glyph_chains[GlyphChain(g.code, g.size, g.key)]; *link >= 0;
         link = &font_state.glyph_slots[*link].next) {
        if (*link == slot) {
            *link = g.next;
            break;
        }
    }
    font_state.glyph_cache_bytes -= ImageBytes(g);
    MemFree(g.image);
    memset(&g, 0, sizeof g);
    if (free_slot_count < GLYPH_SLOTS) free_slots[free_slot_count++] = slot;  // a slot made by hand is in no stack
}

// Evicts a slot in use chosen at random, other than `keep`: the first in use from
// a random place on. Returns 0 when there is none.
static int EvictRandomGlyph(int keep)
{
    int start = rand() % GLYPH_SLOTS;
    for (int i = 0; i < GLYPH_SLOTS; i++) {
        int slot = (start + i) % GLYPH_SLOTS;
        if (slot != keep && font_state.glyph_slots[slot].in_use) {
            EvictGlyph(slot);
            return 1;
        }
    }
    return 0;
}

// A free slot, taken out of the free stack; when every slot is in use, one
// chosen at random is evicted first.
static int TakeFreeSlot()
{
    // No slot free and none in use: the cache was never emptied (the engine not
    // started yet), so its free stack is not filled.
    if (free_slot_count == 0 && !EvictRandomGlyph(-1)) EmptyGlyphCache();
    return free_slots[--free_slot_count];
}

// The first Unicode map in the face's own order: platform 3 / encoding 1
// (Windows Unicode) or 0 / 0 (Apple Unicode).
static FT_CharMap FindUnicodeMap(FT_Face face)
{
    for (int i = 0; i < face->num_charmaps; i++) {
        FT_CharMap map = face->charmaps[i];
        if ((map->platform_id == 3 && map->encoding_id == 1) || (map->platform_id == 0 && map->encoding_id == 0))
            return map;
    }
    return nullptr;
}

int RenderGlyph(int code, int size, FontRecord *font, int key)
{
    int slot = TakeFreeSlot();
    GlyphSlot &g = font_state.glyph_slots[slot];
    g.in_use = 1;
    g.key = key;
    g.size = size;
    g.code = code;
    int *chain = &font_state.glyph_chains[GlyphChain(code, size, key)];
    g.next = *chain;
    *chain = slot;

    FT_Face face = font->face;
    if (!face || FT_Activate_Size(font->instance) != 0 ||
        FT_Set_Char_Size(face, (FT_F26Dot6)size * 64, (FT_F26Dot6)size * 64, kDpi, kDpi) != 0) {
        FontError("Could not reset instance");
        return slot;
    }
    font->instance_metrics.point_size = size * 64;
    ReadInstanceMetrics(font);

    font->charmap = FindUnicodeMap(face);
    if (!font->charmap) {
        FontError("Font doesn't contain unicode table");
        return slot;
    }
    FT_Set_Charmap(face, font->charmap);
    // A code point the map lacks gives glyph 0, the font's missing-glyph box.
    FT_UInt index = code >= 0 ? FT_Get_Char_Index(face, (FT_ULong)code) : 0;
    g.missing = index == 0;
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FontError("can't load truetype char!");
        return slot;
    }
    font->glyph = face->glyph;
    if (!GlyphImage(font, &g.image, &g.width, &g.height, &g.x_offset, &g.y_offset)) {
        FontError("error in Kv_Render_Single_Glyph!");
        return slot;
    }
    // Advance rounded to whole pixels: trunc(advance / 64 + 0.5).
    g.advance = (int)((double)font->metrics.advance / 64.0 + 0.5);
    font_state.glyph_cache_bytes += ImageBytes(g);
    while (font_state.glyph_cache_bytes > GLYPH_CACHE_BYTES && EvictRandomGlyph(slot)) {}
    return slot;
}

int GlyphImage(FontRecord *font, uint32_t **image, int *width, int *height, int *x_offset, int *y_offset)
{
    FT_GlyphSlot glyph = font->glyph;
    FT_Outline *outline = &glyph->outline;
    FT_BBox box;
    FT_Outline_Get_CBox(outline, &box);
    // Grid-fit: minimum down, maximum up to whole pixels (64ths).
    box.xMin &= ~63L;
    box.yMin &= ~63L;
    box.xMax = (box.xMax + 63) & ~63L;
    box.yMax = (box.yMax + 63) & ~63L;
    font->metrics.x_min = box.xMin;
    font->metrics.y_min = box.yMin;
    font->metrics.x_max = box.xMax;
    font->metrics.y_max = box.yMax;
    font->metrics.bearing_x = glyph->metrics.horiBearingX;
    font->metrics.bearing_y = glyph->metrics.horiBearingY;
    font->metrics.advance = glyph->metrics.horiAdvance;

    // The pixmap: (ppem + 32) square, rows padded to 4 bytes. FreeType's buffer
    // runs top row first; pixmap row k counted from the bottom is buffer row
    // rows - 1 - k.
    long columns = font->instance_metrics.x_ppem + 32L;
    long rows = font->instance_metrics.y_ppem + 32L;
    long pitch = (columns + 3) & ~3L;
    if (pitch * rows > kMaxPixmapBytes) {
        printf("cant alloc bitmap! size=%li\a\n", pitch * rows);
        return 0;
    }
    unsigned char *pixmap = (unsigned char *)MemAlloc((size_t)(pitch * rows));
    if (!pixmap) {
        printf("cant alloc bitmap! size=%li\a\n", pitch * rows);
        return 0;
    }
    memset(pixmap, 0, (size_t)(pitch * rows));
    FT_Bitmap bitmap;
    memset(&bitmap, 0, sizeof bitmap);
    bitmap.rows = (unsigned)rows;
    bitmap.width = (unsigned)columns;
    bitmap.pitch = (int)pitch;
    bitmap.buffer = pixmap;
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    // Whatever of the outline lies outside the pixmap is clipped by the
    // rasteriser; the image below reads only inside the pixmap.
    FT_Outline_Translate(outline, -box.xMin, -box.yMin);
    FT_Outline_Get_Bitmap(library, outline, &bitmap);
    FT_Outline_Translate(outline, box.xMin, box.yMin);

    int x0 = (int)(box.xMin / 64), y0 = (int)(box.yMin / 64);
    int x1 = (int)(box.xMax / 64), y1 = (int)(box.yMax / 64);
    int w = x1 - x0 + 1, h = y1 - y0 + 1;
    uint32_t *pixels = (uint32_t *)MemAlloc((size_t)w * (size_t)h * sizeof(uint32_t));
    if (!pixels) {
        MemFree(pixmap);
        return 0;
    }
    for (int k = 0; k < h; k++) {
        uint32_t *out = pixels + (size_t)(h - 1 - k) * (size_t)w;
        const unsigned char *in = k < rows ? pixmap + (rows - 1 - k) * pitch : nullptr;
        for (int x = 0; x < w; x++) {
            uint32_t c = in && x < columns ? QuantizeCoverage(in[x]) : 0;
            out[x] = c * 0x01010101u;
        }
    }
    MemFree(pixmap);
    *image = pixels;
    *width = w;
    *height = h;
    *x_offset = x0;
    *y_offset = -y1;
    return 1;
}

void DrawGlyph(uint32_t *page, int page_width, int page_height, int x, int y, int slot, int r, int g, int b)
{
    const GlyphSlot &glyph = font_state.glyph_slots[slot];
    if (!glyph.image) {
        FontError("data NULL in Renderkvchar!");
        return;
    }
    if (!page) return;
    int left = x + glyph.x_offset, top = y + glyph.y_offset;
    if (r >= 255 && g >= 255 && b >= 255) {
        AddImage(page, page_width, page_height, left, top, glyph.image, glyph.width, glyph.height);
        return;
    }
    for (int row = 0; row < glyph.height; row++) {
        int py = top + row;
        if (py < 0 || py >= page_height) continue;
        const uint32_t *in = glyph.image + (size_t)row * (size_t)glyph.width;
        uint32_t *out = page + (size_t)py * (size_t)page_width;
        for (int col = 0; col < glyph.width; col++) {
            int px = left + col;
            uint32_t c = in[col] & 255;
            // No coverage, no change: the blend below would darken the page by
            // 1/256 under every empty glyph pixel.
            if (px < 0 || px >= page_width || c == 0) continue;
            uint32_t p = out[px];
            // Per channel (page * (255 - c) + colour * c) >> 8: a division by
            // 256, so full coverage of 200 gives 199.
            uint32_t pr = (p >> 16) & 255, pg = (p >> 8) & 255, pb = p & 255;
            pr = (pr * (255 - c) + (uint32_t)r * c) >> 8;
            pg = (pg * (255 - c) + (uint32_t)g * c) >> 8;
            pb = (pb * (255 - c) + (uint32_t)b * c) >> 8;
            out[px] = (pr << 16) | (pg << 8) | pb;
        }
    }
}

void SetMissingGlyphHook(void (*hook)(int code, const char *file_name)) { missing_glyph_hook = hook; }

static int CachedGlyph(uint32_t code, int size, FontRecord *font, int key, const char *file_name)
{
    int slot = FindGlyph((int)code, size, key);
    if (slot < 0) slot = RenderGlyph((int)code, size, font, key);
    if (font_state.glyph_slots[slot].missing && missing_glyph_hook) missing_glyph_hook((int)code, file_name);
    return slot;
}

int DrawChars(uint32_t *page, const char *text, int count, int x, int y, int size, int underline, int page_width,
              int page_height, int r, int g, int b, FontRecord *font, const char *file_name, int encoding)
{
    int key = FontKeyIndex(file_name);
    uint32_t colour = (uint32_t)r * 65536u + (uint32_t)g * 256u + (uint32_t)b;
    for (int i = 0; i < count;) {
        uint32_t code = NextCharacter(text, count, &i, encoding);
        int slot = CachedGlyph(code, size, font, key, file_name);
        DrawGlyph(page, page_width, page_height, x, y, slot, r, g, b);
        int advance = font_state.glyph_slots[slot].advance;
        int line_y = y + 2;  // one pixel line two rows below the baseline
        if (code != ' ' && underline && page && line_y >= 0 && line_y < page_height) {
            uint32_t *row = page + (size_t)line_y * (size_t)page_width;
            for (int k = 0; k < advance; k++)
                if (x + k >= 0 && x + k < page_width) row[x + k] = colour;
        }
        x += advance;
    }
    return x;
}

int DrawString(uint32_t *page, const char *text, int x, int y, int size, int underline, int page_width, int page_height,
               int r, int g, int b, FontRecord *font, const char *file_name)
{
    return DrawChars(page, text, (int)strlen(text), x, y, size, underline, page_width, page_height, r, g, b, font,
                     file_name);
}

int MeasureChars(const char *text, int count, int size, FontRecord *font, const char *file_name, int encoding)
{
    int key = FontKeyIndex(file_name);
    int width = 0;
    for (int i = 0; i < count;) {
        uint32_t code = NextCharacter(text, count, &i, encoding);
        width += font_state.glyph_slots[CachedGlyph(code, size, font, key, file_name)].advance;
    }
    return width;
}

int StringWidth(const char *text, int size, FontRecord *font, const char *file_name)
{
    return MeasureChars(text, (int)strlen(text), size, font, file_name);
}
