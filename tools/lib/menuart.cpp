/*
 * Paints the menu's texture sheets, pictures and icons in code and writes them out as texture
 * packs. ToolMakeMenuArt picks a painter from a table by slot number; the painter draws on RGBA
 * images and hands them back in a list. Smooth shapes pass through Fill, which takes an inside
 * test and a colour function, and the pixels end up in Blend, so later drawing lies over earlier
 * drawing. Many painters read their rectangles from the menu's own layout tables, which ties the
 * art to the place the menu takes it from. Painters that write text or draw courses return false
 * when that fails, and the failure stops the write loop.
 */
#include "tools/lib/menuart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>

#include "k3/shell/menu.h"
#include "tools/lib/coursegen.h"
#include "tools/lib/hudart.h"
#include "tools/lib/textrender.h"

namespace {

// ---- painting on RGBA images -------------------------------------------------

struct Col {
    // Channels run from 0 to 1 and the colour is not multiplied by alpha; Blend does that when it
    // paints.
    float r, g, b, a;
};

// Red sits in the top byte and alpha in the lowest: 0xFFB020FF gives r 1.0, g 176/255 = 0.69, b
// 32/255 = 0.13 and a 1.0.
constexpr Col Hex(uint32_t rgba) {
    return {float(rgba >> 24 & 255) / 255.0f, float(rgba >> 16 & 255) / 255.0f,
            float(rgba >> 8 & 255) / 255.0f, float(rgba & 255) / 255.0f};
}
Col Mix(Col a, Col b, float t) {
    // The clamp lets gradients be painted beyond their ends: outside the range they hold the end
    // colour.
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}
Col WithAlpha(Col c, float a) { return {c.r, c.g, c.b, a}; }
// A factor above 1 brightens and is capped at full, which can shift the hue once one channel hits
// the cap. Alpha is left as it is, so a translucent colour stays equally translucent.
Col Scale(Col c, float k) {
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}
// The reverse of Hex, rounding to the nearest byte. Values out of range are clamped first, so one
// channel cannot spill into its neighbour's bits.
uint32_t Pack(Col c) {
    auto q = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return q(c.r) << 24 | q(c.g) << 16 | q(c.b) << 8 | q(c.a);
}

// Starts fully transparent, so whatever a painter leaves untouched on a sheet stays see-through.
ToolImage Blank(int w, int h) { return ToolSolidImage(uint32_t(w), uint32_t(h), 0x00000000); }

// Source-over of colour c at coverage cov.
void Blend(ToolImage* im, int x, int y, Col c, float cov) {
    // Pixels off the image are dropped here, which lets painters place shapes partly outside
    // without clipping them first.
    if (x < 0 || y < 0 || x >= int(im->width) || y >= int(im->height)) return;
    const float a = c.a * cov;
    // Leaving here when nothing is added also keeps oa above zero for the division below.
    if (a <= 0.0f) return;
    uint8_t* p = &im->pixels[(size_t(y) * im->width + size_t(x)) * 4];
    const float da = float(p[3]) / 255.0f;
    // The result is stored with its colour not multiplied by alpha, hence the division by oa.
    // White at a = 0.5 over opaque black gives oa 1 and a channel of 128; over an empty pixel it
    // gives oa 0.5 and a channel of 255, so soft edges on a blank sheet do not turn dark.
    const float oa = a + da * (1.0f - a);
    const float src[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
        const float d = float(p[i]) / 255.0f;
        p[i] = uint8_t(std::lround(std::clamp((src[i] * a + d * da * (1.0f - a)) / oa, 0.0f, 1.0f) *
                                   255.0f));
    }
    p[3] = uint8_t(std::lround(oa * 255.0f));
}

using Inside = std::function<bool(float, float)>;
using Paint = std::function<Col(float, float)>;

// Fills what `in` covers within the box. Pixels whose four corners agree are
// taken as whole; the others get 4 x 4 samples.
void Fill(ToolImage* im, float x0, float y0, float x1, float y1, const Inside& in,
          const Paint& paint) {
    // The box only limits the pixels looked at; `in` decides what is painted. A box too small cuts
    // the shape off, one too large only costs time.
    const int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
    const int ix1 = std::min(int(im->width) - 1, int(std::ceil(x1)));
    const int iy1 = std::min(int(im->height) - 1, int(std::ceil(y1)));
    if (ix1 < ix0 || iy1 < iy0) return;
    // The pixel range includes both ends and needs one more corner than it has pixels: ix0 = 3 and
    // ix1 = 5 are three pixels with four corners, so cw is 4. The rows are counted the same way.
    const int cw = ix1 - ix0 + 2;
    std::vector<uint8_t> corner(size_t(cw) * size_t(iy1 - iy0 + 2));
    // Corners are tested once and shared by the pixels that meet there, which saves many calls of
    // `in` on large shapes.
    for (int y = iy0; y <= iy1 + 1; ++y)
        for (int x = ix0; x <= ix1 + 1; ++x)
            corner[size_t(y - iy0) * cw + size_t(x - ix0)] = in(float(x), float(y));
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            const uint8_t* c = &corner[size_t(y - iy0) * cw + size_t(x - ix0)];
            // The top two corners are neighbours in the array; the bottom two lie one row of cw
            // further on.
            const int corners = c[0] + c[1] + c[cw] + c[cw + 1];
            int n = 0;
            if (corners == 4) {
                n = 16;
            } else if (corners > 0 || in(float(x) + 0.5f, float(y) + 0.5f)) {
                // The centre test lets in shapes so small that they touch no corner of the pixel,
                // such as little stars. A sliver that misses the corners and the centre is not
                // drawn.
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i)
                        n += in(float(x) + (float(i) + 0.5f) / 4.0f,
                                float(y) + (float(j) + 0.5f) / 4.0f);
            }
            // The colour is taken once, at the pixel's centre, and n of 16 samples becomes the
            // coverage: 4 hits paint at a quarter strength.
            if (n) Blend(im, x, y, paint(float(x) + 0.5f, float(y) + 0.5f), float(n) / 16.0f);
        }
}
Paint Solid(Col c) {
    return [c](float, float) { return c; };
}
// The two heights are image coordinates, not offsets within the shape being filled, and they must
// differ because their difference is the divisor.
Paint VGrad(float y0, float y1, Col top, Col bottom) {
    return [=](float, float y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

// Edges are cut down to whole pixels and get no soft border, so a fractional size can vary by a
// row: y = 362.375 with h = 1.5 paints row 362 alone, y = 369.5 paints rows 369 and 370. A height
// under one may paint nothing.
void Rect(ToolImage* im, float x, float y, float w, float h, const Paint& paint) {
    for (int py = std::max(0, int(y)); py < std::min(int(im->height), int(y + h)); ++py)
        for (int px = std::max(0, int(x)); px < std::min(int(im->width), int(x + w)); ++px)
            Blend(im, px, py, paint(float(px) + 0.5f, float(py) + 0.5f), 1.0f);
}
void Rect(ToolImage* im, float x, float y, float w, float h, Col c) { Rect(im, x, y, w, h, Solid(c)); }
// A frame of line width t inside the rectangle.
void Border(ToolImage* im, float x, float y, float w, float h, float t, Col c) {
    Rect(im, x, y, w, t, c);
    Rect(im, x, y + h - t, w, t, c);
    // The side bars stop short of the top and bottom bars, so a translucent colour is not blended
    // twice in the corners.
    Rect(im, x, y + t, t, h - 2 * t, c);
    Rect(im, x + w - t, y + t, t, h - 2 * t, c);
}

void Ellipse(ToolImage* im, float cx, float cy, float rx, float ry, const Paint& paint) {
    Fill(im, cx - rx, cy - ry, cx + rx, cy + ry,
         [=](float x, float y) {
             // Dividing by the radii turns the ellipse into a unit circle, so neither radius may
             // be zero.
             const float u = (x - cx) / rx, v = (y - cy) / ry;
             return u * u + v * v <= 1.0f;
         },
         paint);
}
void Ellipse(ToolImage* im, float cx, float cy, float rx, float ry, Col c) {
    Ellipse(im, cx, cy, rx, ry, Solid(c));
}
void Ring(ToolImage* im, float cx, float cy, float r, float t, Col c) {
    Fill(im, cx - r, cy - r, cx + r, cy + r,
         [=](float x, float y) {
             // The line width goes inwards from r: r = 94 with t = 12 covers distances 82 to 94.
             const float d = std::hypot(x - cx, y - cy);
             return d <= r && d >= r - t;
         },
         Solid(c));
}

struct Pt {
    float x, y;
};
// Counts the edges crossed on the way to the right of the point; an odd count means inside. The
// direction of the outline does not matter, and where an outline overlaps itself the doubled area
// becomes a hole.
bool InPolygon(const std::vector<Pt>& p, float x, float y) {
    bool in = false;
    // j starts at the last point, so the closing edge is tested and callers need not repeat the
    // first point. Level edges fail the first test, having both ends on one side, and so never
    // reach the division by their height.
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i].y > y) != (p[j].y > y) &&
            x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    return in;
}
void Polygon(ToolImage* im, const std::vector<Pt>& p, const Paint& paint) {
    if (p.size() < 3) return;
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Pt& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    // The test holds the points by reference, which works because Fill has finished before this
    // returns.
    Fill(im, x0, y0, x1, y1, [&p](float x, float y) { return InPolygon(p, x, y); }, paint);
}
void Polygon(ToolImage* im, const std::vector<Pt>& p, Col c) { Polygon(im, p, Solid(c)); }
void Line(ToolImage* im, Pt a, Pt b, float width, Col c) {
    // A pixel is inside when it lies within half the width of the nearest point on the segment.
    // That gives round ends, and the box is widened by r to hold them.
    const float r = width / 2;
    const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    Fill(im, std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r,
         std::max(a.y, b.y) + r,
         [=](float x, float y) {
             // Without length there is no direction to project on; t stays 0 and the line becomes
             // a dot.
             float t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0f;
             t = std::clamp(t, 0.0f, 1.0f);
             return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy)) <= r;
         },
         Solid(c));
}

