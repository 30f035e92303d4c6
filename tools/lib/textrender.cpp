/*
 * Measures and draws UTF-8 text with FreeType through one shared layout pass. Layout decodes the
 * string, places each glyph and gathers the box; measuring passes it no callback, while drawing
 * passes one that blends the glyphs into the image, so both agree on positions. The font face
 * lives in a process-wide cache and opens on first use after the path changes. Centring and size
 * fitting are built on the measurement.
 */
#include "tools/lib/textrender.h"

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// One face kept open across calls: the generators draw thousands of strings.
struct FontCache {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The file the open face came from, while path is the one wanted; a difference makes OpenFace
    // load again.
    std::string openPath;
    std::string error;
    std::string path = kToolDefaultFontPath;
    ~FontCache() {
        // The face goes first, because closing the library also frees the faces that belong to it.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

FontCache& Cache() {
    static FontCache cache;
    return cache;
}

FT_Face OpenFace(std::string* error) {
    FontCache& c = Cache();
    // The usual way out. After a failed open the face is null, so the next call tries again.
    if (c.face && c.openPath == c.path) return c.face;
    if (c.face) {
        FT_Done_Face(c.face);
        c.face = nullptr;
    }
    if (!c.library && FT_Init_FreeType(&c.library) != 0) {
        c.library = nullptr;
        if (error) *error = "FreeType does not start";
        return nullptr;
    }
    if (FT_New_Face(c.library, c.path.c_str(), 0, &c.face) != 0) {
        c.face = nullptr;
        if (error) *error = "cannot open the font " + c.path;
        return nullptr;
    }
    c.openPath = c.path;
    return c.face;
}

// Code points of a UTF-8 string; a byte that starts no valid sequence reads as '?'.
std::vector<char32_t> DecodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            out.push_back(U'?');
            ++i;
            continue;
        }
        // The whole sequence must lie inside the string before its continuation bytes are read.
        bool ok = i + size_t(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cb & 0x3F);
        }
        // The smallest code point for each number of extra bytes. C0 80 decodes to 0, which is
        // below 0x80 and so refused as overlong; surrogates and values above 0x10FFFF are refused
        // as well.
        static constexpr char32_t kMinOf[4] = {0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMinOf[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back(U'?');
            // Skips only the lead byte, so a good character after a broken one survives: C3 41
            // reads as '?' and 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

struct Glyph {
    int left, top;  // of the bitmap, relative to the line box's top left
    int width, rows, pitch;
    // Points into FreeType's glyph slot, which the next load overwrites, so a draw callback must
    // use it before it returns.
    const unsigned char* buffer;
};

// Lays the text out at the size and hands every rendered glyph to draw (when
// given); the box's width is the pen's end.
bool Layout(const std::string& utf8, int pixelSize, ToolTextBox* box,
            const std::function<void(const Glyph&)>& draw) {
    *box = ToolTextBox{};
    if (pixelSize < 1) return false;
    FT_Face face = OpenFace(nullptr);
    if (!face) return false;
    // Set on every call, because the cached face keeps the size of the last text.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) return false;
    // Metrics are in 1/64 pixel, and adding 63 before the shift rounds up. The descender is
    // negative below the baseline, hence the minus sign.
    box->ascent = int((face->size->metrics.ascender + 63) >> 6);
    box->descent = int((-face->size->metrics.descender + 63) >> 6);
    long pen = 0;  // 26.6
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    FT_UInt previous = 0;
    const bool kerning = FT_HAS_KERNING(face);
    for (char32_t cp : DecodeUtf8(utf8)) {
        FT_UInt index = FT_Get_Char_Index(face, cp);
        // A character the font lacks is drawn as '?'. If that is missing too, index 0 stays and
        // loads the font's missing-glyph shape, without kerning.
        if (index == 0) index = FT_Get_Char_Index(face, U'?');
        if (kerning && previous && index) {
            FT_Vector k;
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
        }
        previous = index;
        // A glyph that fails to load is left out and does not move the pen.
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // A space has no bitmap: it skips the ink box but still advances the pen, so blank text
        // has a width and no ink.
        if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            Glyph out;
            // Rounds the pen to the nearest pixel. bitmap_top counts upwards from the baseline, so
            // the next line subtracts it from the ascent.
            out.left = int((pen + 32) >> 6) + g->bitmap_left;
            out.top = box->ascent - g->bitmap_top;
            out.width = int(bm.width);
            out.rows = int(bm.rows);
            out.pitch = bm.pitch;
            out.buffer = bm.buffer;
            if (draw) draw(out);
            // The first glyph sets the bounds; starting from the zeros would always pull the box's
            // corner into the ink.
            if (!any) {
                x0 = out.left;
                y0 = out.top;
                x1 = out.left + out.width;
                y1 = out.top + out.rows;
                any = true;
            } else {
                x0 = std::min(x0, out.left);
                y0 = std::min(y0, out.top);
                x1 = std::max(x1, out.left + out.width);
                y1 = std::max(y1, out.top + out.rows);
            }
        }
        pen += g->advance.x;
    }
    box->width = int((pen + 63) >> 6);
    if (any) {
        box->inkLeft = x0;
        box->inkTop = y0;
        box->inkWidth = x1 - x0;
        box->inkHeight = y1 - y0;
    }
    return true;
}

// Clips to the image, then blends with coverage times the colour's alpha as weight. White over
// black at coverage 128 and full alpha gives 128; the added 0.5 rounds to nearest.
void BlendPixel(ToolImage* image, int x, int y, uint32_t rgba, unsigned coverage) {
    if (x < 0 || y < 0 || x >= int(image->width) || y >= int(image->height) || coverage == 0)
        return;
    uint8_t* p = &image->pixels[(size_t(y) * image->width + size_t(x)) * 4];
    const float a = float(coverage) / 255.0f * float(rgba & 0xFF) / 255.0f;
    const float src[3] = {float(rgba >> 24), float((rgba >> 16) & 0xFF), float((rgba >> 8) & 0xFF)};
    for (int i = 0; i < 3; ++i) p[i] = uint8_t(src[i] * a + float(p[i]) * (1.0f - a) + 0.5f);
    const float da = float(p[3]) / 255.0f;
    p[3] = uint8_t((a + da * (1.0f - a)) * 255.0f + 0.5f);
}
}  // namespace

