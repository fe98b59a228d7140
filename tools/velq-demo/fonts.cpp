// The magazine fonts (see fonts.h).
#include "fonts.h"

#include "writers.h"

// Both found when the build is configured.
const char *FontSourceDir() { return VELQ_FONT_DIR; }
const char *FontLicenceFile() { return VELQ_FONT_LICENCE; }

const char *const magazine_fonts[MAGAZINE_FONT_COUNT][2] = {
    {"verdana.TTF", "DejaVuSans.ttf"},
    {"verdanaB.TTF", "DejaVuSans-Bold.ttf"},
    {"verdanaI.TTF", "DejaVuSans-Oblique.ttf"},
    {"verdanaZ.TTF", "DejaVuSans-BoldOblique.ttf"},
    {"serif.TTF", "DejaVuSerif.ttf"},
    {"serifB.TTF", "DejaVuSerif-Bold.ttf"},
    {"serifI.TTF", "DejaVuSerif-Italic.ttf"},
    {"serifZ.TTF", "DejaVuSerif-BoldItalic.ttf"},
    {"mono.TTF", "DejaVuSansMono.ttf"},
    {"monoB.TTF", "DejaVuSansMono-Bold.ttf"},
    {"monoI.TTF", "DejaVuSansMono-Oblique.ttf"},
    {"monoZ.TTF", "DejaVuSansMono-BoldOblique.ttf"},
};

int CopyMagazineFonts(const std::string &data_dir)
{
    for (const auto &font : magazine_fonts)
        if (!CopyFileBytes(std::string(FontSourceDir()) + "/" + font[1], data_dir + "/" + font[0])) return 0;
    return CopyFileBytes(FontLicenceFile(), data_dir + "/LICENSE-DejaVu.txt");
}
