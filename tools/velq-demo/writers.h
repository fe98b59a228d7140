// File writers of the demo builder. Every writer puts its bytes beside the final
// name and renames them into place, so an interrupted build never leaves a half
// file that a later build would take for finished; each returns 1, or 0 after a
// line on standard error naming the file and the reason. None of the formats
// carries a time stamp, so the same input always gives the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

int WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes);
int ReadBytes(const std::string &path, std::vector<uint8_t> &bytes);
int CopyFileBytes(const std::string &from, const std::string &to);
// Creates a folder and its parents (like mkdir -p); 1 when it exists afterwards.
int MakeFolders(const std::string &path);

// 24-bit uncompressed BMP, rows bottom-up, padded to four bytes, pixel data at 54.
std::vector<uint8_t> EncodeBMP24(const Canvas &canvas);
int WriteBMP24(const std::string &path, const Canvas &canvas);
// 8-bit BMP with a gray palette: each pixel's red channel is its palette index
// (VELQ reads such a file as one byte per texel, a map).
std::vector<uint8_t> EncodeBMP8(const Canvas &canvas);
int WriteBMP8(const std::string &path, const Canvas &canvas);
// Baseline JFIF at quality 90 through libjpeg's compressor.
int WriteJPEG(const std::string &path, const Canvas &canvas);
// 8-bit unsigned mono PCM WAV; samples are -1..1 and are clipped to that range.
std::vector<uint8_t> EncodeWAV8(const std::vector<float> &samples, int rate);
int WriteWAV8(const std::string &path, const std::vector<float> &samples, int rate);

// Little- and big-endian appends for the binary formats.
void PutLE16(std::vector<uint8_t> &out, uint32_t value);
void PutLE32(std::vector<uint8_t> &out, uint32_t value);
// The characters of a four-character chunk tag ("RIFF", "M.K."), without its NUL.
void PutTag(std::vector<uint8_t> &out, const char *tag);
void PutBE16(std::vector<uint8_t> &out, uint32_t value);
