/*
 * Builds a whole y4m movie in memory and hands it to the platform layer in one write. Colours
 * become constant Y, Cb and Cr planes, the encoder checks each frame's planes against the movie
 * size, and an empty result is how it signals failure to the writer.
 */
#include "tools/lib/y4mwriter.h"

#include <cmath>

#include "platform/plat.h"

namespace {
uint8_t ClampByte(double v) {
    // Rounds before limiting, so 254.6 becomes 255 and anything below zero becomes 0.
    const long r = std::lround(v);
    return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

size_t ChromaSize(int width, int height) {
    // Rounding up gives odd edges their own chroma sample: 5x3 needs 3 * 2 = 6 bytes per plane.
    return size_t((width + 1) / 2) * size_t((height + 1) / 2);
}

bool SizeOk(int width, int height, int fps) {
    return width > 0 && height > 0 && width <= 16384 && height <= 16384 && fps > 0;
}
}  // namespace

void Y4mRgbToYuv(Y4mColour c, uint8_t* y, uint8_t* cb, uint8_t* cr) {
    // White gives 16 + 219 = 235 with both chroma values at 128; black gives 16, 128, 128. This is
    // the limited range that the header written by Y4mEncode declares.
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    *y = ClampByte(16 + 65.481 * r + 128.553 * g + 24.966 * b);
    *cb = ClampByte(128 - 37.797 * r - 74.203 * g + 112.0 * b);
    *cr = ClampByte(128 + 112.0 * r - 93.786 * g - 18.214 * b);
}

Y4mFrame Y4mSolidFrame(int width, int height, Y4mColour c) {
    uint8_t y, cb, cr;
    Y4mRgbToYuv(c, &y, &cb, &cr);
    Y4mFrame f;
    // A negative size would turn into a huge size_t below, so the planes stay empty and the size
    // check in Y4mEncode rejects the movie later.
    if (width <= 0 || height <= 0) return f;
    f.y.assign(size_t(width) * size_t(height), y);
    f.cb.assign(ChromaSize(width, height), cb);
    f.cr.assign(ChromaSize(width, height), cr);
    return f;
}

std::vector<uint8_t> Y4mEncode(int width, int height, int fps, const std::vector<Y4mFrame>& frames) {
    std::vector<uint8_t> out;
    if (!SizeOk(width, height, fps)) return out;
    const std::string header = "YUV4MPEG2 W" + std::to_string(width) + " H" +
                               std::to_string(height) + " F" + std::to_string(fps) +
                               ":1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n";
    out.insert(out.end(), header.begin(), header.end());
    const size_t luma = size_t(width) * size_t(height), chroma = ChromaSize(width, height);
    static constexpr char kFrame[] = "FRAME\n";
    for (const Y4mFrame& f : frames) {
        // One mismatched frame discards the whole movie, because readers find the next frame only
        // by counting plane bytes from the header's size.
        if (f.y.size() != luma || f.cb.size() != chroma || f.cr.size() != chroma) return {};
        // The -1 drops the string's terminating zero, leaving the 6 bytes of the marker.
        out.insert(out.end(), kFrame, kFrame + sizeof kFrame - 1);
        out.insert(out.end(), f.y.begin(), f.y.end());
        out.insert(out.end(), f.cb.begin(), f.cb.end());
        out.insert(out.end(), f.cr.begin(), f.cr.end());
    }
    return out;
}

bool Y4mWrite(const std::string& path, int width, int height, int fps,
              const std::vector<Y4mFrame>& frames) {
    const std::vector<uint8_t> bytes = Y4mEncode(width, height, fps, frames);
    // An empty frame list still yields a header, so it passes here and a movie without frames is
    // written.
    if (bytes.empty()) return false;
    return PlatWriteFileAtomic(path.c_str(), bytes.data(), bytes.size());
}

bool Y4mWriteSolidClip(const std::string& path, int width, int height, int fps,
                       const std::vector<Y4mColour>& colours, int frameCount) {
    if (frameCount < 0) return false;
    std::vector<Y4mFrame> frames;
    for (const Y4mColour& c : colours)
        for (int i = 0; i < frameCount; ++i) frames.push_back(Y4mSolidFrame(width, height, c));
    return Y4mWrite(path, width, height, fps, frames);
}
