// velq-demo new DIR (see starter.h): the catalogue, the article, the music and
// the sounds, the pictures, the fonts and the exit scene, as loose files.
#include "starter.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "fonts.h"
#include "music.h"
#include "pictures.h"
#include "sfx.h"
#include "writers.h"

// Lines end in CR LF; VELQ reads CR LF, CR and LF line ends alike.
static const char *const kStarterCatalogue[] = {
    "topic start Your first magazine",
    "start welcome.txt Your magazine starts here~Start",
    "!music main velq.mod",
    "!sound article article.wav",
    "!sound page page.wav",
    "!sound back back.wav",
};

// A line break in the file is a space on the page: each paragraph starts on the
// line of the tag before it.
static const char *const kStarterArticle[] = {
    "<rem What each file of this magazine does: the first thing to rewrite.>"
    "<font serif><size 20><color F2C14E>Your magazine starts here<br><font verdana><size 10><color E6E6E6><aj>This",
    "magazine was made by <b>velq-demo new</b>. Every file in its folder is yours to change, and",
    "this article says which file does what. Rewrite it, or start your own beside it.",
    "<br><br><size 12><color 9FD3FF>The words<br><size 10><color E6E6E6><b>velq.cfg</b> is the catalogue: one line",
    "<font mono>topic KEY Title<font verdana> for each topic of the menu, one line",
    "<font mono>KEY file.txt Title<font verdana> for each article filed under it (a tilde splits its title",
    "into the two parts the bars show), then the music and the three sounds.",
    "<b>welcome.txt</b> is this article: plain text, with tags in angle brackets for fonts,",
    "sizes, colours, pictures, links and new pages. Save articles as UTF-8; any line ends will do.",
    "<br><br><size 12><color 9FD3FF>The pictures<br><size 10><color E6E6E6><b>_full.jpg</b> is the background of both",
    "screens, <b>_help1.jpg</b> and <b>_help2.jpg</b> are the bottom bars of the menu and of this screen,",
    "<b>_topbar.jpg</b> is the bar above it. Their small labels show where VELQ draws the",
    "titles, the page number and the clock: paint your own at the same sizes, as BMP,",
    "JPEG or PNG. <b>_clkfont.bmp</b> holds the clock's ten digits side by side.",
    "<br><br><right><color B8B8B8><i>Press the right arrow key to turn the page.</i>",
    "<newpage><left><font serif><size 20><color F2C14E>Sound, the exit and the check<br><font verdana><size 10>"
    "<color E6E6E6><aj><b>velq.mod</b> is the music. <b>article.wav</b>, <b>page.wav</b> and",
    "<b>back.wav</b> are the sounds of a new article, a turned page and the way back to the",
    "menu: 8-bit mono WAV files.",
    "<br><br><b>handp.p3d</b> and <b>handp.pkf</b> are the scene shown when the reader leaves, and its",
    "camera path, with <b>sky.bmp</b>, <b>floor.bmp</b> and the flare sprite <b>lens.bmp</b>. The page",
    "you are reading stands on the floor under the sky, which closes the scene all round: the",
    "screen is not cleared between the scene's frames, so a scene must cover every pixel of",
    "every frame. The fonts live in the folder <b>data</b>, with their licence.",
    "<br><br><size 12><color 9FD3FF>Check, then read<br><size 10><color E6E6E6>In this folder,",
    "<font mono>velq-lint --strict<font verdana> checks everything the way the viewer reads it and names",
    "each fault with its file, line and column; <font mono>velq --data .<font verdana> shows the magazine.",
    "The README's table lists every file a magazine needs, its size and where VELQ draws it.<br>",
};

// "First Light": the starter magazine's music, D major, 96 beats a minute.
static const char *const kStarterScore = R"(title First Light
speed 6
tempo 96

pattern a
chords D Bm G A
drums  k.......s.......|k.......s.......|k.......s.......|k...k...s...s.s.
bass   1.......5.......
lead   F#2:8 A-2:8 | D-3:12 B-2:4 | G-2:8 B-2:4 D-3:4 | C#3:12 r:4

pattern b
chords G A F#m Bm
drums  k...h...s...h...|k...h...s...h...|k...h...s...h...|k.k.h...s.s.s.s.
bass   1...5...8...5...
lead   B-2:4 D-3:4 G-3:8 | A-3:6 G-3:2 E-3:8 | F#3:4 E-3:4 D-3:4 C#3:4 | B-2:12 r:4

order a b a b
loop a
)";

// Each line, the last one included, gets CR LF after it, and the whole text goes to WriteBytes as
// one byte vector, whose result is returned.
static int WriteLines(const std::string &path, const char *const *lines, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; i++) text += std::string(lines[i]) + "\r\n";
    return WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A new folder, or an empty one: nothing the author has is ever overwritten.
