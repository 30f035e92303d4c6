// Art of the race effects: the water pack, the ground-shadow pack, the smoke
// puff and the snow flakes.
#pragma once

#include <string>
#include <vector>

#include "tools/lib/texfile.h"

// Blue-green ripples that tile in both directions, mostly opaque.
ToolImage ToolMakeWaterImage(uint32_t size);
// Black, alpha highest in the middle and 0 along every edge.
ToolImage ToolMakeShadowImage(uint32_t size);
// A round, ragged cloud: luminance and alpha, alpha 0 at the border.
ToolImage ToolMakeSmokeImage(uint32_t size);
// White flakes on a transparent field.
ToolImage ToolMakeSnowImage(uint32_t size);

// Writes "WATAR.tex" and "_k2_shadow.tex" (packs), "wvk2.tex" and "snow.tex"
// into folder, adding each file name to *written.
bool ToolWriteEnvArt(const std::string& folder, std::vector<std::string>* written,
                     std::string* error);
