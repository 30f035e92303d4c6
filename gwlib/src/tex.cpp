// Placeholder: textures are not built yet; the texture state set-up does nothing.
#include "gwlib/src/tex.h"

void TexSetAlphaTest(unsigned, float) {}
void TexSetFilters(int, int) {}
void TexSetWraps(int, int) {}
void TexSetEnvMode(int) {}
void TexSetTexGen(int) {}
void TexSetMatrix(const Transform*) {}
