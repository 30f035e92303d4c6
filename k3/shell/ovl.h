// Debug text and 2-D overlays.
#pragma once

#include <cstdint>

bool OvlLoadFont();
void OvlFreeFont();
// Direction 0 from the colour, 1 towards it; colour RGBA.
void OvlStartFade(int32_t direction, const float colour[4], int32_t frames);
