// Faults of the exit scene in play-run shots of its copies (see exit_shots.h).
#include "exit_shots.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/memory.h"
#include "image/png.h"

namespace {

struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    int Red(int x, int y) const { return (int)(pixels[(size_t)y * width + x] >> 16 & 0xFF); }
    int Green(int x, int y) const { return (int)(pixels[(size_t)y * width + x] >> 8 & 0xFF); }
    int Blue(int x, int y) const { return (int)(pixels[(size_t)y * width + x] & 0xFF); }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    bool Marker(int x, int y) const
    {
        int g = Green(x, y);
        return Red(x, y) >= g + EXIT_MARKER_MARGIN && Blue(x, y) >= g + EXIT_MARKER_MARGIN;
    }
    bool Receiver(int x, int y) const
    {
        if (!Inside(x, y)) return false;
        return Red(x, y) <= EXIT_RECEIVER_TINT && Blue(x, y) <= EXIT_RECEIVER_TINT &&
               Green(x, y) >= EXIT_RECEIVER_GREEN;
    }
};

int LoadShot(const std::string &path, Shot *shot)
{
    uint32_t *pixels = LoadPNG(path.c_str(), &shot->width, &shot->height);
    if (!pixels) return 0;
    shot->pixels.assign(pixels, pixels + (size_t)shot->width * shot->height);
    MemFree(pixels);
    return 1;
}

// The shots of a folder, "t" and a number ".png", in order of their names.
std::vector<std::string> ListShots(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > 5 && name[0] == 't' && name.compare(name.size() - 4, 4, ".png") == 0) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

int CountMarkers(const Shot &marked, const Shot &bare)
{
    int count = 0;
    for (int y = 0; y < marked.height; y++)
        for (int x = 0; x < marked.width; x++) count += marked.Marker(x, y) && !bare.Marker(x, y);
    return count;
}

struct Stripes {
    int count = 0;    // runs longer than EXIT_STRIPE_RUN
    int longest = 0;  // the longest run of dips
};

// Dips across the direction (dx, dy) to the neighbours, in runs along the other.
void FindStripes(const Shot &shot, int dx, int dy, Stripes *stripes)
{
    auto dip = [&](int x, int y) {
        if (!shot.Receiver(x, y) || !shot.Receiver(x - dx, y - dy) || !shot.Receiver(x + dx, y + dy)) return false;
        int g = shot.Green(x, y);
        return g + EXIT_DIP < shot.Green(x - dx, y - dy) && g + EXIT_DIP < shot.Green(x + dx, y + dy);
    };
    // Runs go along x for dips across y, and along y for dips across x.
    int lines = dy ? shot.height : shot.width, length = dy ? shot.width : shot.height;
    for (int line = 0; line < lines; line++) {
        int run = 0;
        for (int i = 0; i <= length; i++) {
            bool here = i < length && (dy ? dip(i, line) : dip(line, i));
            if (here) {
                run++;
                continue;
            }
            stripes->longest = std::max(stripes->longest, run);
            stripes->count += run > EXIT_STRIPE_RUN;
            run = 0;
        }
    }
}

struct ShadowEdges {
    int pixels = 0;   // lit pixels beside the shadow
    int jitter = 0;   // of them, those whose cell reaches one pixel farther than EXIT_SHADOW_EDGE
    int steep = 0;    // those whose cell reaches farther still
    int largest = 0;  // the farthest reach
    int cut = 0;      // shadow pixels beside a run of plain ones
};

// What the marked copy's lamp takes from a receiver pixel that the bare copy's
// leaves whole: its texel's share of the pattern when lit, EXIT_SHADOW_LOSS in
// the hand's shadow; -1 where either copy shows no receiver.
int Loss(const Shot &marked, const Shot &bare, int x, int y)
{
    if (!marked.Receiver(x, y) || !bare.Receiver(x, y)) return -1;
    return bare.Green(x, y) - marked.Green(x, y);
}

bool InShadow(int loss) { return loss >= EXIT_SHADOW_LOSS - 2 && loss <= EXIT_SHADOW_LOSS + 2; }
bool Lit(int loss) { return loss > 0 && loss <= 9 * EXIT_PATTERN_STEP && loss % EXIT_PATTERN_STEP == 0; }

// From the lit pixel (x, y) away from its shadowed neighbour, along (dx, dy): how
// many pixels its texel covers, up to the next texel (another share of the
// pattern, or shadow); 0 when the run leaves the receivers first or goes on past
// 64 pixels.
int CellReach(const Shot &marked, const Shot &bare, int x, int y, int dx, int dy)
{
    int loss = Loss(marked, bare, x, y);
    for (int reach = 1; reach < 64; reach++) {
        int next = Loss(marked, bare, x + dx * reach, y + dy * reach);
        if (next == loss) continue;
        return Lit(next) || InShadow(next) ? reach : 0;
    }
    return 0;
}

