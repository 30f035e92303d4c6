// Model objects, math in degrees and display objects, as game code sees them.
#pragma once

#include <cstdint>

// Seeds the one random generator of the game and the library.
void PfSeedRandom(uint32_t seed);
// The next value of the generator, 0..32767.
int PfRandom();
// lo..hi, and hi + 1 when the generator gives its maximum.
int PfRandInt(int lo, int hi);

// Trigonometry in degrees, computed in double.
float PfSinDeg(float degrees);
float PfCosDeg(float degrees);
float PfAcosDeg(float x);
float PfAtanDeg(float x);