// Source-over of a whole image at (dx, dy).
void Composite(ToolImage* dst, const ToolImage& src, int dx, int dy, float alpha = 1.0f) {
    for (uint32_t y = 0; y < src.height; ++y)
        for (uint32_t x = 0; x < src.width; ++x) {
            const uint8_t* p = &src.pixels[(size_t(y) * src.width + x) * 4];
            // The extra alpha scales the source's own alpha, and parts that fall off the target
            // are dropped by Blend.
            Blend(dst, dx + int(x), dy + int(y),
                  {float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f,
                   float(p[3]) / 255.0f},
                  alpha);
        }
}
// Box blur of the alpha, the colour set to c: a glow behind shapes.
ToolImage Glow(const ToolImage& src, int radius, Col c) {
    const int w = int(src.width), h = int(src.height);
    std::vector<float> a(size_t(w) * h), t(a.size());
    // Only the alpha of the source counts; its colours are thrown away.
    for (size_t i = 0; i < a.size(); ++i) a[i] = float(src.pixels[i * 4 + 3]) / 255.0f;
    // The first pass averages along rows and the second along columns. Together they equal an
    // average over a square of 2 * radius + 1 pixels a side, at far less work.
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int xx = pass == 0 ? x + k : x, yy = pass == 0 ? y : y + k;
                    if (xx >= 0 && yy >= 0 && xx < w && yy < h) s += a[size_t(yy) * w + xx];
                }
                // The divisor stays the full window even at the borders, so the area outside
                // counts as empty and the glow fades towards the image's edge.
                t[size_t(y) * w + x] = s / float(2 * radius + 1);
            }
        // The swap makes the second pass read the first one's result, and leaves the final values
        // in a.
        a.swap(t);
    }
    ToolImage out = Blank(w, h);
    for (size_t i = 0; i < a.size(); ++i) {
        // Blurring thins the alpha, so it is raised by 1.6 and capped: 0.5 becomes 0.8, and
        // anything from 0.625 up is full. The alpha of c then scales the whole glow.
        const uint32_t p = Pack(WithAlpha(c, std::min(1.0f, a[i] * 1.6f) * c.a));
        out.pixels[i * 4] = uint8_t(p >> 24);
        out.pixels[i * 4 + 1] = uint8_t(p >> 16);
        out.pixels[i * 4 + 2] = uint8_t(p >> 8);
        out.pixels[i * 4 + 3] = uint8_t(p);
    }
    return out;
}
// Box-filtered reduction by a whole factor.
ToolImage Shrink(const ToolImage& src, int k) {
    // Whole division: columns and rows left over when the size is not a multiple of k are dropped.
    const int w = int(src.width) / k, h = int(src.height) / k;
    ToolImage out = Blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int j = 0; j < k; ++j)
                for (int i = 0; i < k; ++i) {
                    const uint8_t* p =
                        &src.pixels[(size_t(y * k + j) * src.width + size_t(x * k + i)) * 4];
                    const float a = float(p[3]);
                    // Colours are weighted by alpha so that empty black pixels do not darken the
                    // edges. With k = 2, one opaque white pixel and three empty ones give white at
                    // alpha 64, not dark grey.
                    for (int c = 0; c < 3; ++c) acc[c] += float(p[c]) * a;
                    acc[3] += a;
                }
            uint8_t* q = &out.pixels[(size_t(y) * w + x) * 4];
            for (int c = 0; c < 3; ++c)
                q[c] = acc[3] > 0 ? uint8_t(std::lround(acc[c] / acc[3])) : 0;
            // Alpha is averaged over the whole block, empty pixels included, while the colour
            // above is divided by the alpha sum only.
            q[3] = uint8_t(std::lround(acc[3] / float(k * k)));
        }
    return out;
}
ToolImage Crop(const ToolImage& src, int x0, int y0, int w, int h) {
    ToolImage out = Blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = x0 + x, sy = y0 + y;
            // Parts of the window outside the source stay transparent, so the crop always has the
            // size asked for.
            if (sx < 0 || sy < 0 || sx >= int(src.width) || sy >= int(src.height)) continue;
            std::copy_n(&src.pixels[(size_t(sy) * src.width + sx) * 4], 4,
                        &out.pixels[(size_t(y) * w + x) * 4]);
        }
    return out;
}

// A small generator of our own: the same art on every build.
struct Lcg {
    // The whole state: two generators started with the same seed give the same numbers. An added
    // or removed call of Next shifts everything drawn after it.
    uint32_t s;
    float Next() {
        // The product wraps at 32 bits, as unsigned arithmetic does. The top 24 bits are used,
        // which a float holds exactly, so the result is at least 0 and below 1.
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / 16777216.0f;
    }
};

// Text centred in a box at the largest size up to maxSize, with a drop shadow.
bool Text(ToolImage* im, float x, float y, float w, float h, const std::string& s, int maxSize,
          Col c, bool shadow = true) {
    // The size is fitted to the box cut down to whole pixels. A result of 0 or less counts as no
    // fit and makes the text fail, and painters pass that failure on.
    const int size = ToolFitTextSize(s, maxSize, int(w), int(h));
    if (size <= 0) return false;
    // The shadow goes first so that the text covers it. Its offset grows with the letters: 1 pixel
    // at size 26, 3 pixels at size 48.
    if (shadow)
        ToolDrawTextCentred(im, int(x) + std::max(1, size / 14), int(y) + std::max(1, size / 14),
                            int(w), int(h), s, size, Pack(Hex(0x000000B0)));
    return ToolDrawTextCentred(im, int(x), int(y), int(w), int(h), s, size, Pack(c));
}
// Text with a dark outline of width t.
bool OutlinedText(ToolImage* im, float x, float y, float w, float h, const std::string& s,
                  int maxSize, Col c, Col outline, int t) {
    // The text is fitted to the box less t on each side, which leaves room for the outline inside
    // the box.
    const int size = ToolFitTextSize(s, maxSize, int(w) - 2 * t, int(h) - 2 * t);
    if (size <= 0) return false;
    // The outline is the same text stamped at each offset within a disc of radius t, the middle
    // left out: t = 2 makes 12 stamps. The real text is drawn last, over them.
    for (int dy = -t; dy <= t; ++dy)
        for (int dx = -t; dx <= t; ++dx)
            if (dx * dx + dy * dy <= t * t && (dx || dy))
                ToolDrawTextCentred(im, int(x) + dx, int(y) + dy, int(w), int(h), s, size,
                                    Pack(outline));
    return ToolDrawTextCentred(im, int(x), int(y), int(w), int(h), s, size, Pack(c));
}

// ---- the game's names, as the art spells them --------------------------------

