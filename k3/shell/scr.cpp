/*
 * Draws coloured or textured rectangles given in virtual-screen units. The sprite, fill and
 * gradient calls are thin wrappers that end in ScrDrawQuad, which settles the rectangle, scales
 * it, picks a colour per corner and texture coordinates, and hands four vertices to
 * PrimDraw2DPolygon. The scale factors are shared by the whole layer and keep their value until
 * ScrUpdateScale runs again, so it has to follow a change of client size.
 */
#include "k3/shell/scr.h"

#include <utility>

#include "gwlib/src/gfx.h"
#include "gwlib/src/prim.h"
#include "gwlib/src/tex.h"

namespace {
float g_scaleX = 1.0f, g_scaleY = 1.0f;

// The texture that frame selects, or null when the set has none there.
const Texture* FrameTexture(const TextureSet* set, int frame) {
    if (!set || !set->textures || frame < 0 || frame >= set->count) return nullptr;
    return set->textures[frame];
}

// With neither direction set, ScrDrawQuad would give all four corners colour A, so vertical
// becomes the default.
uint32_t WithGradient(uint32_t flags) {
    return flags & (kScrGradientH | kScrGradientV) ? flags : flags | kScrGradientV;
}

void SetColour(float* dst, const float* src) {
    for (int i = 0; i < 4; ++i) dst[i] = src[i];
}
}  // namespace

// The axes scale independently: a 1280 x 720 client gives 2 and 1.5, so pictures stretch rather
// than keep their shape.
void ScrUpdateScale() {
    int w, h;
    GfxGetClientSize(&w, &h);
    g_scaleX = float(w) / kScrWidth;
    g_scaleY = float(h) / kScrHeight;
}

// For example, mode 1 at (100, 50) with a 32 x 16 source and both scales 2 covers (200, 100) to
// (264, 132) in client pixels.
void ScrDrawQuad(int mode, const SpriteRect* dst, const SpriteRect* src, const float* colourA,
                 const float* colourB, uint32_t flags, const TextureSet* set, int frame) {
    const Texture* tex = FrameTexture(set, frame);
    // The whole virtual screen is the starting rectangle, and it stays when mode 0 gets no
    // destination; ScrDrawFullScreen relies on this.
    float x0 = 0, y0 = 0, x1 = kScrWidth, y1 = kScrHeight;
    if (mode == 0 && dst) {
        x0 = dst->x;
        y0 = dst->y;
        x1 = dst->x + dst->w;
        y1 = dst->y + dst->h;
    } else if (mode == 1) {
        const float px = dst ? dst->x : 0, py = dst ? dst->y : 0;
        // The source's size wins over the texture's. The texture's size counts even when the
        // textured flag is off.
        if (src || tex) {
            x0 = px;
            y0 = py;
            x1 = px + (src ? src->w : float(tex->width));
            y1 = py + (src ? src->h : float(tex->height));
        } else {
            // With no size to go by, the full-screen rectangle is shifted by the point.
            x0 += px;
            x1 += px;
            y0 += py;
            y1 += py;
        }
    }
    if (g_scaleX != 1.0f) {
        x0 *= g_scaleX;
        x1 *= g_scaleX;
    }
    if (g_scaleY != 1.0f) {
        y0 *= g_scaleY;
        y1 *= g_scaleY;
    }
    // Corners: top left, bottom left, bottom right, top right.
    const float xyz[12] = {x0, y0, 0, x0, y1, 0, x1, y1, 0, x1, y0, 0};
    float rgba[16];
    // Opaque white stays in place unless both colours are given.
    for (float& c : rgba) c = 1.0f;
    if (colourA && colourB) {
        // Vertical wins when both flags are set. Colour B goes to corners 1 and 2 (the bottom) for
        // vertical, 2 and 3 (the right) for horizontal.
        const bool vertical = flags & kScrGradientV, horizontal = flags & kScrGradientH;
        for (int i = 0; i < 4; ++i) {
            const bool second = vertical ? (i == 1 || i == 2) : horizontal && i >= 2;
            SetColour(rgba + 4 * i, second ? colourB : colourA);
        }
    } else if ((flags & kScrTextured) && set && set->envMode == 2) {
        // GL_BLEND towards white over black shows the texture itself.
        for (int i = 0; i < 4; ++i) rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 0.0f;
    }
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if ((flags & kScrTextured) && tex) {
        ScrBindFrame(set, frame);
        if (src) {
            // Texture pixels become fractions of the texture: x 16, w 32 on a 64-pixel-wide
            // texture gives 0.25 to 0.75.
            u0 = src->x / tex->width;
            u1 = (src->x + src->w) / tex->width;
            v0 = src->y / tex->height;
            v1 = (src->y + src->h) / tex->height;
        }
        // Mirroring swaps only the texture coordinates; the rectangle on screen does not move.
        if (flags & kScrMirrorLR) std::swap(u0, u1);
        if (flags & kScrMirrorTB) std::swap(v0, v1);
    } else {
        // No texture was bound here, so the polygon drawing must not be told to use one.
        flags &= ~uint32_t(kScrTextured);
    }
    const float uv[8] = {u0, v0, u0, v1, u1, v1, u1, v0};
    const PrimArray a = {4, xyz, rgba, uv};
    PrimDraw2DPolygon(&a, -1.0f, int(flags));
}