static int PrepareEmptyFolder(const std::string &folder)
{
    struct stat info;
    // Any stat failure is taken to mean the folder is missing, so MakeFolders creates it, parents
    // included, and its result decides the outcome.
    if (stat(folder.c_str(), &info) != 0) return MakeFolders(folder);
    // A path that exists but is a file or anything else besides a folder is refused with a message
    // rather than written beside or over.
    if (!S_ISDIR(info.st_mode)) {
        fprintf(stderr, "velq-demo: %s exists and is not a folder\n", folder.c_str());
        return 0;
    }
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        fprintf(stderr, "velq-demo: cannot read %s: %s\n", folder.c_str(), strerror(errno));
        return 0;
    }
    // The scan reads every entry to the end instead of stopping at the first one found, so the
    // directory handle is always closed on the single path below.
    int empty = 1;
    // Only "." and ".." are ignored; any other entry, a hidden file included, makes the folder
    // count as not empty.
    while (dirent *entry = readdir(dir))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) empty = 0;
    closedir(dir);
    // An empty folder returns 1 with no message; a non-empty one prints why and returns 0.
    if (!empty)
        fprintf(stderr,
                "velq-demo: %s is not empty: the starter magazine is written only into a new or empty folder, "
                "so that nothing already there is overwritten\n",
                folder.c_str());
    return empty;
}

// The demo magazine's clock digits, and the colour behind them (the commonest).
static Canvas DrawClockDigits(Rgb *panel)
{
    // If no `_clkfont.bmp` entry exists, `digits` stays default-built with no pixels, and
    // WritePictures then fails on its empty check. If there are two such entries, the last one
    // wins.
    Canvas digits;
    for (int i = 0; i < magazine_picture_count; i++)
        if (strcmp(magazine_pictures[i].name, "_clkfont.bmp") == 0) digits = magazine_pictures[i].draw();
    std::map<uint32_t, int> counts;
    uint32_t commonest = 0;
    // The comparison is strict, so on a tie the colour that reached the count first is kept. For
    // pixels A, B, B, A: A leads at 1, B takes over at 2, and A's later 2 does not replace it.
    for (uint32_t p : digits.pixels)
        if (++counts[p] > counts[commonest]) commonest = p;
    *panel = Rgb{(float)(commonest >> 16 & 255), (float)(commonest >> 8 & 255), (float)(commonest & 255)};
    return digits;
}

static int WritePictures(const std::string &folder)
{
    // The fonts are opened first because the bars and labels are drawn with them. Once opened,
    // every path reaches CloseBuilderFonts, since the result is kept in `ok` instead of being
    // returned early.
    if (!OpenBuilderFonts(FontSourceDir())) return 0;
    Rgb panel;
    Canvas digits = DrawClockDigits(&panel);
    // The chain stops at the first failed draw or write, so the files after it are not written.
    // The clock colour found above feeds both bottom bars.
    int ok = !digits.pixels.empty() && WriteBMP24(folder + "/_clkfont.bmp", digits) &&
             WriteJPEG(folder + "/_full.jpg", DrawStarterFull()) &&
             WriteJPEG(folder + "/_help1.jpg", DrawStarterMenuBar(panel)) &&
             WriteJPEG(folder + "/_help2.jpg", DrawStarterArticleBar(panel)) &&
             WriteJPEG(folder + "/_topbar.jpg", DrawStarterTopBar()) &&
             WriteBMP24(folder + "/sky.bmp", DrawStarterSky()) && WriteBMP24(folder + "/floor.bmp", DrawStarterFloor());
    // Trouble the fonts reported while drawing fails this step even when every file was written.
    ok = ok && !FontTroubleSeen();
    CloseBuilderFonts();
    return ok;
}

static int WriteSounds(const std::string &folder)
{
    std::vector<uint8_t> module;
    std::string error;
    // The score is compiled before anything is written, so a bad score leaves no sound files. The
    // error text is expected to begin with its line.
    if (!ComposeModule(kStarterScore, module, error)) {
        fprintf(stderr, "velq-demo: the starter's score, line %s\n", error.c_str());
        return 0;
    }
    // The module comes first, then the three effects, each written at SFX_RATE. The chain stops at
    // the first failure.
    return WriteBytes(folder + "/velq.mod", module) &&
           WriteWAV8(folder + "/article.wav", MakeArticleSound(), SFX_RATE) &&
           WriteWAV8(folder + "/page.wav", MakePageSound(), SFX_RATE) &&
           WriteWAV8(folder + "/back.wav", MakeBackSound(), SFX_RATE);
}

int WriteStarterMagazine(const std::string &folder)
{
    // Without the fonts nothing is written: a half magazine would only be refused
    // as a folder that is not empty when the author tries again.
    if (!FontSourceDir() || !PrepareEmptyFolder(folder) || !MakeFolders(folder + "/data")) return 0;
    // The order is catalogue, article, pictures, sounds, fonts into `data`, then the scene,
    // stopping at the first failure. Files written before a later failure stay, so the folder is
    // no longer empty for a retry.
    return WriteLines(folder + "/velq.cfg", kStarterCatalogue, sizeof kStarterCatalogue / sizeof *kStarterCatalogue) &&
           WriteLines(folder + "/welcome.txt", kStarterArticle, sizeof kStarterArticle / sizeof *kStarterArticle) &&
           WritePictures(folder) && WriteSounds(folder) && CopyMagazineFonts(folder + "/data") &&
           WriteStarterScene(folder);
}
