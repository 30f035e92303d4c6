#include "k3/shell/pf_obj.h"

#include <cmath>

#include "gwlib/src/mth.h"

void PfSeedRandom(uint32_t seed) { MthSeedRandom(seed); }
int PfRandom() { return MthRandom(); }
float PfAcosDeg(float x) { return std::acos(x) * 180.0f / 3.14159265359f; }