void ScrDrawSprite(float x, float y, const SpriteRect* src, const float* colour, uint32_t flags,
                   const TextureSet* set, int frame) {
    // Mode 1 reads only the point, so the size can stay zero.
    const SpriteRect at = {x, y, 0, 0};
    ScrDrawQuad(1, &at, src, colour, colour, flags, set, frame);
}

void ScrDrawSpriteInRect(const SpriteRect* dst, const SpriteRect* src, const float* colour,
                         uint32_t flags, const TextureSet* set, int frame) {
    ScrDrawQuad(0, dst, src, colour, colour, flags, set, frame);
}

void ScrDrawFullScreen(const float* colour, uint32_t flags, const TextureSet* set, int frame) {
    ScrDrawQuad(0, nullptr, nullptr, colour, colour, flags, set, frame);
}

// A null rectangle fills the whole screen.
void ScrFillRect(const SpriteRect* dst, const float* colour, uint32_t flags) {
    ScrDrawQuad(0, dst, nullptr, colour, colour, flags, nullptr, -1);
}

void ScrDrawFrameRect(const SpriteRect* r, float t, const float* colour, uint32_t flags) {
    if (!r) return;
    // The border lies outside r. The upright sides include the corners and the level ones stop
    // short of them, so no pixel area is blended twice. With r = {10, 10, 100, 50} and t = 2, the
    // left side is {8, 8, 2, 54} and the top {10, 8, 100, 2}.
    const SpriteRect sides[4] = {
        {r->x - t, r->y - t, t, r->h + 2 * t},
        {r->x + r->w, r->y - t, t, r->h + 2 * t},
        {r->x, r->y - t, r->w, t},
        {r->x, r->y + r->h, r->w, t},
    };
    for (const SpriteRect& s : sides) ScrFillRect(&s, colour, flags);
}

void ScrBindFrame(const TextureSet* set, int frame) {
    if (FrameTexture(set, frame)) TexApply(set, frame);
}

void ScrDrawSpriteGradient(float x, float y, const SpriteRect* src, const float* colourA,
                           const float* colourB, uint32_t flags, const TextureSet* set, int frame) {
    const SpriteRect at = {x, y, 0, 0};
    ScrDrawQuad(1, &at, src, colourA, colourB, WithGradient(flags), set, frame);
}

void ScrFillRectGradient(const SpriteRect* dst, const float* colourA, const float* colourB,
                         uint32_t flags) {
    ScrDrawQuad(0, dst, nullptr, colourA, colourB, WithGradient(flags), nullptr, -1);
}

void ScrGetScale(float* sx, float* sy) {
    if (sx) *sx = g_scaleX;
    if (sy) *sy = g_scaleY;
}

// Works in place, so a second call scales again. The third float of each point is left alone, and
// a null array or a count of zero or less does nothing.
void ScrScalePoints(float* points, int count) {
    for (int i = 0; points && i < count; ++i) {
        points[3 * i] *= g_scaleX;
        points[3 * i + 1] *= g_scaleY;
    }
}
