// velq-pack: builds, lists and unpacks the magazine archive "data\velq.dat".
// Entries are read back through the viewer's own archive reader and expander, so
// what velq-pack extracts is exactly what the viewer would see.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/diskfile.h"
#include "files/memory.h"

// These are the process's exit statuses besides 0, because main returns whatever each command
// gives back: 1 for unreadable input, a damaged archive or a failed write, and 2 for a bad command
// line.
enum { EXIT_FAILED = 1, EXIT_USAGE = 2 };

// In the form help2man reads for the manual page: "Usage:" and "or:" lines, then
// commands as indented tags with their text aligned beside them.
static const char usage_text[] = "Usage: velq-pack create ARCHIVE FILE...\n"
                                 "  or:  velq-pack list ARCHIVE\n"
                                 "  or:  velq-pack extract ARCHIVE NAME [OUTFILE]\n"
                                 "  or:  velq-pack --help | --version\n"
                                 "Packs the files of a VELQ magazine into one archive and reads them back.\n"
                                 "\n"
                                 "Commands:\n"
                                 "  create   writes ARCHIVE with one entry per FILE, named by its base name, in\n"
                                 "           the order given; JPEG pictures are stored, everything else is\n"
                                 "           LZRW3-packed when that makes it smaller. An existing ARCHIVE is\n"
                                 "           replaced only if it is an archive.\n"
                                 "  list     prints size, stored size, method and name of every entry and\n"
                                 "           checks that each one reads back.\n"
                                 "  extract  writes the entry NAME (letter case ignored) to OUTFILE, or to\n"
                                 "           standard output without OUTFILE.\n"
                                 "\n"
                                 "Exit status: 0 done, 1 unreadable input or damaged archive, 2 bad command line.\n";

// Prints the problem, then the whole usage text, to standard error. It returns EXIT_USAGE so that
// callers can end with "return UsageError(...)".
static int UsageError(const char *problem)
{
    fprintf(stderr, "velq-pack: %s\n%s", problem, usage_text);
    return EXIT_USAGE;
}

// Prints "velq-pack: PATH: PROBLEM" and returns EXIT_FAILED, so each command can end with this as
// its status.
static int Fail(const char *path, const char *problem)
{
    fprintf(stderr, "velq-pack: %s: %s\n", path, problem);
    return EXIT_FAILED;
}

// Appends the whole file to `bytes` in 64 KiB chunks. Folders, devices and pipes are refused by
// the stat check before the file is opened. On any failure `problem` gets the reason and false is
// returned.
static bool ReadInput(const char *path, std::vector<unsigned char> *bytes, std::string *problem)
{
    struct stat info;
    if (stat(path, &info) != 0) {
        *problem = strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *problem = "not a regular file";
        return false;
    }
    FILE *file = fopen(path, "rb");
    if (!file) {
        *problem = strerror(errno);
        return false;
    }
    unsigned char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    // The loop ends with got == 0 both at end of file and on a read error, so ferror is what tells
    // the two apart.
    bool ok = !ferror(file);
    fclose(file);
    if (!ok) *problem = "read error";
    return ok;
}

// Writes through a temporary file in the same folder and renames it over `path`,
// so a failed run never leaves a half-written archive or output behind.
static bool WriteOutput(const char *path, const unsigned char *bytes, size_t size, std::string *problem)
{
    char why[FILE_REFUSAL_LENGTH];
    // On failure WriteFileReplacing leaves its reason in `why`, which is copied into `problem`
    // before the buffer goes out of scope.
    if (WriteFileReplacing(path, bytes, size, 0666, why, sizeof why)) return true;
    *problem = why;
    return false;
}

