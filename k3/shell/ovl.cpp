/*
 * Draws screen overlays and a small 3-D cube from state kept in this unit: the font, the running
 * fade, four corner colours and an idle counter. Text and digits become sheet cells that DrawCell
 * scales to the screen and tints with the corner colours, so OvlLoadFont must succeed before they
 * show. Fades and the idle dim go through FillScreen as untextured full-screen fills. OvlStartFade
 * arms a fade that OvlDrawFade steps once per call, and OvlUpdateIdleDim counts its own calls, so
 * both are meant to be called once a frame.
 */
#include "k3/shell/ovl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "gwlib/src/gfx.h"
#include "gwlib/src/prim.h"
#include "gwlib/src/tex.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_view.h"
#include "k3/shell/scr.h"
#include "platform/plat.h"

namespace {
constexpr int kQuadFlags = kPrimNoDepth | kPrimTextured | kPrimNoAlphaTest;  // 0x1C
constexpr int kFillFlags = kPrimNoDepth | kPrimNoAlphaTest;
// The dim stops growing at 5460 frames, so this cap just keeps the counter from running on.
constexpr int32_t kIdleMax = 9000;
constexpr uint32_t kLoadingShowMs = 250;
constexpr float kCubeHalf = 5.0f;

// The fade runs while left is above 0; left counts down from total, and their ratio gives the
// strength.
struct FadeState {
    int32_t direction;
    float colour[4];
    int32_t total;
    int32_t left;
};

TextureSet* g_font = nullptr;
FadeState g_fade = {};
// Shared by text, digits and the cube; a colour set for one stays in force for the others until it
// is set again.
float g_corners[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
int32_t g_idleFrames = 0;
int32_t g_fadeStarts = 0;

// Null while no font is loaded, which makes DrawCell skip the cell instead of failing.
const Texture* Sheet(int index) {
    if (!g_font || !g_font->textures || index >= g_font->count) return nullptr;
    return g_font->textures[index];
}

// One cell of a sheet into a screen rectangle, corners in the overlay colours.
void DrawCell(int sheet, float sx, float sy, float sw, float sh, float x, float y, float w,
              float h) {
    const Texture* tex = Sheet(sheet);
    // The sizes are divisors below, so a texture without a size is skipped.
    if (!tex || tex->width == 0 || tex->height == 0) return;
    float kx, ky;
    ScrGetScale(&kx, &ky);
    const float x0 = x * kx, x1 = (x + w) * kx, y0 = y * ky, y1 = (y + h) * ky;
    // Top left, bottom left, bottom right, top right: the texture coordinates and g_corners use
    // the same order, so the three must change together.
    const float xyz[12] = {x0, y0, 0, x0, y1, 0, x1, y1, 0, x1, y0, 0};
    // Sheet pixels become fractions of the texture: the cell of 'A' starts at 16, so on a 256-wide
    // sheet it spans 0.0625 to 0.125.
    const float u0 = sx / tex->width, u1 = (sx + sw) / tex->width;
    const float v0 = sy / tex->height, v1 = (sy + sh) / tex->height;
    const float uv[8] = {u0, v0, u0, v1, u1, v1, u1, v0};
    TexApply(g_font, sheet);
    const PrimArray a = {4, xyz, &g_corners[0][0], uv};
    PrimDraw2DPolygon(&a, -1.0f, kQuadFlags);
}

void FillScreen(float r, float g, float b, float a) {
    const float colour[4] = {r, g, b, a};
    ScrUpdateScale();
    ScrDrawFullScreen(colour, kFillFlags, nullptr, -1);
}
}  // namespace

int OvlTextCell(char c) {
    // strchr also matches the terminator, so without this check '\0' would give a cell past the
    // last character.
    if (c == '\0') return -1;
    // toupper is undefined for negative values, hence the cast. 'a' gives cell 1 and '0' gives
    // cell 27.
    const char u = char(std::toupper(static_cast<unsigned char>(c)));
    const char* at = std::strchr(kOvlTextChars, u);
    return at ? int(at - kOvlTextChars) : -1;
}

bool OvlLoadFont() {
    // Releases the sheets of an earlier load before the pointer is replaced.
    OvlFreeFont();
    // This also clears the data prefix, so a caller that opens data files afterwards must choose
    // its folder again.
    PfSetDataDir(PF_DIR_TEX);
    g_font = PfLoadTextureSet(kOvlFontNames, 2);
    if (g_font && g_font->count == 2 && g_font->textures[0] && g_font->textures[1]) return true;
    // A font with a sheet missing stays empty: nothing half-drawn.
    OvlFreeFont();
    return false;
}

void OvlFreeFont() {
    PfFreeTextureSet(g_font);
    g_font = nullptr;
}

const TextureSet* OvlGetFont() { return g_font; }

// Replaces a fade still running. A negative frame count becomes 0, which OvlDrawFade treats as no
// fade, though the start is still counted. A null colour means four zeros, alpha included.
void OvlStartFade(int32_t direction, const float colour[4], int32_t frames) {
    g_fade.direction = direction;
    for (int i = 0; i < 4; ++i) g_fade.colour[i] = colour ? colour[i] : 0.0f;
    g_fade.total = std::max(frames, 0);
    g_fade.left = g_fade.total;
    ++g_fadeStarts;
}

bool OvlDrawFade(bool hold) {
    // A fade of no frames has nothing to draw (and would divide by zero).
    if (g_fade.total <= 0 || g_fade.left <= 0) return false;
    // An unknown direction ends the fade at once, so the frames left read 0 afterwards.
    if (g_fade.direction != 0 && g_fade.direction != 1) {
        g_fade.left = 0;
        return false;
    }
    // With 4 frames, direction 0 draws strengths 1, 0.75, 0.5, 0.25 and direction 1 draws 0, 0.25,
    // 0.5, 0.75; the next call returns false.
    const float part = float(g_fade.left) / float(g_fade.total);
    const float alpha = g_fade.direction == 0 ? part : 1.0f - part;
    FillScreen(g_fade.colour[0], g_fade.colour[1], g_fade.colour[2], g_fade.colour[3] * alpha);
    // Holding draws the same strength again and still returns true, so a held fade does not end.
    if (!hold) --g_fade.left;
    return true;
}

int32_t OvlGetFadeFramesLeft() { return g_fade.left; }

int32_t OvlGetFadeStarts() { return g_fadeStarts; }

void OvlSetCornerColours(const float colours[4][4]) {
    if (!colours) return;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 4; ++i) g_corners[c][i] = colours[c][i];
}

