// The demo magazine's music: a four-channel ProTracker module ("M.K.", 31
// sample slots) composed from a small text score and played by instruments
// synthesised here (bass, soft lead, two chord pads, kick, snare, hi-hat).
//
// Score format, one statement per line, '#' starts a comment:
//   title TEXT               module title (up to 20 characters)
//   speed N / tempo N        ticks per row (1..31) / beats per minute (32..255)
//   pattern NAME             starts a pattern of 4 bars x 16 rows, then:
//     chords C1 C2 C3 C4     one chord per bar: root A..G, optional #, 'm' = minor
//     bass STEPS             16 steps (repeated per bar) or 64: 1 3 5 7 8 = chord
//                            root, third, fifth, minor seventh, octave; '.' holds;
//                            '-' silences
//     drums STEPS            16 or 64 steps: k kick, s snare, h hi-hat, '.' rest
//     lead NOTE:ROWS ...     melody, C-1..B-3 (or C#2 ...), 'r' for a rest, '|' marks bars;
//                            the lengths add up to 64 rows
//   order NAME ...           the play order (up to 128 entries)
//   loop NAME                where the order jumps back to after its end
// Spaces and '|' inside step strings are ignored, so bars can be marked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Composes the module from the score text; 1 and the file bytes in `out`, or 0
// and a message "LINE: reason" in `error`.
int ComposeModule(const std::string &score, std::vector<uint8_t> &out, std::string &error);
