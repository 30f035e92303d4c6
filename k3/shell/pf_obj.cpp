#include "k3/shell/pf_obj.h"

#include <cmath>

#include "gwlib/src/mth.h"

void PfSeedRandom(uint32_t seed) { MthSeedRandom(seed); }
int PfRandom() { return MthRandom(); }
int PfRandInt(int lo, int hi) { return MthRandomInt(lo, hi); }

float PfSinDeg(float degrees) { return float(std::sin(double(degrees) * kMthPi / 180.0)); }
float PfCosDeg(float degrees) { return float(std::cos(double(degrees) * kMthPi / 180.0)); }
float PfAcosDeg(float x) { return float(std::acos(double(x)) * 180.0 / kMthPi); }
float PfAtanDeg(float x) { return float(std::atan(double(x)) * 180.0 / kMthPi); }
