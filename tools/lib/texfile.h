// Writer of texture files and texture packs, and generated test images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An image in one of the formats GL 1.1 takes as internal format (GL_RGB,
// GL_RGBA, GL_ALPHA, GL_LUMINANCE, GL_LUMINANCE_ALPHA), type unsigned byte,
// rows top first with no padding.
struct ToolImage {
    uint32_t width = 0, height = 0;
    uint32_t format = 0;
    uint32_t type = 0;
    std::vector<uint8_t> pixels;
};

// The 20-byte header and the pixels.
std::vector<uint8_t> ToolEncodeTexture(const ToolImage& image);
bool ToolWriteTexture(const std::string& path, const ToolImage& image);
// Images back to back.
bool ToolWriteTexturePack(const std::string& path, const std::vector<ToolImage>& images);
bool ToolWriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// RGBA images.
ToolImage ToolSolidImage(uint32_t width, uint32_t height, uint32_t rgba);
// Cells of cell x cell pixels, colour a where (column + row) is even.
ToolImage ToolCheckerImage(uint32_t width, uint32_t height, uint32_t cell, uint32_t a, uint32_t b);
// White with alpha rising from 0 at the left column to 255 at the right.
ToolImage ToolAlphaRampImage(uint32_t width, uint32_t height);
