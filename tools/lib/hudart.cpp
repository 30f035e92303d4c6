/*
 * Paints the textures of the race HUD, one image per texture row, at the rectangles that the HUD's
 * piece table gives as sources. Draw picks a painter by row number after Sheet has sized the
 * image, and the painters lay shapes and text over it in call order, so later calls cover earlier
 * ones. Shapes go through Paint and Over, text through Label. A label that cannot be fitted or
 * drawn makes its painter return false, and ToolMakeHudArt then reports an error and returns no
 * image. ToolWriteHudArt stops at the first row that fails and leaves the files it has already
 * written.
 */
#include "tools/lib/hudart.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>

#include "k3/combat/hud.h"
#include "tools/lib/textrender.h"

namespace {

struct Rgba {
    float r, g, b, a;
};
// Red is in the top byte and alpha in the lowest, so 0xFFE040FF becomes r 1, g 224/255 = 0.878, b
// 64/255 = 0.251, a 1.
constexpr Rgba Of(uint32_t v) {
    return {float(v >> 24 & 255) / 255.0f, float(v >> 16 & 255) / 255.0f, float(v >> 8 & 255) / 255.0f,
            float(v & 255) / 255.0f};
}
uint32_t Packed(Rgba c) {
    // Clamping comes first, since a channel above 1 would spill into its neighbour's byte.
    // Rounding to nearest makes a colour that went through Of come back unchanged.
    auto q = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return q(c.r) << 24 | q(c.g) << 16 | q(c.b) << 8 | q(c.a);
}
Rgba Lerp(Rgba a, Rgba b, float t) {
    // Callers may pass t outside 0..1: Paint samples shades at pixel centres that can lie just
    // outside the box, and the lamp shade grows past 1 away from its highlight.
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Source-over at coverage cov.
void Over(ToolImage* im, int x, int y, Rgba c, float cov = 1.0f) {
    if (x < 0 || y < 0 || x >= int(im->width) || y >= int(im->height)) return;
    const float a = c.a * cov;
    // This also keeps the division below away from 0 / 0, because oa is at least a.
    if (a <= 0.0f) return;
    uint8_t* p = &im->pixels[(size_t(y) * im->width + size_t(x)) * 4];
    // Pixels hold straight alpha, so the old colour is weighted by its own alpha da and the sum
    // divided by oa. A colour of alpha 0.5 over a pixel of alpha 0.5 gives oa 0.75; over a fully
    // transparent pixel the result is the new colour alone, whatever colour was stored there.
    const float da = float(p[3]) / 255.0f, oa = a + da * (1.0f - a);
    const float src[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
        const float d = float(p[i]) / 255.0f;
        p[i] = uint8_t(std::lround(std::clamp((src[i] * a + d * da * (1.0f - a)) / oa, 0.0f, 1.0f) * 255.0f));
    }
    p[3] = uint8_t(std::lround(oa * 255.0f));
}

using Shade = std::function<Rgba(float u, float v)>;  // u, v 0..1 across the box
using Shape = std::function<bool(float u, float v)>;

// Paints the shape inside the box with 4 x 4 samples a pixel.
void Paint(ToolImage* im, float x, float y, float w, float h, const Shape& in, const Shade& shade) {
    // Floor and ceil take in pixels the box covers only in part, and the min and max clip the walk
    // to the image, so a box may hang over an edge.
    for (int py = std::max(0, int(std::floor(y))); py < std::min(int(im->height), int(std::ceil(y + h))); ++py)
        for (int px = std::max(0, int(std::floor(x))); px < std::min(int(im->width), int(std::ceil(x + w)));
             ++px) {
            int n = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel in both directions.
                    const float sx = float(px) + (float(i) + 0.5f) / 4.0f, sy = float(py) + (float(j) + 0.5f) / 4.0f;
                    // The box test is half open, so two boxes that share an edge never both claim
                    // the same sample. The shape sees the sample as a share of the box, not in
                    // pixels.
                    if (sx >= x && sx < x + w && sy >= y && sy < y + h && in((sx - x) / w, (sy - y) / h)) ++n;
                }
            // The shade is taken once, at the pixel's centre, and only the coverage comes from the
            // samples: 8 hits of 16 paint at half strength.
            if (n) Over(im, px, py, shade((float(px) + 0.5f - x) / w, (float(py) + 0.5f - y) / h), float(n) / 16.0f);
        }
}
bool Everywhere(float, float) { return true; }
Shade Flat(Rgba c) {
    return [c](float, float) { return c; };
}
Shade Down(Rgba top, Rgba bottom) {
    return [=](float, float v) { return Lerp(top, bottom, v); };
}
void Box(ToolImage* im, const SpriteRect& r, const Shade& s) { Paint(im, r.x, r.y, r.w, r.h, Everywhere, s); }
void Outline(ToolImage* im, const SpriteRect& r, float t, Rgba c) {
    Box(im, {r.x, r.y, r.w, t}, Flat(c));
    Box(im, {r.x, r.y + r.h - t, r.w, t}, Flat(c));
    Box(im, {r.x, r.y, t, r.h}, Flat(c));
    Box(im, {r.x + r.w - t, r.y, t, r.h}, Flat(c));
}
// A plate with cut corners.
Shape Plate(float cut) {
    // The cut is a share of each side, so the corners are not 45 degrees on a long box: 0.12 on
    // 200 x 40 removes triangles 24 wide and 4.8 high.
    return [cut](float u, float v) { return u + v >= cut && (1 - u) + (1 - v) >= cut && u + (1 - v) >= cut && (1 - u) + v >= cut; };
}
void Clear(ToolImage* im, const SpriteRect& r) {
    // Writes the bytes directly, because Over can only add paint and never lowers a pixel's alpha.
    for (int y = int(r.y); y < int(r.y + r.h) && y < int(im->height); ++y)
        for (int x = int(r.x); x < int(r.x + r.w) && x < int(im->width); ++x)
            for (int i = 0; i < 4; ++i) im->pixels[(size_t(y) * im->width + size_t(x)) * 4 + size_t(i)] = 0;
}

// Text whose ink is centred in the box, fitted to it, with a dark rim.
bool Label(ToolImage* im, const SpriteRect& r, const std::string& s, float fill, Rgba c, int rim = 1) {
    // The fit is judged by the ink alone: fill 0.9 in a 100 x 20 box allows ink of 90 x 18. The
    // rim is not counted and can reach rim pixels further out, so callers that need it inside
    // leave a margin.
    const int size = ToolFitTextSizeBy(s, int(r.h * 2.0f), [&](const ToolTextBox& box) {
        return float(box.inkWidth) <= r.w * fill && float(box.inkHeight) <= r.h * fill;
    });
    if (size < 1) return false;
    const uint32_t dark = 0x000000C0u;
    // The rim is the same text drawn at each offset round the centre, 8 copies for rim 1 and 24
    // for rim 2. The coloured text must come last, or the dark copies would cover it.
    for (int dy = -rim; dy <= rim; ++dy)
        for (int dx = -rim; dx <= rim; ++dx)
            if ((dx || dy) &&
                !ToolDrawTextCentred(im, int(r.x) + dx, int(r.y) + dy, int(r.w), int(r.h), s, size, dark))
                return false;
    return ToolDrawTextCentred(im, int(r.x), int(r.y), int(r.w), int(r.h), s, size, Packed(c));
}

ToolImage Sheet(int row) {
    int w = 256, h = 256;
    // The attack row's size entry also serves the other cut-in rows up to the digit row. A row
    // with no entry stays at 256 x 256, and if several entries match, the last one wins.
    for (const HudTexSize& s : HudTexSizes)
        if (s.row == row || (s.row == kHudRowAttack && row >= kHudRowAttack && row < kHudRowDigits)) {
            w = s.width;
            h = s.height;
        }
    return ToolSolidImage(uint32_t(w), uint32_t(h), 0xFFFFFF00u);
}
const SpriteRect& Src(int piece) { return HudPieces[piece].src; }

constexpr Rgba kTextWhite = {1, 1, 1, 1};
// The pilot's name in capitals, from the icon's file name after "_icon_".
std::string PilotName(int mech) {
    std::string name = HudTextureTable[kHudRowIcons + mech] + 6;
    // The cast matters: toupper is undefined for a negative value, which a plain char can hold.
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The index is the glyph number given to HudGlyphRect, so the order must follow that layout. If
// kHudGlyphs grows past these 12 strings, the rest are null pointers, which cannot become the
// std::string that Label takes.
const char* const kGlyphText[kHudGlyphs] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ","};

// ---- the sheets ----------------------------------------------------------------------

bool Digits(ToolImage* im) {
    for (int style = 0; style < 4; ++style)
        for (int g = 0; g < kHudGlyphs; ++g) {
            SpriteRect r = HudGlyphRect(style, g);
            // The readouts set glyphs closer than their cells: keep the ink narrow.
            const float inset = r.w * 0.14f;
            // Each side gives up 14 percent, so a cell 20 wide leaves 14.4 for ink. One row stays
            // free above and one below, which a one-pixel rim can fill.
            r = {r.x + inset, r.y + 1, r.w - 2 * inset, r.h - 2};
            if (!Label(im, r, kGlyphText[g], 1.0f, kTextWhite, style == 3 ? 2 : 1)) return false;
        }
    const SpriteRect& l = Src(kHudPieceSpeedLabel);
    // Has to stand after the glyph loop and before the label: earlier, the glyphs would paint over
    // it again; later, it would wipe the label.
    Clear(im, l);  // the label wins over the unused second row of style 2
    return Label(im, {l.x + 2, l.y + 2, l.w - 4, l.h - 4}, "km/h", 1.0f, Of(0xFFE040FF));
}

bool Banner(ToolImage* im, int piece, const char* text, uint32_t top, uint32_t bottom, uint32_t ink) {
    const SpriteRect& r = Src(piece);
    // Plate, highlight and text are laid in that order. The text box keeps 6 pixels at the sides
    // and 4 above and below, which leaves room for the rim of 2.
    Paint(im, r.x, r.y + 2, r.w, r.h - 4, Plate(0.12f), Down(Of(top), Of(bottom)));
    Box(im, {r.x + 6, r.y + 3, r.w - 12, 2}, Flat(Of(0xFFFFFFB0)));
    return Label(im, {r.x + 6, r.y + 4, r.w - 12, r.h - 8}, text, 0.9f, Of(ink), 2);
}

bool Banners(ToolImage* im) {
    return Banner(im, kHudPiecePause, "PAUSE", 0x203050E0, 0x080C18E0, 0xFFFFFFFF) &&
           Banner(im, kHudPieceWin, "YOU WIN!", 0xFFC040F0, 0xB04010F0, 0xFFFFFFFF) &&
           Banner(im, kHudPieceLose, "YOU LOSE", 0x405070F0, 0x101828F0, 0xC0D0E0FF);
}

bool Banners2(ToolImage* im) {
    return Banner(im, kHudPieceWrongWay, "WRONG WAY", 0x505050F0, 0x181818F0, 0xFFFFFFFF) &&
           Banner(im, kHudPieceDraw, "DRAW", 0x808890F0, 0x303438F0, 0xFFFFFFFF) &&
           Banner(im, kHudPieceGoal, "GOAL", 0x30A0FFF0, 0x0830A0F0, 0xFFFFFFFF) &&
           Banner(im, kHudPieceGoalA, "NEW", 0x606060F0, 0x202020F0, 0xFFFFFFFF) &&
           Banner(im, kHudPieceGoalB, "RECORD!", 0x606060F0, 0x202020F0, 0xFFFFFFFF);
}

// White meters and panels: the HUD tints them.
bool Gauge(ToolImage* im) {
    const SpriteRect& f = Src(kHudPieceFrame);
    // The bottom 5 percent stays empty and the left edge slants inwards on the way down: at v 0.5
    // the plate starts at 6 percent of the width.
    Paint(im, f.x, f.y, f.w, f.h, [](float u, float v) { return v < 0.95f && u > v * 0.12f; },
          Down(Of(0x283848D0), Of(0x0A1018D0)));
    Box(im, {f.x + 8, f.y + 1, f.w - 8, 2}, Flat(Of(0x60D0FFFF)));
    Box(im, {f.x + 12, f.y + f.h - 5, f.w - 12, 2}, Flat(Of(0x60D0FF90)));
    // A grey ramp, a white top quarter of at least one pixel, then faint ticks every 8 pixels. The
    // loop starts at 8 and stops short of the end, so a meter 64 wide gets 7 ticks.
    auto meter = [&](int piece) {
        const SpriteRect& r = Src(piece);
        Box(im, r, Down(Of(0xFFFFFFFF), Of(0xB0B0B0FF)));
        Box(im, {r.x, r.y, r.w, std::max(1.0f, r.h * 0.25f)}, Flat(Of(0xFFFFFFFF)));
        for (float x = r.x + 8; x < r.x + r.w; x += 8) Box(im, {x, r.y, 1, r.h}, Flat(Of(0x00000040)));
    };
    meter(kHudPieceEnergy);
    meter(kHudPieceCharge);
    meter(kHudPieceHit);
    const SpriteRect& b = Src(kHudPieceLapBack);
    Paint(im, b.x, b.y, b.w, b.h, Plate(0.25f), Down(Of(0x303C4CE0), Of(0x0C1018E0)));
    Outline(im, {b.x + 4, b.y + 4, b.w - 8, b.h - 8}, 1, Of(0x60D0FF90));
    // The current lap's digit covers the strip's left end: the word sits right.
    const SpriteRect& t = Src(kHudPieceLapTop);
    Box(im, {t.x, t.y + t.h * 0.4f, t.w * 0.45f, t.h * 0.2f}, Flat(kTextWhite));
    if (!Label(im, {t.x + t.w * 0.5f, t.y, t.w * 0.5f, t.h}, "LAP", 0.9f, kTextWhite)) return false;
    const SpriteRect& l = Src(kHudPieceLapLeft);
    // A stub that narrows to the right: its half height falls from 0.5 of the box at the left edge
    // to 0.32 at u 0.4, where it ends.
    Paint(im, l.x, l.y, l.w, l.h, [](float u, float v) { return std::fabs(v - 0.5f) < 0.5f - u * 0.45f && u < 0.3f + 0.1f; },
          Flat(kTextWhite));
    const SpriteRect& rr = Src(kHudPieceLapRight);
    Paint(im, rr.x, rr.y, rr.w, rr.h, [](float u, float v) { return u > 0.8f && std::fabs(v - 0.5f) < 0.45f; },
          Flat(kTextWhite));
    if (!Label(im, Src(kHudPieceLapSlash), "/", 1.0f, kTextWhite)) return false;
    const SpriteRect& a = Src(kHudPieceArrow);
    // v grows downwards, so the triangle points up: a tenth of the width at v 0.1, the full width
    // at the bottom.
    Paint(im, a.x, a.y, a.w, a.h, [](float u, float v) { return v > 0.1f && std::fabs(u - 0.5f) < v * 0.5f; },
          Flat(kTextWhite));
    for (int m = 0; m < kHudMechs; ++m) {
        // Adding m means the name pieces must be consecutive in HudPieces and in mech order; the
        // same holds for the lamp and judge pieces below.
        const SpriteRect& n = Src(kHudPieceName0 + m);
        Box(im, {n.x, n.y + 1, n.w, n.h - 2}, Flat(Of(0x00000080)));
        if (!Label(im, {n.x + 2, n.y, n.w - 4, n.h}, PilotName(m), 0.95f, kTextWhite)) return false;
    }
    return true;
}

bool JudgeText(ToolImage* im) {
    if (!Banner(im, kHudPieceSignReady, "READY", 0xFFD040F0, 0xC06010F0, 0xFFFFFFFF) ||
        !Banner(im, kHudPieceSignGo, "GO!", 0x40FF80F0, 0x108030F0, 0xFFFFFFFF) ||
        !Banner(im, kHudPieceSignStart, "START", 0x40C0FFF0, 0x1050A0F0, 0xFFFFFFFF))
        return false;
    const uint32_t lit[3] = {0x303438FF, 0xFF3020FF, 0x30FF60FF};
    for (int v = 0; v < 3; ++v) {
        const SpriteRect& r = Src(kHudPieceLamp0 + v);
        // The inner lambda copies rad, because Paint calls it after disc has returned.
        auto disc = [](float rad) {
            return [rad](float u, float w) { return (u - 0.5f) * (u - 0.5f) + (w - 0.5f) * (w - 0.5f) <= rad * rad; };
        };
        Paint(im, r.x, r.y, r.w, r.h, disc(0.47f), Flat(Of(0x101214FF)));
        const Rgba c = Of(lit[v]);
        // The smaller disc leaves the dark one showing as a ring 0.09 of the box wide. Its colour
        // starts white at (0.4, 0.4) and reaches the full lamp colour a third of the box away.
        Paint(im, r.x, r.y, r.w, r.h, disc(0.38f),
              [c](float u, float w) { return Lerp({1, 1, 1, 1}, c, std::hypot(u - 0.4f, w - 0.4f) * 3.0f); });
    }
    return true;
}

// The flag marshal: body, head, and the flag arm by pose.
bool JudgeMan(ToolImage* im) {
    for (int p = 0; p < 4; ++p) {
        const SpriteRect& r = Src(kHudPieceJudge0 + p);
        // The figure is built from fixed pixel offsets inside its cell and does not scale with the
        // piece's size.
        const float cx = r.x + 128;
        Paint(im, cx - 22, r.y + 50, 44, 70, Plate(0.3f), Down(Of(0x2050C0FF), Of(0x102860FF)));
        Paint(im, cx - 14, r.y + 20, 28, 30, [](float u, float v) { return std::hypot(u - 0.5f, v - 0.5f) < 0.5f; },
              Flat(Of(0xF0C8A0FF)));
        Box(im, {cx - 16, r.y + 18, 32, 8}, Flat(Of(0xFFFFFFFF)));
        // Arm angle: down, raised, swung left, swung right.
        const float angle[4] = {0.3f, -1.45f, -0.7f, -2.4f};
        // y grows downwards, so negative angles lift the hand: pose 1 at -1.45 puts it about 5
        // pixels right of the shoulder and 40 above.
        const float ax = cx + 18, ay = r.y + 58, len = 40;
        const float ex = ax + len * std::cos(angle[p]), ey = ay + len * std::sin(angle[p]);
        // 21 squares of 6 pixels, 2 pixels apart along the arm, overlap into a solid bar at any
        // angle.
        for (int i = 0; i <= 20; ++i) {
            const float t = float(i) / 20.0f;
            Paint(im, ax + (ex - ax) * t - 3, ay + (ey - ay) * t - 3, 6, 6, Everywhere, Flat(Of(0x2050C0FF)));
        }
        // The chequered flag at the hand.
        const float fx = ex - (p == 0 ? 0 : 20), fy = ey - (p == 0 ? -2 : 26);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 5; ++i)
                Box(im, {fx + 7.0f * float(i), fy + 6.0f * float(j), 7, 6},
                    Flat(Of((i + j) % 2 ? 0x101010FF : 0xFFFFFFFF)));
    }
    return true;
}

