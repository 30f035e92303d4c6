// Textures and texture files.
#pragma once

#include "gwlib/src/mth.h"

void TexSetAlphaTest(unsigned function, float reference);
void TexSetFilters(int minFilter, int magFilter);
void TexSetWraps(int s, int t);
void TexSetEnvMode(int code);
void TexSetTexGen(int code);
void TexSetMatrix(const Transform* t);
