// The magazine fonts (see fonts.h).
#include "fonts.h"

#include <cstdio>

#include "platform/platform.h"
#include "writers.h"

// Returns a pointer into a static buffer, so every caller shares one string; when the lookup fails
// it returns null on this and every later call, and the message is printed only once.
const char *FontSourceDir()
{
    // Looked up once: every picture and every copy of a run uses the same folder.
    static char folder[DATA_PATH_LENGTH];
    static int looked_up = 0, found = 0;
    if (!looked_up) {
        char looked[2 * DATA_PATH_LENGTH];
        // This is set before the lookup, so a failed search is neither retried nor reported again.
        looked_up = 1;
        found = FindDataFolder("fonts", folder, sizeof folder, looked, sizeof looked);
        if (!found)
            fprintf(stderr,
                    "velq-demo: the DejaVu fonts are not in %s: build VELQ again (its build folder holds "
                    "them), or install it again\n",
                    looked);
    }
    return found ? folder : nullptr;
}

const char *FontLicenceFile()
{
    // The extra 32 bytes leave room for "/LICENSE-DejaVu.txt" and its terminator. Each call
    // rewrites this same buffer.
    static char file[DATA_PATH_LENGTH + 32];
    const char *folder = FontSourceDir();
    if (!folder) return nullptr;
    snprintf(file, sizeof file, "%s/LICENSE-DejaVu.txt", folder);
    return file;
}

// Each row gives the name written into the magazine first, then the DejaVu file it is copied from.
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
    // Checking first guarantees that the std::string built from FontSourceDir below never starts
    // from null.
    if (!FontSourceDir()) return 0;
    // This stops at the first copy that fails. Faces already copied stay in `data_dir`, and the
    // licence is not copied.
    for (const auto &font : magazine_fonts)
        if (!CopyFileBytes(std::string(FontSourceDir()) + "/" + font[1], data_dir + "/" + font[0])) return 0;
    return CopyFileBytes(FontLicenceFile(), data_dir + "/LICENSE-DejaVu.txt");
}
