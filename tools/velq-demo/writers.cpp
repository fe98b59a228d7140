// File writers of the demo builder (see writers.h).
#include "writers.h"

#include "files/diskfile.h"
#include "files/memory.h"
#include "image/bmp_write.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

// Low byte first; bits above 16 are dropped, so 0x12345 writes 45 23.
void PutLE16(std::vector<uint8_t> &out, uint32_t value)
{
    out.push_back((uint8_t)value);
    out.push_back((uint8_t)(value >> 8));
}

// Two halves, low half first: 0x11223344 becomes 44 33 22 11.
void PutLE32(std::vector<uint8_t> &out, uint32_t value)
{
    PutLE16(out, value & 0xFFFF);
    PutLE16(out, value >> 16);
}

// Copies every character before the NUL, whatever the count: "WAVEfmt " writes two tags in one
// call.
void PutTag(std::vector<uint8_t> &out, const char *tag)
{
    for (const char *c = tag; *c; c++) out.push_back((uint8_t)*c);
}

// High byte first: 0x1234 becomes 12 34.
void PutBE16(std::vector<uint8_t> &out, uint32_t value)
{
    out.push_back((uint8_t)(value >> 8));
    out.push_back((uint8_t)value);
}

// WriteFileReplacing fills `why` when it refuses; the file gets mode 0644.
int WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    char why[FILE_REFUSAL_LENGTH];
    if (WriteFileReplacing(path.c_str(), bytes.data(), bytes.size(), 0644, why, sizeof why)) return 1;
    fprintf(stderr, "velq-demo: cannot write %s: %s\n", path.c_str(), why);
    return 0;
}

// The vector is cleared only once the file opens, so a failed open leaves the caller's bytes as
// they were; after a read error the bytes read so far stay in it.
int ReadBytes(const std::string &path, std::vector<uint8_t> &bytes)
{
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) {
        fprintf(stderr, "velq-demo: cannot read %s: %s\n", path.c_str(), strerror(errno));
        return 0;
    }
    bytes.clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    // fread returns 0 both at the end and on failure; ferror tells them apart.
    int failed = ferror(file);
    fclose(file);
    if (failed) {
        fprintf(stderr, "velq-demo: cannot read %s\n", path.c_str());
        return 0;
    }
    return 1;
}

// The whole file passes through memory, and nothing is written when the read fails.
int CopyFileBytes(const std::string &from, const std::string &to)
{
    std::vector<uint8_t> bytes;
    return ReadBytes(from, bytes) && WriteBytes(to, bytes);
}