static const char *BaseName(const char *path)
{
    // Only '/' separates folders: "pics/a.jpg" gives "a.jpg", a path with no slash is its own
    // name, and a path ending in '/' gives an empty name.
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

static bool SameFile(const char *a, const char *b)
{
    struct stat first, second;
    // Device and inode are compared rather than names, so a link or another spelling of the
    // archive's path is still caught. The result is false when either path does not exist.
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// An existing file is replaced only when it is an archive itself: a mistyped
// command line must not overwrite an article or a picture.
static bool MayReplace(const char *archive_path)
{
    struct stat info;
    // A path that cannot be stat'ed is taken as absent and may be written.
    if (stat(archive_path, &info) != 0) return true;
    FILE *file = fopen(archive_path, "rb");
    // An existing file that cannot be opened for reading is never replaced.
    if (!file) return false;
    ArchiveDirectory directory;
    bool archive = ReadArchiveDirectory(file, &directory);
    if (archive) FreeArchiveDirectory(&directory);
    fclose(file);
    return archive;
}

static int Create(const char *archive_path, char **files, int count)
{
    // Every input is read before anything is built, and a failure on any file returns before the
    // archive is touched. `sources` point into `contents`, so those vectors must stay alive until
    // BuildArchive returns. Entries keep the command-line order.
    if (!MayReplace(archive_path)) return Fail(archive_path, "exists and is not an archive; not replaced");
    std::vector<std::vector<unsigned char>> contents(static_cast<size_t>(count));
    std::vector<ArchiveSource> sources(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        std::string problem;
        if (!ReadInput(files[i], &contents[i], &problem)) return Fail(files[i], problem.c_str());
        // This runs after the read. In "create out.dat a.txt out.dat" with out.dat already an
        // archive, MayReplace passes and out.dat reads fine, so this is what stops the run.
        if (SameFile(files[i], archive_path)) return Fail(files[i], "is the archive being written");
        const char *name = BaseName(files[i]);
        // The last field is IsJpegContent's answer from the name and the bytes. The usage text
        // says this is what keeps JPEG pictures stored rather than packed.
        sources[i] = {name, contents[i].data(), contents[i].size(),
                      IsJpegContent(name, contents[i].data(), contents[i].size())};
    }
    // The buffer starts empty, so Fail prints a defined string even if BuildArchive writes nothing
    // into it.
    char error[200] = "";
    size_t size = 0;
    unsigned char *image = BuildArchive(sources.data(), count, &size, error, sizeof error);
    if (!image) return Fail(archive_path, error);
    std::string problem;
    bool ok = WriteOutput(archive_path, image, size, &problem);
    MemFree(image);
    return ok ? 0 : Fail(archive_path, problem.c_str());
}

// Entry names come from the file: show them without control characters.
static std::string PrintableName(const ArchiveEntry &entry)
{
    std::string name;
    // Stops at the first NUL or at ARCHIVE_NAME_SIZE bytes, so a name that fills the field with no
    // terminator still ends at the field's edge. A tab in "a<TAB>b.txt" shows as "a?b.txt".
    for (int i = 0; i < ARCHIVE_NAME_SIZE && entry.name[i]; i++) {
        unsigned char c = static_cast<unsigned char>(entry.name[i]);
        name += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    return name;
}

static const char *MethodName(uint32_t method)
{
    // Any method number other than the two known ones shows as "?".
    return method == ARCHIVE_STORED ? "stored" : method == ARCHIVE_LZRW3 ? "lzrw3" : "?";
}

// Holds one open archive for a command and closes it on every return path. `ok` is true only when
// the file opened and its directory was read, and only then is the directory freed. `file` can be
// set while `ok` is false, which is how OpenProblem tells a damaged archive from one that would
// not open.
struct OpenArchiveFile {
    FILE *file = nullptr;
    ArchiveDirectory directory{};
    bool ok = false;
    explicit OpenArchiveFile(const char *path)
    {
        file = fopen(path, "rb");
        ok = file && ReadArchiveDirectory(file, &directory);
    }
    ~OpenArchiveFile()
    {
        if (ok) FreeArchiveDirectory(&directory);
        if (file) fclose(file);
    }
};

static int OpenProblem(const char *path, const OpenArchiveFile &archive)
{
    // When fopen failed, nothing else runs before this, so errno still holds fopen's reason.
    return Fail(path, archive.file ? "not an archive, or its directory is damaged" : strerror(errno));
}

static int List(const char *path)
{
    OpenArchiveFile archive(path);
    if (!archive.ok) return OpenProblem(path, archive);
    int status = 0;
    printf("%10s %10s %-6s %s\n", "size", "stored", "method", "name");
    // Each row is printed before its entry is read back, so a damaged entry is reported under its
    // own row and the listing goes on. The status becomes 1 if any entry fails.
    for (int i = 0; i < archive.directory.count; i++) {
        const ArchiveEntry &entry = archive.directory.entries[i];
        // A stored entry's stored size is its size: a stored 5000-byte JPEG shows "5000 5000
        // stored".
        uint32_t stored = entry.method == ARCHIVE_STORED ? entry.unpacked_size : entry.packed_size;
        std::string name = PrintableName(entry);
        printf("%10u %10u %-6s %s\n", entry.unpacked_size, stored, MethodName(entry.method), name.c_str());
        int size = 0;
        // The content is read only to prove it reads back, and is freed at once.
        unsigned char *content = ReadArchiveEntry(&archive.directory, i, &size);
        if (!content) {
            fprintf(stderr, "velq-pack: %s: entry %d '%s' is damaged\n", path, i + 1, name.c_str());
            status = EXIT_FAILED;
        }
        MemFree(content);
    }
    return status;
}

static int Extract(const char *path, const char *name, const char *output)
{
    OpenArchiveFile archive(path);
    if (!archive.ok) return OpenProblem(path, archive);
    // The usage text says the lookup ignores letter case, so "COVER.JPG" finds "cover.jpg".
    int index = FindArchiveEntry(&archive.directory, name);
    if (index < 0) {
        fprintf(stderr, "velq-pack: %s: no entry named '%s'\n", path, name);
        return EXIT_FAILED;
    }
    int size = 0;
    unsigned char *content = ReadArchiveEntry(&archive.directory, index, &size);
    if (!content) {
        fprintf(stderr, "velq-pack: %s: entry '%s' is damaged\n", path, name);
        return EXIT_FAILED;
    }
    std::string problem;
    bool ok;
    if (output) {
        ok = WriteOutput(output, content, static_cast<size_t>(size), &problem);
    } else {
        // A zero-size entry skips fwrite. fflush catches write errors that buffering held back,
        // and errno then gives the reason.
        ok = (size == 0 || fwrite(content, 1, static_cast<size_t>(size), stdout) == static_cast<size_t>(size)) &&
             fflush(stdout) == 0;
        if (!ok) problem = strerror(errno);
        // Renamed so that Fail names standard output in its message.
        output = "standard output";
    }
    MemFree(content);
    return ok ? 0 : Fail(output, problem.c_str());
}

int main(int argc, char **argv)
{
    // argv[1] is the command, and each command checks its own exact count. "velq-pack extract
    // a.dat X" has argc 4, so Extract gets nullptr and writes to standard output.
    if (argc < 2) return UsageError("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        fputs(usage_text, stdout);
        return 0;
    }
    if (command == "--version") {
        printf("velq-pack %s\n", VELQ_VERSION);
        return 0;
    }
    if (command == "create") {
        if (argc < 4) return UsageError("create needs an archive and at least one file");
        return Create(argv[2], argv + 3, argc - 3);
    }
    if (command == "list") {
        if (argc != 3) return UsageError("list needs exactly one archive");
        return List(argv[2]);
    }
    if (command == "extract") {
        if (argc != 4 && argc != 5)
            return UsageError("extract needs an archive, an entry name and maybe an output file");
        return Extract(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    }
    return UsageError(("unknown command '" + command + "'").c_str());
}
