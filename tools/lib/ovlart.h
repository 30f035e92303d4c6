// Art of the overlays: the number font's two sheets ("nfont", "font") and
// the mechs' loading pictures, as texture packs for the texture folder.
#pragma once

#include <string>
#include <vector>

#include "tools/lib/texfile.h"

// The sheets as the overlay tables lay them out; false (with *error) when
// the font does not open.
bool ToolMakeDigitSheet(ToolImage* out, std::string* error);
bool ToolMakeTextSheet(ToolImage* out, std::string* error);
bool ToolMakeLoadingPicture(int mech, ToolImage* out, std::string* error);

// Writes nfont.tex, font.tex and the loading pictures into folder, adding
// each file name to *written.
bool ToolWriteOverlayArt(const std::string& folder, std::vector<std::string>* written,
                         std::string* error);