// 1 when the pixels next to (x, y) along (dx, dy) are plain receivers (no loss)
// for EXIT_CUT_RUN pixels: the lamp does not reach them (a speck of dust that
// saturates both copies alike, a sparkle up to 5 pixels across, is no such run).
bool PlainBeyond(const Shot &marked, const Shot &bare, int x, int y, int dx, int dy)
{
    for (int k = 1; k <= EXIT_CUT_RUN; k++)
        if (Loss(marked, bare, x + dx * k, y + dy * k) != 0) return false;
    return true;
}

void MeasureShadowEdges(const Shot &marked, const Shot &bare, ShadowEdges *edges)
{
    static const int directions[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int y = 0; y < marked.height; y++)
        for (int x = 0; x < marked.width; x++) {
            int loss = Loss(marked, bare, x, y);
            if (InShadow(loss)) {
                for (const auto &d : directions) edges->cut += PlainBeyond(marked, bare, x, y, d[0], d[1]);
                continue;
            }
            if (!Lit(loss)) continue;
            int reach = 0;
            for (const auto &d : directions)  // the neighbour that may lie in shadow
                if (InShadow(Loss(marked, bare, x + d[0], y + d[1])))
                    reach = std::max(reach, CellReach(marked, bare, x, y, -d[0], -d[1]));
            if (!reach) continue;
            edges->pixels++;
            edges->jitter += reach == EXIT_SHADOW_EDGE + 1;
            edges->steep += reach > EXIT_SHADOW_EDGE + 1;
            edges->largest = std::max(edges->largest, reach);
        }
}

}  // namespace

int MeasureExitShots(const std::string &marked_folder, const std::string &bare_folder)
{
    std::vector<std::string> names = ListShots(marked_folder);
    if (names.empty()) {
        fprintf(stderr, "velq-demo: no shots t*.png in %s\n", marked_folder.c_str());
        return 0;
    }
    int markers = 0, shadowed_shots = 0, faulty_shots = 0;
    Stripes stripes;
    ShadowEdges edges;
    for (const std::string &name : names) {
        Shot marked, bare;
        if (!LoadShot(marked_folder + "/" + name, &marked) || !LoadShot(bare_folder + "/" + name, &bare)) return 0;
        int shot_markers = CountMarkers(marked, bare);
        Stripes shot_stripes;
        FindStripes(bare, 0, 1, &shot_stripes);
        FindStripes(bare, 1, 0, &shot_stripes);
        ShadowEdges shot_edges;
        MeasureShadowEdges(marked, bare, &shot_edges);
        markers += shot_markers;
        stripes.count += shot_stripes.count;
        stripes.longest = std::max(stripes.longest, shot_stripes.longest);
        edges.pixels += shot_edges.pixels;
        edges.jitter += shot_edges.jitter;
        edges.steep += shot_edges.steep;
        edges.largest = std::max(edges.largest, shot_edges.largest);
        edges.cut += shot_edges.cut;
        shadowed_shots += shot_edges.pixels > 0;
        if (!shot_markers && !shot_stripes.count && !shot_edges.steep && !shot_edges.cut) continue;
        faulty_shots++;
        printf("%s: %d marker pixels, %d stripes (longest %d pixels), %d of %d shadow edge pixels in steps above %d "
               "pixels (up to %d), %d cut off\n",
               name.c_str(), shot_markers, shot_stripes.count, shot_stripes.longest, shot_edges.steep,
               shot_edges.pixels, EXIT_SHADOW_EDGE + 1, shot_edges.largest, shot_edges.cut);
    }
    // The one-pixel allowance, over the whole scene.
    bool jitter_ok = (int64_t)edges.jitter * 100 <= (int64_t)edges.pixels * EXIT_JITTER_PERCENT;
    printf("exit shots: %zu shots, %d with a fault: %d marker pixels (none allowed); %d stripes, the longest run of "
           "dips %d pixels (none above %d allowed); shadow edges in %d shots, %d pixels, steps up to %d pixels: "
           "%d pixels in %d-pixel steps (at most %d%% allowed), %d in higher ones (none allowed); %d shadow pixels "
           "cut off (none allowed)\n",
           names.size(), faulty_shots, markers, stripes.count, stripes.longest, EXIT_STRIPE_RUN, shadowed_shots,
           edges.pixels, edges.largest, edges.jitter, EXIT_SHADOW_EDGE + 1, EXIT_JITTER_PERCENT, edges.steep,
           edges.cut);
    if (shadowed_shots == 0) printf("exit shots: the hand's shadow shows in no shot\n");
    return faulty_shots == 0 && jitter_ok && shadowed_shots > 0;
}