struct Pilot {
    const char* name;
    const char* mech;
    // Packed the way Hex reads them. The accent also colours the pilot's icon frame and name
    // plate, and the eyes or the visor.
    uint32_t suit, accent, hair, skin;
    int hairStyle;  // 0 short, 1 long, 2 spiky, 3 helmet, 4 cropped with beard
    bool visor;
};
// The row number is the mech number. Icon slots, pilot slots and name plates all index this table,
// so moving a row moves the pilot in each of them.
constexpr Pilot kPilots[kMenuMechs] = {
    {"KEL", "EDGE HALCAT", 0x2A5FB8FF, 0xFFB020FF, 0x3A2418FF, 0xF0C8A0FF, 2, false},
    {"MORVANE", "THUNDER VELL", 0x6A2A8AFF, 0x40E0FFFF, 0xE8E8F0FF, 0xE8C0A8FF, 1, false},
    {"PELL", "OROBULL", 0x8A5A20FF, 0xFF6030FF, 0xC05020FF, 0xD8A880FF, 0, false},
    {"GRENDAHL", "TUSK PROWLER SS", 0x3A4A3AFF, 0xE0E040FF, 0x505050FF, 0xC89878FF, 4, false},
    {"SORVIK", "VEXI BREAKER", 0x802020FF, 0xFFFFFFFF, 0x101010FF, 0xE0B898FF, 3, true},
    {"LISSA", "LONG MARKSMAN L", 0x207860FF, 0xFF80C0FF, 0xF0D060FF, 0xF8D8C0FF, 1, false},
    {"VELIA", "LONG MARKSMAN V", 0x205078FF, 0xFFE060FF, 0x402060FF, 0xF0D0B8FF, 1, true},
    {"HOSKU", "MURK VIXEN", 0x503070FF, 0x60FF90FF, 0xFF7040FF, 0xE8C0A0FF, 2, false},
    {"JAX", "HALCAT ZERO", 0x303040FF, 0xFF3030FF, 0x202028FF, 0xB88060FF, 0, true},
    {"DOCTOR Q", "VEXI ZAURER D", 0x585860FF, 0x80FF40FF, 0xD0D0D0FF, 0xE0C8B0FF, 4, true},
    {"BRIGADEL", "SIGNAL JACKAL", 0x6A5020FF, 0x40A0FFFF, 0x2A1A10FF, 0xA87050FF, 3, false},
    {"AYLA", "TUSK PROWLER", 0xA03050FF, 0xFFD0F0FF, 0x1A1A40FF, 0xF8E0D0FF, 1, false},
};

// Entry e is written on the rectangle MenuCourseLineRect(e), so this order has to follow the
// menu's order of courses.
constexpr const char* kCourseNames[kMenuCourseEntries] = {
    "VARIS FOREST",
    "GRAYSAND ENTRANCE",
    "DR.Q PRIVATE BASE",
    "GORN TEST COMPLEX",
    "GRANPORT CITY",
    "VARIS FOREST (MIRROR)",
    "GRAYSAND ENTRANCE (MIRROR)",
    "DR.Q PRIVATE BASE (MIRROR)",
    "GORN TEST COMPLEX (MIRROR)",
    "GRANPORT CITY (MIRROR)",
};
constexpr const char* kArenaNames[kMenuCombatEntries] = {
    "STEEL YARD ARENA",
    "KELDRUS PLAINS",
    "OUTER FIELD",
};
// Mode entries 0..3 are the game's; 4 and 5 are shown but never reachable.
constexpr const char* kModeNames[kMenuModeLines] = {
    "TIME ATTACK",
    "VERSUS RACE",
    "BATTLE ARENA",
    "BATTLE RACE",
    "GALLERY",
    "RANKING",
};

// ---- sizes from the menu's layout table --------------------------------------

void SheetSize(int slot, int image, int* w, int* h) {
    *w = 256;
    *h = 256;
    // A slot without a matching entry keeps the 256 x 256 set above. The loop does not stop at a
    // match, so if entries overlap the last one counts.
    for (const MenuArtSheet& s : MenuArtSheets)
        if (s.slot == slot && image >= s.firstImage && image < s.firstImage + s.images) {
            *w = s.width;
            *h = s.height;
        }
}
ToolImage SheetImage(int slot, int image = 0) {
    int w, h;
    SheetSize(slot, image, &w, &h);
    return Blank(w, h);
}
// The rectangle is in texels of the piece's sheet. The id is used as an index without a check, so
// it must be one of the layout's own piece ids.
const SpriteRect& PieceRect(int id) { return MenuArtLayout[id].src; }

// ---- backgrounds ---------------------------------------------------------------

void Starfield(ToolImage* im, uint32_t seed, int count, float maxY) {
    Lcg r{seed};
    for (int i = 0; i < count; ++i) {
        const float x = r.Next() * float(im->width), y = r.Next() * maxY;
        // Brightness is carried by alpha, from 0.3 up to 1, so faint stars let the sky's colour
        // through.
        const float b = 0.3f + 0.7f * r.Next();
        Ellipse(im, x, y, 0.7f + r.Next(), 0.7f + r.Next(), Col{1, 1, 1, b});
    }
}

// Steel panels with a grid and a lit header band: the selection screens.
ToolImage HangarBackground(Col base, Col accent, uint32_t seed) {
    ToolImage im = Blank(512, 512);
    Rect(&im, 0, 0, 512, 512, VGrad(0, 512, Scale(base, 1.3f), Scale(base, 0.35f)));
    // Diagonal light bands.
    for (int i = 0; i < 5; ++i) {
        // Each band leans 300 pixels to the right on its way up. Starting at -200 and stepping by
        // 150 brings the last one to 400, so the slant is spread over the full width.
        const float x = -200.0f + 150.0f * float(i);
        Polygon(&im, {{x, 512}, {x + 60, 512}, {x + 360, 0}, {x + 300, 0}},
                Col{1, 1, 1, 0.035f});
    }
    for (int g = 0; g < 512; g += 32) {
        Rect(&im, float(g), 0, 1, 512, WithAlpha(accent, 0.06f));
        Rect(&im, 0, float(g), 512, 1, WithAlpha(accent, 0.06f));
    }
    // Rivets at the grid crossings of every other cell.
    for (int y = 64; y < 512; y += 64)
        for (int x = 64; x < 512; x += 64) Ellipse(&im, float(x), float(y), 2, 2, Col{1, 1, 1, 0.12f});
    Lcg r{seed};
    for (int i = 0; i < 14; ++i) {
        // The heights run from 60 to 460, which keeps these dashes clear of the header line above
        // and the footer below. Dashes that reach past the right edge are clipped.
        const float x = r.Next() * 512, y = 60 + r.Next() * 400, w = 30 + r.Next() * 90;
        Rect(&im, x, y, w, 3, WithAlpha(accent, 0.12f));
    }
    // Header and footer bands.
    Rect(&im, 0, 0, 512, 44, VGrad(0, 44, Col{0, 0, 0, 0.75f}, Col{0, 0, 0, 0.45f}));
    // The accent lines come after the translucent bands, so they keep their full colour.
    Rect(&im, 0, 44, 512, 3, accent);
    Rect(&im, 0, 478, 512, 34, Col{0, 0, 0, 0.55f});
    Rect(&im, 0, 476, 512, 2, WithAlpha(accent, 0.8f));
    for (int i = 0; i < 12; ++i)
        Polygon(&im, {{8.0f + 22 * i, 486}, {20.0f + 22 * i, 486}, {14.0f + 22 * i, 504}, {2.0f + 22 * i, 504}},
                WithAlpha(accent, 0.35f));
    return im;
}

ToolImage LogoBackground(Col centre, Col edge) {
    ToolImage im = Blank(512, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            // 362 is about the distance from the middle to a corner (256 times the root of 2), so
            // d goes from 0 at the centre to 1 in the corners.
            const float d = std::hypot(float(x) - 256.0f, float(y) - 256.0f) / 362.0f;
            Blend(&im, x, y, Mix(centre, edge, d), 1.0f);
        }
    for (int i = 0; i < 7; ++i) {
        // Rays 0.9 radians apart, seven of them, nearly fill the circle of 6.28. Their length of
        // 420 reaches past the corners, so their far ends are not seen.
        const float a = float(i) * 0.9f;
        const Pt c{256, 256};
        Polygon(&im,
                {c, {c.x + 420 * std::cos(a - 0.06f), c.y + 420 * std::sin(a - 0.06f)},
                 {c.x + 420 * std::cos(a + 0.06f), c.y + 420 * std::sin(a + 0.06f)}},
                Col{1, 1, 1, 0.04f});
    }
    // One row in four is darkened, which gives the look of screen lines.
    for (int y = 0; y < 512; y += 4) Rect(&im, 0, float(y), 512, 1, Col{0, 0, 0, 0.12f});
    return im;
}

