// Model objects, math in degrees and display objects, as game code sees them.
#pragma once

#include <cstdint>

// Seeds the one random generator of the game and the library.
void PfSeedRandom(uint32_t seed);
// The next value of the generator, 0..32767.
int PfRandom();
// Arc cosine in degrees.
float PfAcosDeg(float x);
