// Text for generated pictures: UTF-8 strings drawn into RGBA images with
// FreeType. Only tools link it; the game draws text from the sheets made here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/lib/texfile.h"

// DejaVu Sans Bold where fonts-dejavu-core installs it.
inline constexpr const char* kToolDefaultFontPath =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The font of every later call (a --font option); empty restores the default.
void ToolSetFontPath(const std::string& path);
const std::string& ToolGetFontPath();
// True when the current font opens (the reason goes to *error when given).
bool ToolTextAvailable(std::string* error = nullptr);

// Line box of a text at a pixel size (FreeType's em height): width is the
// advance of the whole string, ascent + descent the line's height; inkLeft,
// inkTop, inkWidth, inkHeight bound the drawn pixels, relative to the box's
// top left corner (all 0 for empty or blank text).
struct ToolTextBox {
    int width = 0;
    int ascent = 0;
    int descent = 0;
    int inkLeft = 0, inkTop = 0, inkWidth = 0, inkHeight = 0;
};

// False when the font does not open or the size is below 1.
bool ToolMeasureText(const std::string& utf8, int pixelSize, ToolTextBox* out);

// Blends the text in colour rgba (0xRRGGBBAA, as ToolSolidImage) over an RGBA
// image with the line box's top left corner at (x, y); pixels outside the
// image are clipped. Invalid UTF-8 bytes draw as '?'. False when the font
// does not open, the size is below 1 or the image is not RGBA.
bool ToolDrawText(ToolImage* image, int x, int y, const std::string& utf8, int pixelSize,
                  uint32_t rgba);

// The text's ink centred in the rectangle (x, y, w, h).
bool ToolDrawTextCentred(ToolImage* image, int x, int y, int w, int h, const std::string& utf8,
                         int pixelSize, uint32_t rgba);

// The largest pixel size from 1 to maxSize whose line box fits w x h; 0 when
// none does or the font does not open.
int ToolFitTextSize(const std::string& utf8, int maxSize, int w, int h);
// The largest pixel size in 1..maxSize whose measured box fits, found by
// halving (a size that fits is taken to fit at every smaller size); 0 when
// none fits or the text cannot be measured.
int ToolFitTextSizeBy(const std::string& utf8, int maxSize,
                      const std::function<bool(const ToolTextBox&)>& fits);