// A walking mech against the sky: legs, body, head and gun arm.
void MechSilhouette(ToolImage* im, float x, float y, float s, Col body, Col rim) {
    // Part coordinates have their origin between the feet and go negative upwards; the head ends
    // at -196. With s = 1 and feet at 362 the top is at row 166.
    auto P = [&](float px, float py) { return Pt{x + px * s, y + py * s}; };
    const std::vector<std::vector<Pt>> parts = {
        {P(-30, 0), P(-10, 0), P(-4, -60), P(-22, -64)},              // left shin
        {P(-22, -64), P(-4, -60), P(6, -110), P(-14, -114)},          // left thigh
        {P(22, 0), P(46, 0), P(30, -56), P(12, -58)},                 // right shin
        {P(12, -58), P(30, -56), P(20, -112), P(0, -110)},            // right thigh
        {P(-34, -108), P(38, -108), P(46, -170), P(-40, -172)},       // body
        {P(-14, -170), P(20, -170), P(16, -196), P(-10, -196)},       // head
        {P(40, -160), P(62, -160), P(110, -140), P(108, -126), P(44, -130)},  // gun arm
        {P(-40, -166), P(-58, -160), P(-62, -110), P(-46, -108)},     // shield arm
    };
    for (const auto& p : parts) Polygon(im, p, body);
    // The rim light and the eye follow the body parts, which would otherwise cover them.
    Line(im, P(-40, -172), P(46, -170), 2.0f * s, rim);
    Line(im, P(-10, -196), P(16, -196), 2.0f * s, rim);
    Ellipse(im, x + 4 * s, y - 184 * s, 5 * s, 3 * s, Hex(0xFF4020FF));
}

ToolImage TitleBackground() {
    ToolImage im = Blank(512, 512);
    const Col top = Hex(0x0A0A2AFF), mid = Hex(0x5A1E5AFF), low = Hex(0xF08C3CFF);
    // Both sky gradients have the colour mid at row 300, so they join without a visible step.
    Rect(&im, 0, 0, 512, 300, VGrad(0, 300, top, mid));
    Rect(&im, 0, 300, 512, 60, VGrad(300, 360, mid, low));
    Starfield(&im, 7, 140, 260);
    // The sun, cut by bands.
    Ellipse(&im, 390, 352, 64, 64, VGrad(288, 352, Hex(0xFFF07AFF), Hex(0xFF5A3CFF)));
    // The bands grow from 1 to 6 pixels while their spacing stays 8, so the sun breaks up more
    // towards the horizon.
    for (int i = 0; i < 6; ++i) Rect(&im, 320, 312.0f + 8 * i, 140, 1.0f + float(i), mid);
    // Mountains.
    std::vector<Pt> ridge = {{0, 512}, {0, 340}};
    Lcg r{11};
    // Peaks lie between rows 310 and 336. The outline runs down to the bottom corners to close the
    // shape, and the ground hides that lower part.
    for (float x = 0; x <= 512; x += 24) ridge.push_back({x, 336.0f - 26.0f * r.Next()});
    ridge.push_back({512, 512});
    Polygon(&im, ridge, Hex(0x2A0E34FF));
    // The ground with a grid running to the horizon.
    Rect(&im, 0, 360, 512, 152, VGrad(360, 512, Hex(0x1A0820FF), Hex(0x05020AFF)));
    // The lines are 6 pixels apart on the horizon and 64 at the bottom edge, which gives the
    // perspective. The outer ones leave the picture and are clipped.
    for (int i = -12; i <= 12; ++i)
        Line(&im, {256.0f + 6.0f * float(i), 360}, {256.0f + 64.0f * float(i), 512}, 1.5f,
             Hex(0xFF40C080));
    for (int i = 0; i < 9; ++i) {
        // Squaring i widens the gaps towards the viewer: i = 1 gives row 362, i = 4 gives 398, and
        // i = 8 gives 512, just past the last row.
        const float y = 360.0f + 152.0f * float(i * i) / 64.0f;
        Rect(&im, 0, y, 512, 1.5f, Hex(0xFF40C070));
    }
    MechSilhouette(&im, 410, 362, 1.0f, Hex(0x140A1CFF), Hex(0xFFA060C0));
    return im;
}

// ---- pilots ----------------------------------------------------------------------

// A pilot's bust in a 256 x 480 picture.
ToolImage DrawPilotPicture(int mech) {
    // Painted from back to front: long hair, shoulders, neck, head, face, hair on top, headset.
    // Changing that order hides parts, for instance the face behind the head.
    const Pilot& p = kPilots[mech];
    const Col suit = Hex(p.suit), accent = Hex(p.accent), hair = Hex(p.hair), skin = Hex(p.skin);
    ToolImage im = Blank(256, 512);
    // The gradient covers 480 of the 512 rows. Below it there is only what the shoulder ellipse
    // spills over; the rest stays transparent.
    Rect(&im, 0, 0, 256, 480, VGrad(0, 480, Scale(suit, 0.55f), Hex(0x05060CFF)));
    for (int i = 0; i < 12; ++i) {
        const float x = -240.0f + 48.0f * float(i);
        Polygon(&im, {{x, 480}, {x + 20, 480}, {x + 260, 0}, {x + 240, 0}}, Col{1, 1, 1, 0.05f});
    }
    // Hair behind the head.
    if (p.hairStyle == 1) Ellipse(&im, 128, 230, 76, 110, hair);
    // Shoulders and suit.
    Ellipse(&im, 128, 520, 132, 170, VGrad(350, 480, Scale(suit, 1.2f), Scale(suit, 0.6f)));
    Polygon(&im, {{96, 352}, {160, 352}, {176, 420}, {128, 460}, {80, 420}}, Scale(suit, 0.5f));
    Rect(&im, 30, 400, 40, 10, accent);
    Rect(&im, 186, 400, 40, 10, accent);
    Ellipse(&im, 128, 440, 14, 14, accent);
    Ring(&im, 128, 440, 18, 3, Col{1, 1, 1, 0.7f});
    // Neck and head.
    Rect(&im, 106, 290, 44, 70, Scale(skin, 0.82f));
    Ellipse(&im, 128, 230, 60, 76, VGrad(160, 300, skin, Scale(skin, 0.9f)));
    Ellipse(&im, 68, 238, 9, 16, Scale(skin, 0.85f));
    Ellipse(&im, 188, 238, 9, 16, Scale(skin, 0.85f));
    // Eyes, brows, mouth.
    if (p.visor) {
        // The visor takes the place of eyes and brows, which are drawn only in the other branch.
        Polygon(&im, {{66, 212}, {190, 212}, {184, 246}, {72, 246}},
                VGrad(212, 246, WithAlpha(accent, 0.95f), Scale(accent, 0.5f)));
        Rect(&im, 76, 218, 100, 3, Col{1, 1, 1, 0.6f});
    } else {
        // side is -1 and then 1, mirroring the eye positions about x = 128 to 102 and 154.
        for (int side = -1; side <= 1; side += 2) {
            const float ex = 128.0f + 26.0f * float(side);
            Ellipse(&im, ex, 230, 13, 8, Hex(0xFFFFFFFF));
            Ellipse(&im, ex, 231, 7, 7, Scale(accent, 0.7f));
            Ellipse(&im, ex, 231, 3, 3, Hex(0x101010FF));
            // The right end of each brow moves with side, to row 215 over the left eye and 209
            // over the right, while the left end stays at 214.
            Line(&im, {ex - 15, 214}, {ex + 13, 212.0f - 3.0f * float(side)}, 4, Scale(hair, 0.8f));
        }
    }
    Ellipse(&im, 128, 262, 6, 4, Scale(skin, 0.75f));
    Line(&im, {114, 282}, {142, 282}, 3, Hex(0x803838FF));
    // Hair on top.
    switch (p.hairStyle) {
    case 0:
        Polygon(&im, {{66, 214}, {70, 170}, {100, 152}, {160, 152}, {188, 172}, {190, 214},
                      {176, 186}, {120, 180}, {80, 190}},
                hair);
        break;
    case 1:
        Polygon(&im, {{64, 260}, {62, 190}, {92, 150}, {164, 150}, {194, 190}, {192, 260},
                      {178, 196}, {140, 176}, {100, 182}, {76, 200}},
                hair);
        break;
    case 2: {
        std::vector<Pt> spikes = {{66, 214}};
        // Nine base points at row 178 go from x = 66 to 190, 15.5 apart, with a tip between each
        // pair. The tip heights repeat as 132, 142, 152, so the spikes look uneven. The last base
        // point has no tip, hence the test on i.
        for (int i = 0; i <= 8; ++i) {
            const float x = 66.0f + 15.5f * float(i);
            spikes.push_back({x, 178});
            if (i < 8) spikes.push_back({x + 8, 132.0f + 10.0f * float(i % 3)});
        }
        spikes.push_back({190, 214});
        spikes.push_back({128, 186});
        Polygon(&im, spikes, hair);
        break;
    }
    case 3:
        Ellipse(&im, 128, 196, 72, 62, VGrad(130, 260, Scale(suit, 1.4f), Scale(suit, 0.7f)));
        Rect(&im, 56, 196, 144, 22, Scale(suit, 0.6f));
        Rect(&im, 120, 136, 16, 60, accent);
        break;
    default:
        // Two shapes: cropped hair above, and a crescent from ear to ear round the chin for the
        // beard.
        Polygon(&im, {{70, 196}, {84, 164}, {128, 154}, {172, 164}, {186, 196}, {128, 176}}, hair);
        Polygon(&im, {{76, 250}, {90, 290}, {128, 312}, {166, 290}, {180, 250}, {160, 286},
                      {128, 296}, {96, 286}},
                hair);
        break;
    }
    // Headset: a band over the top of the head to the ear piece.
    Fill(&im, 50, 150, 206, 232,
         [](float x, float y) {
             // Keeps the upper half of a ring 7 pixels wide round (128, 228), cut off at x = 200
             // on the right. On the left it runs down to the ear piece drawn next.
             const float d = std::hypot(x - 128.0f, y - 228.0f);
             return d <= 74.0f && d >= 67.0f && y < 228.0f && x < 200.0f;
         },
         Solid(Scale(Hex(p.suit), 0.45f)));
    Rect(&im, 50, 222, 18, 36, Scale(suit, 0.7f));
    Line(&im, {60, 258}, {100, 286}, 3, accent);
    return im;
}

