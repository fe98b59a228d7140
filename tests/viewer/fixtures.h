// Small fixtures the viewer tests build in code: a scratch magazine directory
// the test changes into, and 24-bit BMP files.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Creates a fresh directory under /tmp, changes into it and back out on destruction.
struct ScratchDir {
    std::string path;
    char previous[4096];
    ScratchDir()
    {
        char name[] = "/tmp/velq-viewer-XXXXXX";
        path = mkdtemp(name);
        if (!getcwd(previous, sizeof previous)) previous[0] = 0;
        if (chdir(path.c_str()) != 0) path.clear();
    }
    ~ScratchDir()
    {
        if (previous[0] && chdir(previous) != 0) return;
        std::string command = "rm -rf '" + path + "'";
        if (system(command.c_str()) != 0) return;
    }
    std::string File(const std::string &name) const { return path + "/" + name; }
};

// Writes a 24-bit bottom-up BMP; pixel(x, y) gives 0x00RRGGBB.
inline bool WriteBMP24(const std::string &file, int width, int height, const std::function<uint32_t(int, int)> &pixel)
{
    int row = (width * 3 + 3) & ~3;
    std::vector<uint8_t> out(54 + (size_t)row * height, 0);
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++) out[at + i] = (uint8_t)(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, (uint32_t)out.size());
    put32(10, 54);
    put32(14, 40);
    put32(18, (uint32_t)width);
    put32(22, (uint32_t)height);
    out[26] = 1;
    out[28] = 24;
    put32(34, (uint32_t)row * height);
    for (int y = 0; y < height; y++) {
        uint8_t *p = &out[54 + (size_t)(height - 1 - y) * row];
        for (int x = 0; x < width; x++) {
            uint32_t c = pixel(x, y);
            p[3 * x] = (uint8_t)c;
            p[3 * x + 1] = (uint8_t)(c >> 8);
            p[3 * x + 2] = (uint8_t)(c >> 16);
        }
    }
    FILE *f = fopen(file.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    return fclose(f) == 0 && ok;
}
