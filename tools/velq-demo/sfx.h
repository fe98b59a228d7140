// The three interface sounds of the demo magazine, synthesised: the page turn
// (a short soft swish of band-passed noise), the article change (a two-note
// chime) and the way back (a short descending blip). Each is mono, -1..1 at
// SFX_RATE frames per second, shorter than 0.4 s and ends in silence.
#pragma once
#include <vector>

constexpr int SFX_RATE = 22050;  // frames per second of the effect files

std::vector<float> MakePageSound();
std::vector<float> MakeArticleSound();
std::vector<float> MakeBackSound();