// The icons crop the same pictures: drawn once a run.
const ToolImage& PilotPicture(int mech) {
    // An entry without pixels has not been drawn yet. The vector is given its full size at the
    // start and is not resized, so references handed out earlier stay valid.
    static std::vector<ToolImage> cache(kMenuMechs);
    if (cache[mech].pixels.empty()) cache[mech] = DrawPilotPicture(mech);
    return cache[mech];
}

ToolImage PilotIcon(int mech) {
    const Pilot& p = kPilots[mech];
    // Rows 104 to 359 of the picture hold the head and the upper shoulders.
    ToolImage face = Crop(PilotPicture(mech), 0, 104, 256, 256);
    ToolImage big = Blank(256, 256);
    Rect(&big, 0, 0, 256, 256, VGrad(0, 256, Scale(Hex(p.suit), 1.2f), Hex(0x05060CFF)));
    Composite(&big, face, 0, 0);
    // The icon is built at four times its size and reduced at the end for smooth edges: 256
    // becomes 64, this frame of 12 becomes 3 pixels and the inner one of 4 becomes 1.
    Border(&big, 0, 0, 256, 256, 12, Hex(p.accent));
    Border(&big, 12, 12, 232, 232, 4, Hex(0x000000A0));
    return Shrink(big, 4);
}

ToolImage UnknownIcon() {
    ToolImage big = Blank(256, 256);
    Rect(&big, 0, 0, 256, 256, VGrad(0, 256, Hex(0x505860FF), Hex(0x181A20FF)));
    // Head and shoulders share one dark colour, so they merge into a single outline behind the
    // question mark.
    Ellipse(&big, 128, 300, 110, 120, Hex(0x0C0E12FF));
    Ellipse(&big, 128, 120, 56, 66, Hex(0x0C0E12FF));
    OutlinedText(&big, 0, 40, 256, 170, "?", 170, Hex(0xFFFFFFFF), Hex(0x000000FF), 6);
    Border(&big, 0, 0, 256, 256, 12, Hex(0xA0A8B0FF));
    return Shrink(big, 4);
}

// ---- courses -----------------------------------------------------------------------

bool FindCourseMesh(int courseId, const ToolCourseLayout** layout, int* mesh) {
    // The first mesh with the id is taken. *layout points into the list that ToolCourseLayouts
    // gives, so that list has to outlive this call.
    for (const ToolCourseLayout& l : ToolCourseLayouts())
        for (size_t m = 0; m < l.meshes.size(); ++m)
            if (l.meshes[m].courseId == courseId) {
                *layout = &l;
                *mesh = int(m);
                return true;
            }
    // On failure neither output is touched; callers must go by the return value.
    return false;
}

void ApplyPieceBand(ToolImage* im, const SpriteRect& r) {
    // The band leaves one row free at the top and bottom, so the bands of lines set directly under
    // each other stay apart.
    Rect(im, r.x, r.y + 1, r.w, r.h - 2,
         [=](float x, float) {
             // The strength rises over 40 pixels from either end: 10 pixels in, the alpha is 0.55
             // * 0.25 = 0.14; from 40 pixels on it is the full 0.55.
             const float edge = std::min(x - r.x, r.x + r.w - x) / 40.0f;
             return Col{0, 0, 0, 0.55f * std::clamp(edge, 0.0f, 1.0f)};
         });
}

// ---- one painter a slot ---------------------------------------------------------

using Images = std::vector<ToolImage>;
using Painter = bool (*)(int slot, Images* out);

// The general painter, used for slots without art of their own: a plain plate that shows the
// texture's name. It takes its size from the sheet table, so the positions are worked out from w
// and h.
bool Labelled(int slot, Images* out) {
    ToolImage im = SheetImage(slot);
    const float w = float(im.width), h = float(im.height);
    Rect(&im, 0, 0, w, h, VGrad(0, h, Hex(0x26303CFF), Hex(0x0C1016FF)));
    for (int i = 0; i < 6; ++i) {
        const float x = -w + float(i) * w / 2.5f;
        Polygon(&im, {{x, h}, {x + 30, h}, {x + w + 30, 0}, {x + w, 0}}, Col{1, 1, 1, 0.04f});
    }
    Border(&im, 4, 4, w - 8, h - 8, 3, Hex(0x8898A8FF));
    Border(&im, 10, 10, w - 20, h - 20, 1, Hex(0x8898A860));
    if (!Text(&im, 16, h / 2 - 24, w - 32, 48, MenuTextureNames[slot], 26, Hex(0xE8F0F8FF)))
        return false;
    if (!Text(&im, 16, h - 40, w - 32, 20, "VORKAN 2", 14, Hex(0x8898A8FF), false)) return false;
    out->push_back(std::move(im));
    return true;
}

