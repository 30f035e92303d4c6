// Art of the race HUD: the digit sheet, banners, gauge cluster, start judge,
// rival pointer and the pilots' cut-in pictures, cut at the HUD's own layout
// table. The pilot icons are the front end's.
#pragma once

#include <string>
#include <vector>

#include "tools/lib/texfile.h"

// The images of one HUD texture row (12..42); false with *error for the icon
// rows 0..11 (the menu art writes them), rows out of range, or a font that
// does not open.
bool ToolMakeHudArt(int row, std::vector<ToolImage>* images, std::string* error);
// The digit sheet "_R2D_1" as a painter of the menu art's table (the menus
// name the same file).
bool ToolPaintHudDigits(int slot, std::vector<ToolImage>* out);
// Writes <name>.tex for rows 12..42 except the digit sheet into folder.
bool ToolWriteHudArt(const std::string& folder, std::vector<std::string>* written,
                     std::string* error);
