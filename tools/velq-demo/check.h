// Checks a built demo magazine the way VELQ will read it: every picture through
// VELQ's own loaders from the archive at its planned size, the exit scene through
// the 3D engine's start and loaders, the fonts through the
// font engine, the module through libopenmpt (length and loudness), the samples
// as 8-bit mono WAV, and the shell's splash picture and icon.
#pragma once

// Prints one line per finding and returns the number of faults (0 = all good).
// `demo_dir` is the magazine folder, `res_dir` the folder of splash and icon.
int CheckDemo(const char *demo_dir, const char *res_dir);

// Facts about an 8-bit mono PCM WAV image; 1 when it is one, else 0 and a reason.
struct WavFacts {
    int rate;
    int frames;
    int peak;  // largest distance of a sample from the silence level 128
};
int ReadWavFacts(const unsigned char *data, long size, WavFacts *facts, const char **reason);