bool PaintLogoParts(int slot, Images* out) {
    ToolImage im = SheetImage(slot);
    // The emblem: a gear.
    const SpriteRect& e = PieceRect(kMenuPieceLogoEmblem);
    const float cx = e.x + e.w / 2, cy = e.y + 42;
    std::vector<Pt> gear;
    for (int i = 0; i < 40; ++i) {
        const float a = float(i) * 6.2831853f / 40.0f;
        // Two points on the outer radius are followed by two on the inner one. Forty points make
        // ten teeth.
        const float r = (i % 4 < 2) ? 37.0f : 29.0f;
        gear.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    Polygon(&im, gear, VGrad(cy - 37, cy + 37, Hex(0xFFE08AFF), Hex(0xC07018FF)));
    Ellipse(&im, cx, cy, 18, 18, Hex(0x101830FF));
    Ring(&im, cx, cy, 24, 3, Hex(0x7A4410FF));
    Polygon(&im, {{cx - 6, cy - 12}, {cx + 6, cy - 12}, {cx + 12, cy + 12}, {cx - 12, cy + 12}},
            Hex(0x40C0FFFF));
    Rect(&im, e.x + 8, e.y + 86, e.w - 16, 4, Hex(0x40C0FFFF));
    // The name and its glow.
    const SpriteRect& n = PieceRect(kMenuPieceLogoName);
    const SpriteRect& g = PieceRect(kMenuPieceLogoGlow);
    // Both pieces are drawn at one spot: the glow's texels sit where the
    // name's are, shifted by the pieces' offset.
    ToolImage glowText = Blank(int(n.w), int(n.h));
    // Same text, box and size limit as the name drawn further down, so the blurred copy has the
    // same letter shapes. The 8 rows held back leave room for the line under the name.
    if (!OutlinedText(&glowText, 0, 0, n.w, n.h - 8, "GEARWORKS", 40, Hex(0xFFFFFFFF),
                      Hex(0xFFFFFFFF), 2))
        return false;
    // The blurred image has the size of the name piece; Crop cuts it, or pads it with empty
    // pixels, to that of the glow piece.
    Composite(&im, Crop(Glow(glowText, 4, Hex(0x40C0FFFF)), 0, 0, int(g.w), int(g.h)), int(g.x),
              int(g.y));
    if (!OutlinedText(&im, n.x, n.y, n.w, n.h - 8, "GEARWORKS", 40, Hex(0xFFFFFFFF),
                      Hex(0x102040FF), 2))
        return false;
    Rect(&im, n.x + 20, n.y + n.h - 6, n.w - 40, 2, Hex(0x40C0FFFF));
    out->push_back(std::move(im));
    return true;
}

bool PaintLogoBg(int slot, Images* out) {
    // One painter serves both logo backgrounds, and only the colours differ.
    out->push_back(slot == kMenuSlotLogoBg ? LogoBackground(Hex(0x1C2C58FF), Hex(0x020408FF))
                                           : LogoBackground(Hex(0x3A1C58FF), Hex(0x060208FF)));
    return true;
}

bool PaintTitleBg(int, Images* out) {
    out->push_back(TitleBackground());
    return true;
}

bool PaintTitleParts(int slot, Images* out) {
    ToolImage im = SheetImage(slot);
    const SpriteRect& e = PieceRect(kMenuPieceTitleEmblem);
    // The emblem: a ring round a big 2, the name across it.
    const float cx = e.x + e.w / 2, cy = e.y + 104;
    // The ring gets a layer of its own because Glow works from a whole image's alpha. The layer is
    // drawn in sheet coordinates and laid on the sheet's corner, so anything past e.w or row 220
    // is cut: the emblem piece has to lie in that corner.
    ToolImage ring = Blank(int(e.w), 220);
    Ring(&ring, cx, cy, 94, 12, Hex(0xFF6A28FF));
    Ring(&ring, cx, cy, 76, 3, Hex(0xFFC060FF));
    for (int i = 0; i < 3; ++i) {
        const float y = cy - 30.0f + 30.0f * float(i);
        Polygon(&ring, {{cx - 122, y}, {cx - 96, y}, {cx - 102, y + 10}, {cx - 128, y + 10}},
                Hex(0xFF6A28FF));
        Polygon(&ring, {{cx + 96, y}, {cx + 122, y}, {cx + 128, y + 10}, {cx + 102, y + 10}},
                Hex(0xFF6A28FF));
    }
    // The glow goes down first and the sharp ring over it; the big digit and the name then cover
    // both.
    Composite(&im, Glow(ring, 5, Hex(0xFF4010C0)), 0, 0);
    Composite(&im, ring, 0, 0);
    if (!OutlinedText(&im, cx - 70, cy - 84, 140, 168, "2", 170, Hex(0xFFFFFFFF),
                      Hex(0xB01810FF), 4))
        return false;
    if (!OutlinedText(&im, e.x, e.y + 168, e.w, 60, "VORKAN", 60, Hex(0xF4F8FFFF),
                      Hex(0x201030FF), 3))
        return false;
    Rect(&im, e.x + 14, e.y + 232, e.w - 28, 3, Hex(0xFF6A28FF));
    // The subtitle plate.
    const SpriteRect& s = PieceRect(kMenuPieceTitleSubtitle);
    // The plate stops short of the piece's edges, by 4 pixels at the sides and 8 at the top and
    // bottom. Both lines of text are placed within it.
    Rect(&im, s.x + 4, s.y + 8, s.w - 8, s.h - 16, Col{0.05f, 0.02f, 0.1f, 0.8f});
    Border(&im, s.x + 4, s.y + 8, s.w - 8, s.h - 16, 2, Hex(0xFF6A28FF));
    if (!Text(&im, s.x + 8, s.y + 14, s.w - 16, 36, "MECH", 34, Hex(0xFFFFFFFF))) return false;
    if (!Text(&im, s.x + 8, s.y + 48, s.w - 16, 32, "RACING", 28, Hex(0xFFC060FF))) return false;
    const SpriteRect& c = PieceRect(kMenuPieceTitleCredit);
    if (!Text(&im, c.x, c.y, c.w, c.h, "\xC2\xA9 2026 GEARWORKS", 18, Hex(0xF0E8F8FF))) return false;
    const SpriteRect& p = PieceRect(kMenuPieceTitlePrompt);
    if (!OutlinedText(&im, p.x, p.y, p.w, p.h, "PUSH START", 24, Hex(0xFFFFFFFF), Hex(0x400820FF), 2))
        return false;
    out->push_back(std::move(im));
    return true;
}

bool PaintSelectBg(int slot, Images* out) {
    out->push_back(slot == kMenuSlotSelectBg
                       ? HangarBackground(Hex(0x2A3A5AFF), Hex(0xFF9A30FF), 3)
                       : HangarBackground(Hex(0x1A4A4CFF), Hex(0x40E0E0FF), 5));
    return true;
}

bool PaintIcon(int slot, Images* out) {
    // The unknown icon is asked for first because its slot has no row in kPilots; the subtraction
    // is meant for the twelve pilots alone.
    out->push_back(slot == kMenuSlotIconUnknown ? UnknownIcon() : PilotIcon(slot - kMenuSlotIcons));
    return true;
}

bool PaintPilot(int slot, Images* out) {
    // Slot 97 holds Doctor Q's picture a second time.
    out->push_back(PilotPicture(slot == 97 ? 9 : slot - kMenuSlotPilots));
    return true;
}

bool PaintNamePlates(int slot, Images* out) {
    ToolImage im = SheetImage(slot);
    for (int m = 0; m < kMenuMechs; ++m) {
        // Plate m takes its name, mech and accent from row m of kPilots, so the menu's plate order
        // has to be the same.
        const SpriteRect r = MenuPlateRect(m, MenuPlateValues[m]);
        const Col accent = Hex(kPilots[m].accent);
        Rect(&im, r.x, r.y + 1, r.w, r.h - 2,
             VGrad(r.y, r.y + r.h, Hex(0x202838F0), Hex(0x080A10F0)));
        Rect(&im, r.x, r.y + 1, 4, r.h - 2, accent);
        Rect(&im, r.x + 4, r.y + r.h - 3, r.w - 4, 1, WithAlpha(accent, 0.7f));
        if (!Text(&im, r.x + 6, r.y + 2, r.w - 8, 18, kPilots[m].name, 17, Hex(0xFFFFFFFF)))
            return false;
        if (!Text(&im, r.x + 6, r.y + 19, r.w - 8, 10, kPilots[m].mech, 10, accent, false))
            return false;
    }
    out->push_back(std::move(im));
    return true;
}

bool LineSheet(ToolImage* im, const SpriteRect& r, const char* text) {
    // The band is blended first, so the text stands at full strength on it. The letters may be 6
    // pixels lower than the line at most: a line of 32 allows size 26.
    ApplyPieceBand(im, r);
    return Text(im, r.x + 8, r.y, r.w - 16, r.h, text, int(r.h) - 6, Hex(0xFFFFFFFF));
}

bool Caption(ToolImage* im, const SpriteRect& r, const char* text) {
    // The underline takes the middle 80 percent of the width in the last 3 rows, which the text
    // box below leaves out.
    Rect(im, r.x + r.w * 0.1f, r.y + r.h - 3, r.w * 0.8f, 2, Hex(0xFFB040FF));
    return OutlinedText(im, r.x, r.y, r.w, r.h - 3, text, int(r.h) - 4, Hex(0xFFFFFFFF),
                        Hex(0x101828FF), 2);
}

bool CoursePictures(const int32_t* ids, int n, Images* out) {
    for (int i = 0; i < n; ++i) {
        ToolImage pic;
        // The reason for a failure is not collected here, so the caller reports only that the slot
        // cannot be drawn.
        if (!ToolMakeCoursePicture(ids[i], 128, &pic, nullptr)) return false;
        out->push_back(std::move(pic));
    }
    return true;
}

bool PaintCourses(int slot, Images* out) {
    ToolImage im = SheetImage(slot);
    for (int e = 0; e < kMenuCourseEntries; ++e)
        if (!LineSheet(&im, MenuCourseLineRect(e), kCourseNames[e])) return false;
    if (!Caption(&im, PieceRect(kMenuPieceCourseCaption), "SELECT A COURSE")) return false;
    out->push_back(std::move(im));
    // The pictures follow the text sheet in the list: image 0 is the sheet and entry e has its
    // picture in image e + 1.
    return CoursePictures(MenuCourseTableFree, kMenuCourseEntries, out);
}

bool PaintModes(int slot, Images* out) {
    ToolImage im = SheetImage(slot);
    for (int m = 0; m < kMenuModeLines; ++m)
        if (!LineSheet(&im, MenuModeLineRect(m), kModeNames[m])) return false;
    for (int c = 0; c < kMenuCombatEntries; ++c)
        if (!LineSheet(&im, MenuCombatLineRect(c), kArenaNames[c])) return false;
    if (!Caption(&im, PieceRect(kMenuPieceModeCaption), "SELECT GAME MODE")) return false;
    const struct {
        int piece;
        const char* text;
    } header[] = {{kMenuPieceHeaderCaption, "CHOOSE THE"},
                  {kMenuPieceHeaderPlayer, "PLAYER"},
                  {kMenuPieceHeaderRival, "RIVAL"},
                  {kMenuPieceHeaderClosing, "MECH"}};
    // The three pieces read as one line: the caption ends at its right edge,
    // the closing word starts at its left.
    for (const auto& h : header) {
        const SpriteRect& r = PieceRect(h.piece);
        const bool word = h.piece == kMenuPieceHeaderPlayer || h.piece == kMenuPieceHeaderRival;
        ToolTextBox box;
        if (!ToolMeasureText(h.text, 20, &box)) return false;
        // The 6 extra pixels keep size 20 from being reduced: OutlinedText takes 4 off for an
        // outline of 2 on each side, which still leaves 2 to spare.
        const float w = float(box.width) + 6;
        // A piece is wider than its word, so the alignment matters: the caption goes to the right
        // edge, the closing word to the left, and PLAYER and RIVAL to the middle.
        const float x = h.piece == kMenuPieceHeaderCaption   ? r.x + r.w - w
                        : h.piece == kMenuPieceHeaderClosing ? r.x
                                                             : r.x + (r.w - w) / 2;
        if (!OutlinedText(&im, x, r.y, w, r.h, h.text, 20,
                          word ? Hex(0xFFC040FF) : Hex(0xFFFFFFFF), Hex(0x101828FF), 2))
            return false;
    }
    out->push_back(std::move(im));
    return true;
}

bool PaintCombatCourses(int, Images* out) {
    // Course ids for the layout search; one that no layout knows makes the whole slot fail. There
    // is no text sheet here, so the pictures start at image 0.
    constexpr int32_t kIds[kMenuCombatEntries] = {10, 11, 12};
    return CoursePictures(kIds, kMenuCombatEntries, out);
}

bool PaintConfirm(int slot, Images* out) {
    ToolImage im = SheetImage(slot);
    const SpriteRect& r = PieceRect(kMenuPieceConfirm);
    Rect(&im, r.x, r.y + 4, r.w, r.h - 8, VGrad(r.y, r.y + r.h, Hex(0xC02018F0), Hex(0x500808F0)));
    // The two gold lines lie inside the red band, on its first two and last two rows.
    Rect(&im, r.x, r.y + 4, r.w, 2, Hex(0xFFD060FF));
    Rect(&im, r.x, r.y + r.h - 6, r.w, 2, Hex(0xFFD060FF));
    if (!OutlinedText(&im, r.x, r.y + 6, r.w, r.h - 12, "GET READY!", 32, Hex(0xFFFFFFFF),
                      Hex(0x300000FF), 2))
        return false;
    out->push_back(std::move(im));
    return true;
}

// One row a slot, in slot order.
constexpr Painter kPainters[kMenuNamedSlots] = {
    PaintLogoParts,      // 0 _logo_parts
    PaintLogoBg,         // 1 _logo_bg1
    PaintLogoBg,         // 2 _logo_bg2
    Labelled,            // 3 _bg_arcade
    PaintSelectBg,       // 4 _bg_free_1
    PaintSelectBg,       // 5 _bg_free_2
    Labelled,            // 6 _ending
    Labelled,            // 7 _ending_name
    PaintIcon,           // 8 _icon_kel
    PaintIcon,           // 9 _icon_morvane
    PaintIcon,           // 10 _icon_pell
    PaintIcon,           // 11 _icon_grendahl
    PaintIcon,           // 12 _icon_sorvik
    PaintIcon,           // 13 _icon_lissa
    PaintIcon,           // 14 _icon_velia
    PaintIcon,           // 15 _icon_hosku
    PaintIcon,           // 16 _icon_jax
    PaintIcon,           // 17 _icon_doctorQ
    PaintIcon,           // 18 _icon_brigadel
    PaintIcon,           // 19 _icon_ayla
    PaintIcon,           // 20 _icon_hatena
    Labelled,            // 21 _loading_C1
    Labelled,            // 22 _loading_C4
    Labelled,            // 23 _loading_C5
    Labelled,            // 24 _loading_C3
    Labelled,            // 25 _loading_C2
    PaintPilot,          // 26 _pilot_kel
    PaintPilot,          // 27 _pilot_morvane
    PaintPilot,          // 28 _pilot_pell
    PaintPilot,          // 29 _pilot_grendahl
    PaintPilot,          // 30 _pilot_sorvik
    PaintPilot,          // 31 _pilot_lissa
    PaintPilot,          // 32 _pilot_velia
    PaintPilot,          // 33 _pilot_hosku
    PaintPilot,          // 34 _pilot_jax
    PaintPilot,          // 35 _pilot_doctorQ
    PaintPilot,          // 36 _pilot_brigadel
    PaintPilot,          // 37 _pilot_ayla
    Labelled,            // 38 _garally_kel
    Labelled,            // 39 _garally_morvan
    Labelled,            // 40 _garally_pell
    Labelled,            // 41 _garally_grendalu
    Labelled,            // 42 _garally_sorvek
    Labelled,            // 43 _garally_lissa
    Labelled,            // 44 _garally_velia
    Labelled,            // 45 _garally_hoskat
    Labelled,            // 46 _garally_jax
    Labelled,            // 47 _garally_doctarQ
    Labelled,            // 48 _garally_brigadl
    Labelled,            // 49 _garally_ayla
    Labelled,            // 50 _speak_boss
    Labelled,            // 51 _speak_boss2
    Labelled,            // 52 _speak_clear
    Labelled,            // 53 _speak_enemy
    Labelled,            // 54 _speak_win1_kel
    Labelled,            // 55 _speak_win1_morvane
    Labelled,            // 56 _speak_win1_pell
    Labelled,            // 57 _speak_win1_grendahl
    Labelled,            // 58 _speak_win1_sorvik
    Labelled,            // 59 _speak_win1_lissa
    Labelled,            // 60 _speak_win1_velia
    Labelled,            // 61 _speak_win1_hosku
    Labelled,            // 62 _speak_win1_jax
    Labelled,            // 63 _speak_win1_doctorQ
    Labelled,            // 64 _speak_win2_kel
    Labelled,            // 65 _speak_win2_morvane
    Labelled,            // 66 _speak_win2_pell
    Labelled,            // 67 _speak_win2_grendahl
    Labelled,            // 68 _speak_win2_sorvik
    Labelled,            // 69 _speak_win2_lissa
    Labelled,            // 70 _speak_win2_velia
    Labelled,            // 71 _speak_win2_hosku
    Labelled,            // 72 _speak_win2_jax
    Labelled,            // 73 _speak_win2_doctorQ
    Labelled,            // 74 _k_edge_halcat
    Labelled,            // 75 _k_thunder_vell
    Labelled,            // 76 _k_orobull
    Labelled,            // 77 _k_tusk_prowler_ss
    Labelled,            // 78 _k_vexi_breaker
    Labelled,            // 79 _k_long_marksman_l
    Labelled,            // 80 _k_long_marksman_v
    Labelled,            // 81 _k_murk_vixen
    Labelled,            // 82 _k_halcat_zero
    Labelled,            // 83 _k_vexi_zaurer
    Labelled,            // 84 _k_signal_jackal
    Labelled,            // 85 _k_tusk_prowler
    PaintNamePlates,     // 86 _K_name_L2
    PaintCourses,        // 87 _menu_free_1
    PaintModes,          // 88 _menu_free_K2D
    PaintCombatCourses,  // 89 _menu_free_K2D_2
    Labelled,            // 90 _k2_text1
    PaintConfirm,        // 91 _k2_text2
    ToolPaintHudDigits,  // 92 _R2D_1 (the HUD's art)
    Labelled,            // 93 comText
    Labelled,            // 94 _bg_title
    Labelled,            // 95 _bg_mode
    Labelled,            // 96 MENU_BG_NEW_09
    PaintPilot,          // 97 _pilot_doctorQ, a second slot of the same picture
    Labelled,            // 98 title_text
    Labelled,            // 99 _k2_enemy_sel
    Labelled,            // 100 _k2_ranking
    Labelled,            // 101 _title_parts
    Labelled,            // 102 gallery
    PaintTitleBg,        // 103 _k2d_title
    PaintTitleParts,     // 104 _k2d_title_parts
};

}  // namespace