// Creates each prefix ending before a '/' and then the whole path: "a/b/c" tries "a", "a/b",
// "a/b/c". Starting at 1 skips the empty prefix of an absolute path. EEXIST is accepted, and so is
// a file of that name, so the closing stat checks for a folder.
int MakeFolders(const std::string &path)
{
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            fprintf(stderr, "velq-demo: cannot create folder %s: %s\n", part.c_str(), strerror(errno));
            return 0;
        }
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The canvas as a BMP of 24 bits, or of 8 bits with a gray palette (the red
// channel is the index): the image layer's encoder.
static std::vector<uint8_t> EncodeCanvasBMP(const Canvas &canvas, int depth)
{
    size_t size = 0;
    // A null result from the encoder comes back as an empty vector.
    uint8_t *bytes = EncodeBMP(canvas.pixels.data(), canvas.width, canvas.height, depth, &size);
    std::vector<uint8_t> out;
    if (bytes) out.assign(bytes, bytes + size);
    MemFree(bytes);
    return out;
}

std::vector<uint8_t> EncodeBMP24(const Canvas &canvas) { return EncodeCanvasBMP(canvas, 24); }
std::vector<uint8_t> EncodeBMP8(const Canvas &canvas) { return EncodeCanvasBMP(canvas, 8); }

int WriteBMP24(const std::string &path, const Canvas &canvas) { return WriteBytes(path, EncodeBMP24(canvas)); }
int WriteBMP8(const std::string &path, const Canvas &canvas) { return WriteBytes(path, EncodeBMP8(canvas)); }

// The error manager comes first so that the library's err pointer, which points at it, can be cast
// back to the whole struct.
struct JpegFailure {
    jpeg_error_mgr manager;
    jmp_buf back;
};

// Takes the place of libjpeg's error_exit, which would end the process, and jumps back to the
// setjmp in WriteJPEG.
static void LeaveJpeg(j_common_ptr info)
{
    (*info->err->output_message)(info);  // the library's own text on stderr
    longjmp(((JpegFailure *)info->err)->back, 1);
}

int WriteJPEG(const std::string &path, const Canvas &canvas)
{
    jpeg_compress_struct info;
    JpegFailure failure;
    unsigned char *memory = nullptr;
    unsigned long memory_size = 0;
    std::vector<uint8_t> row((size_t)canvas.width * 3);
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = LeaveJpeg;
    // A nonzero return means LeaveJpeg jumped here; the compressor and whatever buffer
    // jpeg_mem_dest allocated are released.
    if (setjmp(failure.back)) {
        jpeg_destroy_compress(&info);
        free(memory);
        fprintf(stderr, "velq-demo: cannot encode %s\n", path.c_str());
        return 0;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &memory, &memory_size);
    info.image_width = (JDIMENSION)canvas.width;
    info.image_height = (JDIMENSION)canvas.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Each pixel holds red in bits 16-23, green in 8-15 and blue in 0-7: 0x336699 becomes 33
        // 66 99.
        const uint32_t *source = &canvas.pixels[(size_t)info.next_scanline * canvas.width];
        for (int x = 0; x < canvas.width; x++) {
            row[3 * x] = (uint8_t)(source[x] >> 16);
            row[3 * x + 1] = (uint8_t)(source[x] >> 8);
            row[3 * x + 2] = (uint8_t)source[x];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // Copied out before the buffer is freed below.
    std::vector<uint8_t> bytes(memory, memory + memory_size);
    jpeg_destroy_compress(&info);
    free(memory);
    return WriteBytes(path, bytes);
}

std::vector<uint8_t> EncodeWAV8(const std::vector<float> &samples, int rate)
{
    uint32_t count = (uint32_t)samples.size();
    std::vector<uint8_t> out;
    out.reserve(44 + (size_t)count + 1);  // the headers, the samples and a pad byte
    PutTag(out, "RIFF");
    // RIFF size counts everything after its own eight bytes: with 3 samples, 36 + 3 + 1 pad = 40,
    // and the data chunk says 3.
    PutLE32(out, 36 + count + (count & 1));
    PutTag(out, "WAVEfmt ");
    PutLE32(out, 16);              // format chunk size
    PutLE16(out, 1);               // PCM
    PutLE16(out, 1);               // mono
    PutLE32(out, (uint32_t)rate);  // frames per second
    PutLE32(out, (uint32_t)rate);  // bytes per second: one byte per frame
    PutLE16(out, 1);               // block align
    PutLE16(out, 8);               // bits per sample
    PutTag(out, "data");
    PutLE32(out, count);
    for (float s : samples) {
        // Samples are clipped and then mapped as -1 to 1, 0 to 128, 0.5 to 192 and 1 to 255.
        float clipped = s < -1 ? -1 : (s > 1 ? 1 : s);
        // 8-bit WAV is unsigned with silence at 128; 127 keeps +1 inside 255.
        out.push_back((uint8_t)(128 + (int)std::lround(clipped * 127.0f)));
    }
    if (count & 1) out.push_back(0);  // chunks are padded to an even length
    return out;
}

int WriteWAV8(const std::string &path, const std::vector<float> &samples, int rate)
{
    return WriteBytes(path, EncodeWAV8(samples, rate));
}
