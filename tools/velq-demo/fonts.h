// The fonts a magazine built here carries: VELQ's family names (verdana, serif,
// mono, each regular and B, I, Z) stood in for by the DejaVu faces, with their
// licence. Where the DejaVu files are found is decided in one place,
// FontSourceDir, for the builder's own drawing and for the copies alike.
#pragma once
#include <string>

// The folder of the DejaVu faces and their licence (LICENSE-DejaVu.txt): the data
// folder "fonts", found from the program's own place as the viewer finds "demo"
// (build/fonts beside build/velq-demo, PREFIX/share/velq/fonts when installed), so
// that `velq-demo new` works from an installed, even moved, VELQ. Null, after a
// message on standard error naming the places looked in, when neither holds it.
const char *FontSourceDir();
// That folder's LICENSE-DejaVu.txt; null when the folder is not found.
const char *FontLicenceFile();

// The magazine's font files and the DejaVu faces that stand behind them.
enum { MAGAZINE_FONT_COUNT = 12 };
extern const char *const magazine_fonts[MAGAZINE_FONT_COUNT][2];

// Copies every face into `data_dir` under the magazine's names ("verdana.TTF",
// "verdanaB.TTF", ...) and the licence as "LICENSE-DejaVu.txt"; 0 after a message
// on standard error naming the file.
int CopyMagazineFonts(const std::string &data_dir);