// Draws a course from above as a square picture of the given size: builds the mesh, finds its
// extent, fits it into the square at twice the size, paints ground, walls and the seam mark, and
// reduces the result. *out is written only on success.
bool ToolMakeCoursePicture(int courseId, int size, ToolImage* out, std::string* error) {
    const ToolCourseLayout* layout = nullptr;
    int mesh = 0;
    // A size below 8 is turned down along with an unknown id and gives the same message.
    if (size < 8 || !FindCourseMesh(courseId, &layout, &mesh)) {
        if (error) *error = "no course layout for id " + std::to_string(courseId);
        return false;
    }
    ToolCourseMeshData data;
    if (!ToolCourseBuildMesh(*layout, mesh, &data, error)) return false;
    // The limits start the wrong way round, so the first corner replaces them. With no triangles
    // they stay that way and the check below reports an empty course.
    float x0 = 1e30f, x1 = -1e30f, z0 = 1e30f, z1 = -1e30f;
    auto grow = [&](const std::vector<ToolClTriangle>& tris) {
        for (const ToolClTriangle& t : tris)
            for (const float* v : {t.a, t.b, t.c}) {
                // Only x and z count; the height in v[1] plays no part in a view from above.
                x0 = std::min(x0, v[0]);
                x1 = std::max(x1, v[0]);
                z0 = std::min(z0, v[2]);
                z1 = std::max(z1, v[2]);
            }
    };
    // Walls count as well as ground, so a wall beyond the road's edge still falls inside the
    // picture.
    grow(data.ground);
    grow(data.walls);
    if (!(x1 > x0 && z1 > z0)) {
        if (error) *error = "empty course";
        return false;
    }
    // Widths and radii below are multiplied by this factor, so they are given in pixels of the
    // finished picture.
    constexpr int kSuper = 2;
    const float s = float(size * kSuper), margin = s * 0.08f;
    // The smaller of the two scales keeps the shape undistorted. At size 128, s is 256 and the
    // margin 20.48, leaving 215.04: a course of 400 by 200 units gets k = min(0.54, 1.08) = 0.54.
    const float k = std::min((s - 2 * margin) / (x1 - x0), (s - 2 * margin) / (z1 - z0));
    // What is left over is split evenly, which centres the course. In the example above ox is
    // 20.48 and oy is 74.24.
    const float ox = (s - (x1 - x0) * k) / 2, oy = (s - (z1 - z0) * k) / 2;
    // North up: larger z higher on the picture.
    auto map = [&](const float* v) { return Pt{ox + (v[0] - x0) * k, oy + (z1 - v[2]) * k}; };
    ToolImage im = Blank(int(s), int(s));
    Rect(&im, 0, 0, s, s, VGrad(0, s, Hex(0x0E2030FF), Hex(0x040A10FF)));
    for (float g = 0; g < s; g += s / 8) {
        Rect(&im, g, 0, float(kSuper), s, Hex(0x40A0C018));
        Rect(&im, 0, g, s, float(kSuper), Hex(0x40A0C018));
    }
    for (int pass = 0; pass < 2; ++pass)
        for (const ToolClTriangle& t : data.ground) {
            // Bit 0 of the flags marks road; the other bits are ignored here.
            const bool road = (t.flags & 1) != 0;
            if (road != (pass == 1)) continue;  // verges first, the road over them
            Polygon(&im, {map(t.a), map(t.b), map(t.c)},
                    road ? Hex(0x8C94A0FF) : Hex(0x3C6A34FF));
        }
    for (const ToolClTriangle& t : data.walls) {
        const Pt a = map(t.a), b = map(t.b), c = map(t.c);
        // An upright wall has no area seen from above, so filling it would show nothing. Two edges
        // of the triangle are drawn as lines instead, 0.8 pixels wide after the reduction.
        Line(&im, a, b, float(kSuper) * 0.8f, Hex(0xFF9A30FF));
        Line(&im, b, c, float(kSuper) * 0.8f, Hex(0xFF9A30FF));
    }
    const ToolCourseSeam seam = ToolCourseSeamOf(courseId);
    // The height can be 0 because map leaves it out.
    const float sv[3] = {seam.x, 0, seam.z};
    const Pt st = map(sv);
    // A white dot with a smaller red one on it marks the seam. It comes after road and walls so
    // that neither hides it.
    Ellipse(&im, st.x, st.y, 4.0f * kSuper, 4.0f * kSuper, Hex(0xFFFFFFFF));
    Ellipse(&im, st.x, st.y, 2.2f * kSuper, 2.2f * kSuper, Hex(0xE02020FF));
    Border(&im, 0, 0, s, s, float(kSuper) * 2, Hex(0x40C0E0FF));
    *out = Shrink(im, kSuper);
    return true;
}

