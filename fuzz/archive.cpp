// Fuzzes the archive directory reader and the opening of every entry, the path
// StreamOpen takes for archive content.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/archive.h"
#include "files/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    FILE *file = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!file) return 0;
    ArchiveDirectory directory;
    if (ReadArchiveDirectory(file, &directory)) {
        for (int i = 0; i < directory.count; i++) {
            const ArchiveEntry &entry = directory.entries[i];
            int length = -1;
            unsigned char *content = ReadArchiveEntry(&directory, i, &length);
            if (content) {
                if (length != static_cast<int>(entry.unpacked_size) || content[length] != 0) __builtin_trap();
                MemFree(content);
            }
            if (entry.name[ARCHIVE_NAME_SIZE - 1] == 0 && FindArchiveEntry(&directory, entry.name) > i)
                __builtin_trap();  // the first entry of a name is the one found
        }
        FreeArchiveDirectory(&directory);
    }
    fclose(file);
    return 0;
}
