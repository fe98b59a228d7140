// Content lookup inside the magazine directory (the working directory).
// Magazines are written on case-insensitive file systems, so a name component
// that does not exist as written is matched ignoring ASCII letter case.
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "files/stream.h"

namespace fs = std::filesystem;

static char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

static bool EqualIgnoringCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

static bool HasWantedType(const fs::path &path, bool want_directory)
{
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) return false;
    return fs::is_directory(status) == want_directory;
}

// The entry of `folder` that is `component` as written or, failing that, the
// byte-wise smallest one equal to it ignoring case (so the choice does not depend
// on the order the directory lists its entries in).
static bool ResolveComponent(const fs::path &folder, const std::string &component, bool want_directory,
                             fs::path *resolved)
{
    fs::path exact = folder / component;
    if (HasWantedType(exact, want_directory)) {
        *resolved = exact;
        return true;
    }
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
    if (error) return false;
    std::string best;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::string entry = it->path().filename().string();
        if (!EqualIgnoringCase(entry, component)) continue;
        if (!HasWantedType(folder / entry, want_directory)) continue;
        if (best.empty() || entry < best) best = entry;
    }
    if (best.empty()) return false;
    *resolved = folder / best;
    return true;
}

int FindContentFile(const char *name, char *out, int out_size)
{
    if (!name || !*name || !out || out_size <= 0) return 0;
    if (name[0] == '/' || name[0] == '\\') return 0;  // absolute: outside the magazine
    std::string components[256];
    int count = 0;
    std::string part;
    for (const char *p = name;; p++) {
        if (*p == '/' || *p == '\\' || *p == 0) {
            if (part == "..") return 0;
            if (!part.empty() && part != ".") {
                if (count == 256) return 0;
                components[count++] = part;
            }
            part.clear();
            if (!*p) break;
        } else {
            part += *p;
        }
    }
    if (count == 0) return 0;
    fs::path path;
    for (int i = 0; i < count; i++)
        if (!ResolveComponent(path, components[i], i + 1 < count, &path)) return 0;
    std::string result = path.string();
    if (result.size() + 1 > static_cast<size_t>(out_size)) return 0;
    memcpy(out, result.c_str(), result.size() + 1);
    return 1;
}
