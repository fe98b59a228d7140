// Content lookup inside the magazine directory (the working directory).
// Magazines are written on case-insensitive file systems, so a name component
// that does not exist as written is matched ignoring ASCII letter case. What is
// found must be a regular file whose real path, symbolic links resolved, lies
// inside the magazine: a link out of it is refused like a ".." component.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "files/diskfile.h"
#include "files/names.h"
#include "files/stream.h"

static char content_refusal[FILE_REFUSAL_LENGTH];

const char *ContentRefusal() { return content_refusal; }

void SetContentRefusal(const char *text) { snprintf(content_refusal, sizeof content_refusal, "%s", text ? text : ""); }

static void Refuse(const char *name, const char *reason)
{
    if (reason) snprintf(content_refusal, sizeof content_refusal, "'%.60s' %.90s", name, reason);
}

namespace fs = std::filesystem;

// A folder on the way, or a regular file at the end. Anything else that exists
// there (a FIFO, a device, a socket) is noted as the reason nothing was found.
static bool HasWantedType(const fs::path &path, bool want_directory, const char **refusal)
{
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) return false;
    if (want_directory) return fs::is_directory(status);
    if (fs::is_regular_file(status)) return true;
    if (!fs::is_directory(status)) *refusal = "is not a regular file";
    return false;
}

// 1 when the real path of `found` lies inside the working directory's.
static int InsideMagazine(const char *found)
{
    char magazine[PATH_MAX], real[PATH_MAX];
    if (!realpath(".", magazine) || !realpath(found, real)) return 0;
    size_t length = strlen(magazine);
    if (length == 1) return 1;  // the magazine is "/": everything lies inside
    return strncmp(real, magazine, length) == 0 && real[length] == '/';
}

// The entry of `folder` that is `component` as written or, failing that, the
// byte-wise smallest one equal to it ignoring case (so the choice does not depend
// on the order the directory lists its entries in).
static bool ResolveComponent(const fs::path &folder, const std::string &component, bool want_directory,
                             fs::path *resolved, const char **refusal)
{
    fs::path exact = folder / component;
    if (HasWantedType(exact, want_directory, refusal)) {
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
        if (!NamesEqualIgnoringCase(entry.c_str(), component.c_str())) continue;
        if (!HasWantedType(folder / entry, want_directory, refusal)) continue;
        if (best.empty() || entry < best) best = entry;
    }
    if (best.empty()) return false;
    *resolved = folder / best;
    return true;
}

int FindContentFile(const char *name, char *out, int out_size)
{
    content_refusal[0] = 0;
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
    const char *refusal = nullptr;
    for (int i = 0; i < count; i++) {
        if (!ResolveComponent(path, components[i], i + 1 < count, &path, &refusal)) {
            Refuse(name, refusal);
            return 0;
        }
    }
    std::string result = path.string();
    if (!InsideMagazine(result.c_str())) {
        Refuse(name, "leads outside the magazine folder");
        return 0;
    }
    if (result.size() + 1 > static_cast<size_t>(out_size)) return 0;
    memcpy(out, result.c_str(), result.size() + 1);
    return 1;
}