bool Cursor(ToolImage* im) {
    const float w = float(im->width), h = float(im->height);
    // The picture fills the whole image: a head that widens to the full width at half height, then
    // a stem 44 percent wide.
    Paint(im, 0, 0, w, h,
          [](float u, float v) { return (v < 0.5f && std::fabs(u - 0.5f) < v) || (v >= 0.5f && std::fabs(u - 0.5f) < 0.22f); },
          Down(Of(0xFFFFFFFF), Of(0xC0C0C0FF)));
    return true;
}

constexpr uint32_t kAccents[kHudMechs] = {
    0xFFB020FF, 0x40E0FFFF, 0xFF6030FF, 0xE0E040FF, 0xF0F0F0FF, 0xFF80C0FF,
    0xFFE060FF, 0x60FF90FF, 0xFF3030FF, 0x80FF40FF, 0x40A0FFFF, 0xFFD0F0FF,
};

// A pilot's close-up: face, helmet in the mech's accent, name and the call.
bool CutIn(ToolImage* im, int mech, bool attack) {
    // Positions are shares of the width in both directions, so the layout expects a square image.
    const float s = float(im->width);
    const Rgba accent = Of(kAccents[mech]);
    const Rgba back = attack ? Lerp(accent, {0, 0, 0, 1}, 0.55f) : Of(0x601010FF);
    Box(im, {0, 0, s, s}, Down(back, {0.02f, 0.02f, 0.04f, 1}));
    for (int i = 0; i < 6; ++i) {
        // Each stripe drifts right by 0.4 s from top to bottom. The first starts at -0.3 s and so
        // enters the picture only three quarters of the way down.
        const float x0 = float(i) * s / 5.0f - s * 0.3f;
        Paint(im, 0, 0, s, s, [x0, s](float u, float v) { const float x = u * s - x0 - v * s * 0.4f; return x > 0 && x < 6; },
              Flat({1, 1, 1, 0.08f}));
    }
    // Only the damage picture tilts the face, to opposite sides for odd and even mechs; the shear
    // moves its top and bottom by 4 percent of the face's width.
    const float tilt = attack ? 0.0f : 0.08f * (mech % 2 ? 1.0f : -1.0f);
    Paint(im, s * 0.25f, s * 0.14f, s * 0.5f, s * 0.62f,
          [tilt](float u, float v) { return std::hypot((u - 0.5f - tilt * (v - 0.5f)) * 1.1f, v - 0.5f) < 0.5f; },
          Flat(Of(0xF0C8A0FF)));
    // The helmet must follow the face, whose upper part it covers. It is cut off at 0.38 s, just
    // above the visor at 0.42 s.
    Paint(im, s * 0.22f, s * 0.08f, s * 0.56f, s * 0.4f, [](float u, float v) { return std::hypot(u - 0.5f, v - 0.75f) < 0.62f && v < 0.75f; },
          Down(accent, Lerp(accent, {0, 0, 0, 1}, 0.4f)));
    Box(im, {s * 0.3f, s * 0.42f, s * 0.4f, s * 0.08f}, Flat(Of(attack ? 0x102040E0 : 0x301010E0)));
    Box(im, {s * 0.4f, s * 0.62f, s * 0.2f, s * 0.03f}, Flat(Of(attack ? 0x802020FF : 0x401818FF)));
    if (!Label(im, {4, s * 0.78f, s - 8, s * 0.2f}, PilotName(mech), 0.9f, accent)) return false;
    if (!Label(im, {2, 2, s - 4, s * 0.2f}, attack ? "ATTACK!" : "DAMAGE!", 0.9f,
               attack ? Of(0xFFF060FF) : Of(0xFF6050FF), 2))
        return false;
    Outline(im, {0, 0, s, s}, 3, accent);
    return true;
}