bool ToolMakeMenuArt(int slot, std::vector<ToolImage>* images, std::string* error) {
    // Old contents are dropped even when the call fails. After a failed painter the list can hold
    // the images finished before the failure, so use it only when the result is true.
    images->clear();
    // The painter table and the name table are indexed by slot, so the range is checked before
    // either is read.
    if (slot < 0 || slot >= kMenuNamedSlots) {
        if (error) *error = "no menu slot " + std::to_string(slot);
        return false;
    }
    // Checked before painting, so that a lack of text drawing is reported as such and not as a
    // slot that cannot be drawn.
    if (!ToolTextAvailable(error)) return false;
    if (!kPainters[slot](slot, images)) {
        if (error) *error = std::string("cannot draw ") + MenuTextureNames[slot];
        return false;
    }
    return true;
}

bool ToolWriteMenuArt(const std::string& folder, std::vector<std::string>* written,
                      std::string* error) {
    // No list of names means that all slots are wanted.
    return ToolWriteMenuArtNamed(folder, nullptr, 0, written, error);
}

bool ToolWriteMenuArtNamed(const std::string& folder, const char* const* names, int count,
                           std::vector<std::string>* written, std::string* error) {
    for (int slot = 0; slot < kMenuNamedSlots; ++slot) {
        const std::string file = std::string(MenuTextureNames[slot]) + ".tex";
        // Slot 97 names the picture of slot 35 again: one file serves both.
        bool again = false;
        // Compares with the earlier slots, so the first slot with a name writes the file and later
        // ones are skipped, whether or not the name was asked for.
        for (int s = 0; s < slot; ++s) again |= file == std::string(MenuTextureNames[s]) + ".tex";
        if (again) continue;
        bool wanted = names == nullptr;
        // Skipped when names is null, since wanted is then already true. Null entries are passed
        // over, and a name that matches no slot is ignored without an error.
        for (int i = 0; i < count && !wanted; ++i)
            wanted = names[i] && std::string(names[i]) == MenuTextureNames[slot];
        if (!wanted) continue;
        std::vector<ToolImage> images;
        // The first failure ends the run. Files written before it stay on disk and stay listed in
        // written.
        if (!ToolMakeMenuArt(slot, &images, error)) return false;
        if (!ToolWriteTexturePack(folder + "/" + file, images)) {
            if (error) *error = "cannot write " + file;
            return false;
        }
        // The bare file name is recorded, without the folder, and only after the write has
        // succeeded.
        if (written) written->push_back(file);
    }
    return true;
}
