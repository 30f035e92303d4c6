/*
 * Encodes images as a header of five 32-bit words followed by raw pixels, and writes them singly
 * or as a pack. The generators build RGBA images by appending pixels row by row, and their results
 * can go straight to the writers.
 */
#include "tools/lib/texfile.h"

#include <GL/gl.h>

#include "gwlib/src/bytes.h"
#include "platform/plat.h"

namespace {

// Splits 0xRRGGBBAA from the top byte down, so the bytes are stored as R, G, B, A on any host.
void PutRgba(std::vector<uint8_t>* out, uint32_t rgba) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(rgba >> shift));
}

// Only reserves the space: pixels is still empty, and the caller must append exactly width x
// height of them.
ToolImage Rgba(uint32_t width, uint32_t height) {
    ToolImage im;
    im.width = width;
    im.height = height;
    im.format = GL_RGBA;
    im.type = GL_UNSIGNED_BYTE;
    im.pixels.reserve(size_t(width) * height * 4);
    return im;
}
}  // namespace

std::vector<uint8_t> ToolEncodeTexture(const ToolImage& image) {
    std::vector<uint8_t> out;
    BytesPut32(&out, image.width);
    BytesPut32(&out, image.height);
    BytesPut32(&out, image.format);
    BytesPut32(&out, image.type);
    // A pack has no count or index, so this byte count is what tells where the next image's header
    // begins.
    BytesPut32(&out, uint32_t(image.pixels.size()));
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    return out;
}

bool ToolWriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return PlatWriteFileAtomic(path.c_str(), bytes.data(), bytes.size());
}

bool ToolWriteTexture(const std::string& path, const ToolImage& image) {
    return ToolWriteBytes(path, ToolEncodeTexture(image));
}

bool ToolWriteTexturePack(const std::string& path, const std::vector<ToolImage>& images) {
    std::vector<uint8_t> out;
    for (const ToolImage& im : images) {
        const std::vector<uint8_t> one = ToolEncodeTexture(im);
        out.insert(out.end(), one.begin(), one.end());
    }
    return ToolWriteBytes(path, out);
}

ToolImage ToolSolidImage(uint32_t width, uint32_t height, uint32_t rgba) {
    ToolImage im = Rgba(width, height);
    for (size_t i = 0; i < size_t(width) * height; ++i) PutRgba(&im.pixels, rgba);
    return im;
}

ToolImage ToolCheckerImage(uint32_t width, uint32_t height, uint32_t cell, uint32_t a, uint32_t b) {
    ToolImage im = Rgba(width, height);
    // A cell size of 0 would divide by zero below.
    if (cell == 0) cell = 1;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) PutRgba(&im.pixels, (x / cell + y / cell) % 2 ? b : a);
    return im;
}

ToolImage ToolAlphaRampImage(uint32_t width, uint32_t height) {
    ToolImage im = Rgba(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Dividing by width - 1 makes the last column reach 255: a width of 5 gives 0, 63,
            // 127, 191, 255. A single column would divide by zero, so it is opaque.
            const uint32_t alpha = width > 1 ? x * 255 / (width - 1) : 255;
            PutRgba(&im.pixels, 0xFFFFFF00u | alpha);
        }
    return im;
}