// Only records the path. A font that cannot be opened shows up at the next call that needs it.
void ToolSetFontPath(const std::string& path) {
    Cache().path = path.empty() ? std::string(kToolDefaultFontPath) : path;
}

const std::string& ToolGetFontPath() { return Cache().path; }

bool ToolTextAvailable(std::string* error) { return OpenFace(error) != nullptr; }

bool ToolMeasureText(const std::string& utf8, int pixelSize, ToolTextBox* out) {
    ToolTextBox box;
    // Glyphs are rendered even without a callback, because the ink bounds come from their bitmaps.
    // On failure the box is all zeros.
    const bool ok = Layout(utf8, pixelSize, &box, nullptr);
    if (out) *out = box;
    return ok;
}

bool ToolDrawText(ToolImage* image, int x, int y, const std::string& utf8, int pixelSize,
                  uint32_t rgba) {
    // BlendPixel indexes four bytes a pixel and checks only x and y, so the buffer's size must
    // match here.
    if (!image || image->format != GL_RGBA ||
        image->pixels.size() != size_t(image->width) * image->height * 4)
        return false;
    ToolTextBox box;
    return Layout(utf8, pixelSize, &box, [&](const Glyph& g) {
        for (int row = 0; row < g.rows; ++row)
            for (int col = 0; col < g.width; ++col)
                BlendPixel(image, x + g.left + col, y + g.top + row, rgba,
                           g.buffer[row * g.pitch + col]);
    });
}

bool ToolDrawTextCentred(ToolImage* image, int x, int y, int w, int h, const std::string& utf8,
                         int pixelSize, uint32_t rgba) {
    ToolTextBox box;
    if (!ToolMeasureText(utf8, pixelSize, &box)) return false;
    // Subtracting inkLeft makes up for the gap before the first drawn pixel. With w = 100,
    // inkWidth = 40 and inkLeft = 2, the text starts at x + 28 and its ink at x + 30.
    const int left = x + (w - box.inkWidth) / 2 - box.inkLeft;
    const int top = y + (h - box.inkHeight) / 2 - box.inkTop;
    return ToolDrawText(image, left, top, utf8, pixelSize, rgba);
}

int ToolFitTextSize(const std::string& utf8, int maxSize, int w, int h) {
    return ToolFitTextSizeBy(utf8, maxSize, [&](const ToolTextBox& box) {
        // Compares the advance width and the full line height, not the ink, so the result does not
        // depend on which letters rise or hang.
        return box.width <= w && box.ascent + box.descent <= h;
    });
}

int ToolFitTextSizeBy(const std::string& utf8, int maxSize,
                      const std::function<bool(const ToolTextBox&)>& fits) {
    int lo = 0, hi = maxSize;  // lo fits (0 stands for none), everything above hi fails
    while (lo < hi) {
        // Rounds up, so size is above lo and the loop always shrinks. With maxSize 10 and 6 the
        // largest fit, it tries 5, 8, 6 and 7, then returns 6.
        const int size = lo + (hi - lo + 1) / 2;
        ToolTextBox box;
        if (!ToolMeasureText(utf8, size, &box)) return 0;
        if (fits(box))
            lo = size;
        else
            hi = size - 1;
    }
    return lo;
}