bool Draw(int row, ToolImage* im) {
    // The offset from the block's first row is the mech number, which also indexes kAccents, so
    // neither block may hold more than kHudMechs rows.
    if (row >= kHudRowAttack && row < kHudRowDamage) return CutIn(im, row - kHudRowAttack, true);
    if (row >= kHudRowDamage && row < kHudRowDigits) return CutIn(im, row - kHudRowDamage, false);
    switch (row) {
    case kHudRowDigits: return Digits(im);
    case kHudRowBanners: return Banners(im);
    case kHudRowBanners2: return Banners2(im);
    case kHudRowGauge: return Gauge(im);
    case kHudRowJudgeText: return JudgeText(im);
    case kHudRowJudgeMan: return JudgeMan(im);
    case kHudRowCursor: return Cursor(im);
    default: return false;
    }
}

}  // namespace

bool ToolMakeHudArt(int row, std::vector<ToolImage>* images, std::string* error) {
    // Clearing first means a failed call leaves the list empty; a successful one leaves exactly
    // one image.
    images->clear();
    if (row < kHudRowAttack || row >= kHudTexRows) {
        if (error) *error = "no HUD art row " + std::to_string(row);
        return false;
    }
    if (!ToolTextAvailable(error)) return false;
    ToolImage im = Sheet(row);
    if (!Draw(row, &im)) {
        if (error) *error = std::string("cannot draw ") + HudTextureTable[row];
        return false;
    }
    images->push_back(std::move(im));
    return true;
}

bool ToolPaintHudDigits(int, std::vector<ToolImage>* out) {
    std::vector<ToolImage> images;
    if (!ToolMakeHudArt(kHudRowDigits, &images, nullptr)) return false;
    // Appends to the caller's list and does not clear it, unlike ToolMakeHudArt, which is why a
    // local list is used.
    out->push_back(std::move(images[0]));
    return true;
}

bool ToolWriteHudArt(const std::string& folder, std::vector<std::string>* written, std::string* error) {
    for (int row = kHudRowAttack; row < kHudTexRows; ++row) {
        if (row == kHudRowDigits) continue;  // the menu art's table writes it
        std::vector<ToolImage> images;
        if (!ToolMakeHudArt(row, &images, error)) return false;
        const std::string file = std::string(HudTextureTable[row]) + ".tex";
        if (!ToolWriteTexturePack(folder + "/" + file, images)) {
            if (error) *error = "cannot write " + file;
            return false;
        }
        // Only the bare file name is recorded, without the folder, and only after the write
        // succeeded.
        if (written) written->push_back(file);
    }
    return true;
}