void OvlSetColour(const float colour[4]) {
    if (!colour) return;
    const float all[4][4] = {{colour[0], colour[1], colour[2], colour[3]},
                             {colour[0], colour[1], colour[2], colour[3]},
                             {colour[0], colour[1], colour[2], colour[3]},
                             {colour[0], colour[1], colour[2], colour[3]}};
    OvlSetCornerColours(all);
}

void OvlDrawDigits(const char* digits, float x, float y, int32_t style) {
    if (!digits || style < 0 || style >= kOvlDigitStyleCount) return;
    const OvlDigitStyle& s = kOvlDigitStyles[style];
    ScrUpdateScale();
    for (int i = 0; digits[i]; ++i) {
        const int d = digits[i] - '0';
        if (d < 0 || d > 9) continue;
        // The screen place follows the index in the string, so a skipped character keeps its
        // width. In style 4 the digit 7 is read from x = 160 + 7 * 9 = 223.
        DrawCell(kOvlDigitSheet, float(s.x + d * s.cellW), float(s.y), float(s.cellW),
                 float(s.cellH), x + float(i * s.cellW), y, float(s.cellW), float(s.cellH));
    }
}

void OvlDrawDigitsAlt(const char* digits, float x, float y, int32_t style) {
    // The style indexes the table here, before OvlDrawDigits makes its own check.
    if (!digits || style < 0 || style >= kOvlDigitStyleCount) return;
    // Skipped characters count too, matching the gaps they leave: five characters in style 0 start
    // 120 units left of x.
    const float width = float(std::strlen(digits)) * float(kOvlDigitStyles[style].cellW);
    OvlDrawDigits(digits, x - width, y, style);
}

