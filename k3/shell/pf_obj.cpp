#include "k3/shell/pf_obj.h"

#include "gwlib/src/mth.h"

void PfSeedRandom(uint32_t seed) { MthSeedRandom(seed); }
int PfRandom() { return MthRandom(); }
