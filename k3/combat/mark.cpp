/*
 * Draws the lock-on markers as white line triangles over one viewport. Both kinds first project
 * the world point onto the 640 x 480 marker screen and take their scale from the viewport size; a
 * finished lock then places three fixed triangles there, while a lock in progress draws trails of
 * blades placed by the frames left. No state is kept between calls, so the caller's frame count
 * alone moves the animation.
 */
#include "k3/combat/mark.h"

#include <cmath>

#include "gwlib/src/cam.h"
#include "gwlib/src/gfx.h"
#include "gwlib/src/mth.h"
#include "gwlib/src/prim.h"

namespace {

constexpr int kMarkLineFlags = kPrimLoopFan | kPrimNoDepth | kPrimNoAlphaTest;  // 22
// Has to match kLockFramesToLock: LockDraw counts down from that value, and dividing by this one
// puts the leading blades at progress 1 on the first frame.
constexpr int32_t kMarkLockFrames = 30;
constexpr int32_t kMarkMaxCopies = 10;
constexpr float kMarkScreenW = 640.0f;
constexpr float kMarkScreenH = 480.0f;
constexpr float kMarkBottomY = 440.0f;

struct ScreenPoint {
    float x, y;
    float scaleX, scaleY;
    float w, h;  // the viewport's size
};

// The projected point on the 640 x 480 marker screen, which is drawn over the
// viewport: each of the two split-screen views stretches it to its half.
ScreenPoint Project(const float point[3], int viewer) {
    int vx, vy, w, h;
    CamGetViewport(&vx, &vy, &w, &h);
    CamApply();
    float s[2];
    MthProjectToScreen(s, point);
    int cw, ch;
    GfxGetClientSize(&cw, &ch);
    ScreenPoint p;
    p.x = s[0];
    // In a 480-high window, viewer 1's view starts at row 240, so a point at row 360 becomes 2 *
    // (360 - 240) = 240, the middle of its marker screen.
    p.y = viewer == 0 ? 2.0f * s[1] : 2.0f * (s[1] - float(ch) / 2.0f);
    if (p.y >= kMarkScreenH) p.y = kMarkBottomY;
    p.w = float(w);
    p.h = float(h);
    p.scaleX = 2.0f * p.w / kMarkScreenW;
    // For a 640 x 240 view the scales are 2 across and 4 down; the extra factor makes up for the
    // marker screen being squeezed to half height.
    p.scaleY = 8.0f * p.h / kMarkScreenH;
    return p;
}

float Radians(float degrees) { return float(double(degrees) * kMthPi / 180.0); }

// The blades' reference points: bottom middle, top left, top right.
void Reference(const ScreenPoint& p, int m, float* rx, float* ry) {
    *rx = m == 0 ? p.w / 2.0f : m == 1 ? 0.0f : p.w;
    *ry = m == 0 ? p.h : 0.0f;
}

// Up to ten copies of the three blades, each fainter and further back on the
// way in from the reference points to the point.
void DrawBlades(const ScreenPoint& p, int32_t t, float stepDegrees, float scaleX, float scaleY,
                bool curved) {
    // At t = 30 there are ten copies with alpha from 1.0 down to 0.28; at t = 1 two remain, at 1.0
    // and 0.6.
    const int32_t n = t + 1 < kMarkMaxCopies ? t + 1 : kMarkMaxCopies;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t a = t + k;
        const float f = float(a) / float(kMarkLockFrames);
        MarkPlacement at = {0.0f, 0.0f, Radians(stepDegrees * float(a)), scaleX, scaleY,
                            1.0f - 0.8f * float(k) / float(n)};
        for (int m = 0; m < 3; ++m) {
            float rx, ry;
            Reference(p, m, &rx, &ry);
            const float dx = p.x - rx, dy = p.y - ry;
            // At f = 1 the sideways part is zero and the blade sits on its reference point; as f
            // falls to 0 it closes on the marked point.
            if (curved) {
                // The blades swing in as they close.
                at.x = p.x - (dx - (1.0f - f) * dy) * f;
                at.y = p.y - ((1.0f - f) * dx + dy) * f;
            } else {
                at.x = p.x - dx * f * f;
                at.y = p.y - dy * f * f;
            }
            MarkDrawTriangle(MarkLockingShape[m], &at, at.alpha, 0);
        }
    }
}

}  // namespace

void MarkDrawTriangle(const float triangle[9], const MarkPlacement* placement, float alpha,
                      int32_t) {
    if (!triangle || !placement) return;
    const double a = placement->angle;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    float xyz[9], rgba[12];
    for (int v = 0; v < 3; ++v) {
        // Scaling comes before turning, so uneven scales stretch the shape along its own axes, not
        // the screen's.
        const float px = triangle[3 * v] * placement->scaleX;
        const float py = triangle[3 * v + 1] * placement->scaleY;
        xyz[3 * v] = px * c - py * s + placement->x;
        xyz[3 * v + 1] = px * s + py * c + placement->y;
        xyz[3 * v + 2] = -1.0f;
        rgba[4 * v] = rgba[4 * v + 1] = rgba[4 * v + 2] = 1.0f;
        rgba[4 * v + 3] = alpha;
    }
    const PrimArray arr = {3, xyz, rgba, nullptr};
    PrimDraw2DLines(&arr, -1.0f, kMarkLineFlags);
}

void MarkDrawLocked(const float point[3], int viewer) {
    const ScreenPoint p = Project(point, viewer);
    const MarkPlacement at = {p.x, p.y, 0.0f, p.scaleX, p.scaleY, 1.0f};
    for (const auto& tri : MarkLockedShape) MarkDrawTriangle(tri, &at, at.alpha, 0);
}

int32_t MarkDrawLocking(const float point[3], int32_t t, int viewer) {
    const ScreenPoint p = Project(point, viewer);
    DrawBlades(p, t, -20.0f, p.scaleX, p.scaleY, true);
    return 1;
}

int32_t MarkDrawLockingAlt(const float point[3], int32_t t, int viewer) {
    const ScreenPoint p = Project(point, viewer);
    DrawBlades(p, t, -75.0f, p.w / kMarkScreenW, p.h / kMarkScreenH, false);
    return 1;
}