void OvlDrawText(float x, float y, const char* text) {
    if (!text) return;
    ScrUpdateScale();
    // The cell is wider than the advance: centre it on the character's place.
    const float inset = (float(kOvlTextCell) - kOvlTextAdvance) / 2.0f;
    float px = x, py = y;
    for (int i = 0; text[i]; ++i) {
        if (text[i] == '\n') {
            px = x;
            py += float(kOvlTextCell);
            continue;
        }
        const int cell = OvlTextCell(text[i]);
        // A character without a cell gives -1 and is skipped like the blank; both still advance.
        if (cell > 0) {  // cell 0 is the blank
            // '5' is cell 32, so column 0 of row 2, at sheet position (0, 32).
            const float sx = float(cell % kOvlTextColumns * kOvlTextCell);
            const float sy = float(cell / kOvlTextColumns * kOvlTextCell);
            DrawCell(kOvlTextSheet, sx, sy, float(kOvlTextCell), float(kOvlTextCell), px - inset,
                     py, float(kOvlTextCell), float(kOvlTextCell));
        }
        px += kOvlTextAdvance;
    }
}

void OvlLoadingPictureName(int32_t mech, char out[16]) {
    std::snprintf(out, 16, "loadpic%02d", int(mech));
}

// Blocks the caller while it runs its own frames, and leaves the texture folder selected with no
// data prefix. The picture is loaded for this call and released before it returns.
bool OvlShowLoadingPicture(int32_t mech) {
    if (mech < 0 || mech >= kOvlLoadingPictures) return false;
    char name[16];
    OvlLoadingPictureName(mech, name);
    const char* names[1] = {name};
    PfSetDataDir(PF_DIR_TEX);
    TextureSet* set = PfLoadTextureSet(names, 1);
    const bool loaded = set && set->count == 1 && set->textures[0];
    if (loaded) {
        const uint32_t start = PlatGetTicks();
        // The clock is checked after drawing, so a loaded picture gets at least one frame.
        do {
            GfxClear();
            ScrUpdateScale();
            ScrDrawFullScreen(nullptr, kQuadFlags, set, 0);
            GfxEndFrame();
            PlatIdle(10);
        } while (PlatGetTicks() - start < kLoadingShowMs);
    }
    PfFreeTextureSet(set);
    return loaded;
}

float OvlUpdateIdleDim(bool reset) {
    if (reset) g_idleFrames = 0;
    else if (g_idleFrames < kIdleMax) ++g_idleFrames;
    // From each threshold the dim ramps over 60 frames up by another 0.2.
    static constexpr struct {
        int32_t from;
        // Equals the full alpha of the step below, so the dim does not jump at a threshold.
        float base;
    } kSteps[] = {
        {5400, 0.4f},
        {3600, 0.2f},
        {1800, 0.0f},
    };
    float alpha = 0.0f;
    // Highest threshold first, so the first one reached is the right one. Frame 1830 gives 0.2 *
    // 30 / 60 = 0.1; from 5460 on it stays at 0.6.
    for (const auto& s : kSteps) {
        if (g_idleFrames < s.from) continue;
        alpha = s.base + 0.2f * float(std::min(g_idleFrames - s.from, 60)) / 60.0f;
        break;
    }
    if (alpha > 0.0f) FillScreen(0, 0, 0, alpha);
    return alpha;
}

int32_t OvlGetIdleFrames() { return g_idleFrames; }

// The edges are 10 units long. Corner colours go by a vertex's place within its face, so one
// corner of the cube can differ in colour between faces.
void OvlDrawCube(const float position[3]) {
    if (!position) return;
    // Faces as corner signs of x, y, z, each wound the same way seen from outside.
    static constexpr int8_t kFaces[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
        {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
        {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
        {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
    };
    for (const auto& face : kFaces) {
        float xyz[12];
        for (int v = 0; v < 4; ++v)
            for (int k = 0; k < 3; ++k) xyz[3 * v + k] = position[k] + kCubeHalf * face[v][k];
        const PrimArray a = {4, xyz, &g_corners[0][0], nullptr};
        PrimDraw3DPolygon(&a, 0);
    }
}
