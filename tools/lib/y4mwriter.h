// Writer of YUV4MPEG2 (y4m) movies: 4:2:0 planes, progressive, square pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Y4mColour {
    uint8_t r, g, b;
};

// One frame's planes: Y at full size, then Cb and Cr at half width and height
// (rounded up).
struct Y4mFrame {
    std::vector<uint8_t> y, cb, cr;
};

// Studio-range BT.601, the matrix players assume for a y4m clip this size.
void Y4mRgbToYuv(Y4mColour c, uint8_t* y, uint8_t* cb, uint8_t* cr);
Y4mFrame Y4mSolidFrame(int width, int height, Y4mColour c);
// Header and frames; false for a bad size or rate, a frame of the wrong size,
// or a failed write.
std::vector<uint8_t> Y4mEncode(int width, int height, int fps, const std::vector<Y4mFrame>& frames);
bool Y4mWrite(const std::string& path, int width, int height, int fps,
              const std::vector<Y4mFrame>& frames);
// frameCount frames of each colour in turn.
bool Y4mWriteSolidClip(const std::string& path, int width, int height, int fps,
                       const std::vector<Y4mColour>& colours, int frameCount);
