// The 2-D screen layer: a 640 x 480 virtual screen, y down, scaled per axis to
// the client size.
#pragma once

#include <cstdint>

struct TextureSet;

inline constexpr float kScrWidth = 640.0f;
inline constexpr float kScrHeight = 480.0f;

// DrawFlags: the low bits go on to the polygon drawing.
enum : uint32_t {
    kScrTextured = 0x8,
    kScrGradientH = 0x10000000,  // left edge colour A, right edge colour B
    kScrGradientV = 0x20000000,  // top edge A, bottom edge B
    kScrMirrorTB = 0x40000000,
    kScrMirrorLR = 0x80000000,
};

// Virtual-screen units (destination) or texture pixels (source).
struct SpriteRect {
    float x, y, w, h;
};

void ScrUpdateScale();
// Mode 0 fills the destination rectangle; mode 1 places the source's (or the
// texture's) size at the destination point. Frame -1 or a null set: untextured.
void ScrDrawQuad(int mode, const SpriteRect* dst, const SpriteRect* src, const float* colourA,
                 const float* colourB, uint32_t flags, const TextureSet* set, int frame);
void ScrDrawSprite(float x, float y, const SpriteRect* src, const float* colour, uint32_t flags,
                   const TextureSet* set, int frame);
void ScrDrawSpriteInRect(const SpriteRect* dst, const SpriteRect* src, const float* colour,
                         uint32_t flags, const TextureSet* set, int frame);
void ScrDrawFullScreen(const float* colour, uint32_t flags, const TextureSet* set, int frame);
void ScrFillRect(const SpriteRect* dst, const float* colour, uint32_t flags);
void ScrDrawFrameRect(const SpriteRect* rect, float lineWidth, const float* colour, uint32_t flags);
void ScrBindFrame(const TextureSet* set, int frame);
void ScrDrawSpriteGradient(float x, float y, const SpriteRect* src, const float* colourA,
                           const float* colourB, uint32_t flags, const TextureSet* set, int frame);
void ScrFillRectGradient(const SpriteRect* dst, const float* colourA, const float* colourB,
                         uint32_t flags);
void ScrGetScale(float* sx, float* sy);
// Scales x and y of count points of three floats.
void ScrScalePoints(float* points, int count);
