/*
 * Draws screen transitions and a sun's lens flare. A transition is set up by its start function,
 * and its step function then runs once a frame, returning false when it is over; hold repeats the
 * frame without advancing. The fade, blinds and tile drop draw inside their step. The shatter step
 * only works out window corners, which FadeDrawShatter then draws and may record, so the step must
 * come first. The flare has no counter: FlareSetSun gives it a position and texture, and FlareDraw
 * works from the current camera.
 */
#include "gwlib/src/fade.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "gwlib/src/bytes.h"
#include "gwlib/src/cam.h"
#include "gwlib/src/gfx.h"
#include "gwlib/src/mth.h"
#include "gwlib/src/prim.h"
#include "gwlib/src/tex.h"
#include "platform/plat.h"

namespace {
// ---- colour fade and blinds ------------------------------------------------
struct FadeState {
    // The fade reads 0 as colour to clear and 1 as clear to colour. The blinds read bits: 1 makes
    // the strips grow instead of shrink, 2 makes them stand upright.
    uint32_t mode;
    float colour[4];
    // remaining starts at total and falls. The steps return before dividing by total when
    // remaining is below 1, so a start with zero frames is harmless.
    int total, remaining;
};
FadeState g_fade = {};
FadeState g_blinds = {};
int g_blindsPitch = 0;

// A null colour becomes all zeros, alpha included. The blinds use that alpha; the fade works out
// its own.
void StartCount(FadeState* s, uint32_t mode, const float colour[4], int frames) {
    s->mode = mode;
    for (int i = 0; i < 4; ++i) s->colour[i] = colour ? colour[i] : 0.0f;
    s->total = s->remaining = frames;
}

// Counts a frame down unless held; true while frames remain.
bool Count(FadeState* s, uint8_t hold) {
    if (hold) return true;
    --s->remaining;
    return s->remaining > 0;
}

// Spreads one colour over the four corners, since PrimArray takes a colour for each vertex.
void FillQuad(float x0, float y0, float x1, float y1, const float rgb[3], float alpha, float depth,
              int flags) {
    const float xyz[12] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
    float rgba[16];
    for (int i = 0; i < 4; ++i) {
        rgba[4 * i] = rgb[0];
        rgba[4 * i + 1] = rgb[1];
        rgba[4 * i + 2] = rgb[2];
        rgba[4 * i + 3] = alpha;
    }
    const PrimArray a = {4, xyz, rgba, nullptr};
    PrimDraw2DPolygon(&a, depth, flags);
}

// ---- tiles -------------------------------------------------------------------
struct TileMotion {
    // The place, angles and speeds at time 0. They are not changed while the tiles fly: TileMatrix
    // computes each pose afresh from t, so no error builds up from frame to frame.
    float x, y, z;
    float rotX, rotY, rotZ;
    float speedX, speedZ;
    float spinX, spinY, spinZ;
    float speedY;
};
struct DropTile {
    TileMotion m;
    float u, v;
};
struct ShatterTile {
    uint32_t index;
    TileMotion m;
    // Filled by FadeStepShatter, in the corner order of TileCorners.
    float corners[8];  // window x, y pairs, y down
    float depth;
};
struct Grid {
    int columns, rows;
    float acceleration;
    float tileW, tileH;
    // done counts up from 0 and also serves as the clock, at a tenth of a time unit a step.
    int frames, done;
};

Grid g_drop = {};
DropTile* g_dropTiles = nullptr;
Grid g_shatter = {};
ShatterTile* g_shatterTiles = nullptr;
// Borrowed, never freed here: the set must outlive the drawing that uses it.
const TextureSet* g_shatterSet = nullptr;
FILE* g_record = nullptr;

// The cast drops the fraction, so results are whole numbers: a random value of 16384 with range
// 10.5 gives 5.
int RandomPart(double range) { return int(MthRandom() * range / 32768.0); }

// Lays the grid out over the client area; false for an empty grid.
bool StartGrid(Grid* g, int columns, int rows, float acceleration, int frames) {
    // Refusing here also keeps the divisions below from a zero count. The callers have already
    // cleared their tile pointer, so their steps then report the end at once.
    if (columns <= 0 || rows <= 0) return false;
    int cw, ch;
    GfxGetClientSize(&cw, &ch);
    *g = {columns, rows, acceleration, float(cw) / columns, float(ch) / rows, frames, 0};
    return true;
}

TileMotion StartMotion(const Grid& g, int r, int c) {
    int cw, ch;
    GfxGetClientSize(&cw, &ch);
    TileMotion m = {};
    // The tile's centre, measured from the middle of the client area with y growing downwards.
    // With a width of 640 and 4 columns, tileW is 160 and the centres run from -240 to 240.
    m.x = (g.tileW - float(cw)) / 2 + float(c) * g.tileW;
    m.y = (g.tileH - float(ch)) / 2 + float(r) * g.tileH;
    m.z = -445.0f;
    m.speedX = float(RandomPart(10.5) - 5.5);
    m.speedZ = float(RandomPart(20.5) - 7.5);
    m.spinX = float(RandomPart(100) - 100);
    m.spinY = float(RandomPart(200) - 200);
    m.speedY = float(RandomPart(10) - 10);
    return m;
}

// Uses OpenGL's matrix stack as a calculator: the pose is built on a pushed identity, read back
// and popped, so the caller's modelview matrix survives. It leaves the modelview mode selected.
void TileMatrix(float out[16], const TileMotion& m, float t, float acceleration) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The height is negated because m.y and the fall grow downwards while OpenGL's y grows
    // upwards. With acceleration 10 and speedY -5, a tile rises first and is back at its starting
    // height at t = 1, the tenth step.
    glTranslatef(m.x + m.speedX * t, -((0.5f * acceleration * t + m.speedY) * t + m.y),
                 m.z + m.speedZ * t);
    glRotatef(m.spinY * t + m.rotY, 0, 1, 0);
    glRotatef(m.spinX * t + m.rotX, 1, 0, 0);
    glRotatef(m.spinZ * t + m.rotZ, 0, 0, 1);
    glGetFloatv(GL_MODELVIEW_MATRIX, out);
    glPopMatrix();
}

void TileCorners(float out[12], const Grid& g) {
    const float hw = g.tileW / 2, hh = g.tileH / 2;
    // Top left, bottom left, bottom right, top right. The texture coordinates in the drawing code
    // follow this order and must change with it.
    const float c[12] = {-hw, hh, 0, -hw, -hh, 0, hw, -hh, 0, hw, hh, 0};
    std::memcpy(out, c, sizeof c);
}

// Counts a tile frame unless held; frees the tiles after the last one.
template <typename T>
bool CountTiles(Grid* g, T*& tiles, uint8_t hold) {
    if (hold) return true;
    // The end comes once done exceeds frames, so frames = 3 gives four unheld steps, the fourth
    // returning false. Count ends one step sooner, on the third.
    ++g->done;
    if (g->done <= g->frames) return true;
    // The pointer is a reference to the global, so clearing it here is what makes later steps and
    // draws return at once.
    delete[] tiles;
    tiles = nullptr;
    return false;
}

void WriteRecord(const std::vector<uint8_t>& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), g_record);
    // Flushed after each block, so the file does not wait for a close to receive it. g_record must
    // be open; both callers check.
    std::fflush(g_record);
}

// ---- lens flare ----------------------------------------------------------------
struct FlareElement {
    // size is half the drawn edge, frame picks a quarter from kFlareFrames, and offset is added to
    // the element's distance factor along the flare line. FlareDraw works out the alpha itself.
    float size;
    int frame;
    float offset;
    float colour[4];
};
constexpr FlareElement kFlareElements[25] = {
    {8, 0, 0, {0.695f, 0.816f, 0.828f, 1}},
    {4, 0, 0, {0.695f, 0.816f, 0.828f, 1}},
    {4, 2, 0, {0.695f, 0.816f, 0.528f, 1}},
    {4, 3, 0, {0.695f, 0.816f, 0.828f, 1}},
    {64, 1, 0, {0.795f, 0.716f, 0.828f, 1}},
    {4, 2, 0, {0.695f, 0.816f, 0.828f, 1}},
    {4, 0, 5, {0.495f, 0.816f, 0.828f, 1}},
    {8, 2, -10, {0.695f, 0.816f, 0.828f, 1}},
    {4, 3, -20, {0.695f, 0.816f, 0.828f, 1}},
    {32, 1, 0, {0.995f, 0.816f, 0.628f, 1}},
    {8, 1, 20, {0.695f, 0.816f, 0.828f, 1}},
    {48, 0, 0, {0.895f, 0.916f, 0.928f, 1}},
    {4, 1, 30, {0.695f, 0.816f, 0.828f, 1}},
    {4, 2, -20, {0.895f, 0.716f, 0.828f, 1}},
    {32, 0, 30, {0.695f, 0.916f, 0.628f, 1}},
    {4, 0, 0, {0.495f, 0.816f, 0.828f, 1}},
    {4, 0, 0, {0.695f, 0.816f, 0.828f, 1}},
    {4, 0, 0, {0.695f, 0.816f, 0.828f, 1}},
    {4, 0, 0, {0.995f, 0.816f, 0.628f, 1}},
    {4, 0, 0, {0.895f, 0.716f, 0.828f, 1}},
    {4, 0, 0, {0.695f, 0.916f, 0.628f, 1}},
    {4, 0, 0, {0.495f, 0.816f, 0.828f, 1}},
    {4, 0, 0, {0.695f, 0.816f, 0.828f, 1}},
    {4, 0, 0, {0.695f, 0.816f, 0.828f, 1}},
    {4, 0, 0, {0.995f, 0.816f, 0.628f, 1}},
};
// Each frame is one quarter of the texture, with the sprite's origin in its middle.
constexpr SpriteFrame kFlareFrames[4] = {
    {0, 1, 1, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f},
    {0, 1, 1, 0.5f, 0.5f, 0.5f, 0, 1, 0.5f},
    {0, 1, 1, 0.5f, 0.5f, 0, 0.5f, 0.5f, 1},
    {0, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 1, 1},
};
float g_sun[3] = {0, 0, 0};
Texture* g_flareTexture = nullptr;
// Holds the address of the pointer, not the texture, so loading and freeing show through without
// rebuilding the set.
TextureSet g_flareSet = {&g_flareTexture, 1, GL_GEQUAL, 0, GL_NEAREST, GL_NEAREST, GL_REPEAT,
                         GL_REPEAT, 0, 2, kIdentityTransform};

void Sub3(float out[3], const float a[3], const float b[3]) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}
}  // namespace

void FadeStart(uint32_t mode, const float colour[4], int frames) {
    StartCount(&g_fade, mode, colour, frames);
}

bool FadeStep(uint8_t hold) {
    if (g_fade.remaining < 1) return false;
    // Falls from 1 to 1 / total. Over 4 frames mode 0 draws alpha 1, 0.75, 0.5, 0.25 and mode 1
    // draws 0, 0.25, 0.5, 0.75; neither reaches its end value while stepping.
    const float part = float(g_fade.remaining) / float(g_fade.total);
    float alpha;
    if (g_fade.mode == 0) {
        alpha = part;
    } else if (g_fade.mode == 1) {
        alpha = 1.0f - part;
    } else {
        // An unknown mode ends the fade without drawing.
        g_fade.remaining = 0;
        return false;
    }
    int w, h;
    GfxGetClientSize(&w, &h);
    FillQuad(0, 0, float(w), float(h), g_fade.colour, alpha, -1.0f, kPrimNoDepth | kPrimNoAlphaTest);
    // The last frame is drawn and then reported as false, so false does not mean that nothing was
    // drawn.
    return Count(&g_fade, hold);
}

void FadeStartBlinds(uint32_t mode, const float colour[4], int pitch, int frames) {
    StartCount(&g_blinds, mode, colour, frames);
    g_blindsPitch = pitch;
}

bool FadeStepBlinds(uint8_t hold) {
    if (g_blinds.remaining < 1) return false;
    const float part = float(g_blinds.remaining) / float(g_blinds.total);
    const float p = float(g_blindsPitch);
    // The strip's thickness within each pitch. With pitch 40 over 4 frames, growing strips measure
    // 0, 10, 20, 30 and shrinking ones 40, 30, 20, 10.
    const float s = g_blinds.mode & 1 ? p * (1.0f - part) : p * part;
    int w, h;
    GfxGetClientSize(&w, &h);
    const bool vertical = g_blinds.mode & 2;
    const int extent = vertical ? w : h;
    // The pitch test stops a zero or negative pitch from looping forever; the frames still count
    // down.
    for (int i = 0; g_blindsPitch > 0 && i < extent; i += g_blindsPitch) {
        if (vertical)
            FillQuad(float(i), 0, float(i) + s, float(h), g_blinds.colour, g_blinds.colour[3], -1.0f,
                     kPrimNoDepth);
        else
            FillQuad(0, float(i), float(w), float(i) + s, g_blinds.colour, g_blinds.colour[3], -1.0f,
                     kPrimNoDepth);
    }
    return Count(&g_blinds, hold);
}

void FadeStartTileDrop(int columns, int rows, float acceleration, int frames) {
    // A restart drops the running grid first, so a failed start leaves no tiles behind.
    delete[] g_dropTiles;
    g_dropTiles = nullptr;
    if (!StartGrid(&g_drop, columns, rows, acceleration, frames)) return;
    g_dropTiles = new (std::nothrow) DropTile[size_t(columns) * size_t(rows)];
    if (!g_dropTiles) return;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            DropTile& t = g_dropTiles[r * columns + c];
            t.u = float(c) / float(columns);
            // The tile's lower edge, as v grows upwards while rows count downwards: with 4 rows,
            // row 0 gets 0.75 and its upper edge, v + dv, is 1.
            t.v = 1.0f - float(r) / float(rows) - 1.0f / float(rows);
            t.m = StartMotion(g_drop, r, c);
        }
    }
}

bool FadeStepTileDrop(uint8_t hold, int flags) {
    if (!g_dropTiles) return false;
    PrimPushDrawState(flags);
    // Without the depth test, tiles cover one another in grid order, later ones on top.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const float t = float(g_drop.done) * 0.1f;
    const float du = 1.0f / float(g_drop.columns), dv = 1.0f / float(g_drop.rows);
    float corners[12];
    TileCorners(corners, g_drop);
    for (int i = 0; i < g_drop.columns * g_drop.rows; ++i) {
        const DropTile& tile = g_dropTiles[i];
        float m[16];
        TileMatrix(m, tile.m, t, g_drop.acceleration);
        // Replaces the camera's view altogether, since the tile's pose is already in eye space.
        // The push above and the pop below bring the view back.
        glLoadMatrixf(m);
        const float uv[8] = {tile.u, tile.v + dv, tile.u, tile.v, tile.u + du, tile.v,
                             tile.u + du, tile.v + dv};
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        for (int k = 0; k < 4; ++k) {
            glTexCoord2fv(uv + 2 * k);
            glVertex3fv(corners + 3 * k);
        }
        glEnd();
    }
    glPopMatrix();
    // Balances the attribute push made through PrimPushDrawState; an early return between the two
    // would leave the stack one deeper.
    glPopAttrib();
    return CountTiles(&g_drop, g_dropTiles, hold);
}

void FadeStartShatter(int columns, int rows, float acceleration, int frames, const char* recordFile) {
    delete[] g_shatterTiles;
    g_shatterTiles = nullptr;
    if (!StartGrid(&g_shatter, columns, rows, acceleration, frames)) return;
    // The braces zero the tiles, so corners and depth are defined even before the first step.
    g_shatterTiles = new (std::nothrow) ShatterTile[size_t(columns) * size_t(rows)]{};
    if (!g_shatterTiles) return;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            ShatterTile& t = g_shatterTiles[r * columns + c];
            t.index = uint32_t(r * columns + c);
            t.m = StartMotion(g_shatter, r, c);
        }
    }
    // Without a name, a record that is already open stays open and receives this run's header as
    // well.
    if (recordFile) {
        if (g_record) std::fclose(g_record);
        g_record = PlatOpenFile(recordFile, "wb");
    }
    if (g_record) {
        std::vector<uint8_t> header;
        BytesPut32(&header, uint32_t(frames));
        // Pads the frame count with zeros to a 16-byte header.
        header.resize(16, 0);
        WriteRecord(header);
    }
}

void FadeSetShatterTexture(const TextureSet* set) { g_shatterSet = set; }

bool FadeStepShatter(uint8_t hold) {
    if (!g_shatterTiles) return false;
    int cw, ch;
    GfxGetClientSize(&cw, &ch);
    float wp[16];
    MthGetWindowMatrix(wp);
    const float t = float(g_shatter.done) * 0.1f;
    float corners[12];
    TileCorners(corners, g_shatter);
    for (int i = 0; i < g_shatter.columns * g_shatter.rows; ++i) {
        ShatterTile& tile = g_shatterTiles[i];
        float m[16];
        TileMatrix(m, tile.m, t, g_shatter.acceleration);
        for (int k = 0; k < 4; ++k) {
            const float p[4] = {corners[3 * k], corners[3 * k + 1], corners[3 * k + 2], 1};
            float e[4], c[4];
            MthTransformVec4(e, m, p);
            MthTransformVec4(c, wp, e);
            // Dividing by the fourth component completes the perspective. The next line turns y to
            // grow downwards: in a 480-high area, 100 from the bottom becomes 380.
            tile.corners[2 * k] = c[0] / c[3];
            tile.corners[2 * k + 1] = float(ch) - c[1] / c[3];
            // Each corner overwrites this, so the tile is drawn flat at the eye-space z of its
            // last corner.
            tile.depth = e[2];
        }
    }
    // The final step frees the tiles, so a FadeDrawShatter after it draws and records nothing.
    return CountTiles(&g_shatter, g_shatterTiles, hold);
}

void FadeDrawShatter(int flags) {
    if (!g_shatterTiles) return;
    static constexpr float kUv[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    static constexpr float kBackground[8] = {0, 0, 0, 240, 480, 240, 480, 0};
    const int n = g_shatter.columns * g_shatter.rows;
    PrimPushDrawState(flags);
    if (!(flags & kPrimNoAlphaTest)) glDisable(GL_BLEND);
    PrimSet2DMode();
    const auto quad = [](const float* xy, float depth) {
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        for (int k = 0; k < 4; ++k) {
            glTexCoord2fv(kUv + 2 * k);
            glVertex3f(xy[2 * k], xy[2 * k + 1], depth);
        }
        glEnd();
    };
    // The background uses index n, one past the tiles' 0 to n - 1, and is drawn first at a far
    // depth.
    TexApply(g_shatterSet, n);
    quad(kBackground, -65535.0f);
    for (int i = 0; i < n; ++i) {
        TexApply(g_shatterSet, int(g_shatterTiles[i].index));
        quad(g_shatterTiles[i].corners, g_shatterTiles[i].depth);
    }
    glPopAttrib();
    if (!g_record) return;
    std::vector<uint8_t> block;
    // A block is the quad count, then for each quad its index and eight floats, background first.
    // Two tiles make 4 + 3 * 36 = 112 bytes. A reader depends on this order.
    BytesPut32(&block, uint32_t(n + 1));
    BytesPut32(&block, uint32_t(n));
    for (float f : kBackground) BytesPutF32(&block, f);
    for (int i = 0; i < n; ++i) {
        BytesPut32(&block, g_shatterTiles[i].index);
        for (float f : g_shatterTiles[i].corners) BytesPutF32(&block, f);
    }
    WriteRecord(block);
}

void FlareSetSun(const char* textureName, const float position[3]) {
    if (!textureName || !position) return;
    for (int i = 0; i < 3; ++i) g_sun[i] = position[i];
    // The position is taken on each call, but a texture already held stays, whatever name is
    // passed; FlareFree must come before a change of texture.
    if (g_flareTexture) return;
    g_flareTexture = TexLoad(textureName);
    TexUpload(g_flareTexture);
}

void FlareFree() {
    // Only the reference goes: the GL object is deleted with the last one.
    TexFree(g_flareTexture);
    g_flareTexture = nullptr;
}

void FlareDraw() {
    if (!g_flareTexture) return;
    Camera cam;
    CamGet(&cam);
    float view[3], s[3];
    Sub3(view, cam.target, cam.eye);
    Sub3(s, cam.eye, g_sun);
    MthNormalize3(view);
    MthNormalize3(s);
    // s points from the sun to the eye, hence the minus: c is the cosine of the angle between the
    // line of sight and the sun, 1 when looking straight at it. Clamping removes rounding beyond
    // that range.
    const float c = std::clamp(-MthDot3(view, s), -1.0f, 1.0f);
    if (c < 0) return;
    float sun[2];
    MthProjectToScreen(sun, g_sun);
    int ww, wh;
    GfxGetWindowSize(&ww, &wh);
    // Points from the sun to the middle of the window; the flare's elements are strung along this
    // line.
    float v[2] = {float(ww) / 2 - sun[0], float(wh) / 2 - sun[1]};
    const float len = 0.028f * MthNormalize2(v);
    v[0] *= 2.5f;
    v[1] *= 1.5f;
    // The elements show only within about 45 degrees of the sun.
    if (c >= 0.707f) {
        for (int i = 0; i < 25; ++i) {
            const FlareElement& e = kFlareElements[i];
            float x, y;
            // From the fifth on, elements run from the sun towards the middle and past it, their
            // steps restarting at 1; the first four lie on the sun's other side. Truncating keeps
            // the offsets whole pixels.
            if (i >= 4) {
                const float p = e.offset + std::pow(float(i - 3) * len, 1.5f);
                x = sun[0] + std::trunc(v[0] * p);
                y = sun[1] + std::trunc(v[1] * p);
            } else {
                const float p = e.offset + std::pow(float(i + 1) * len, 1.5f);
                x = sun[0] - std::trunc(v[0] * p);
                y = sun[1] - std::trunc(v[1] * p);
            }
            // The first eight share one distance and so fade together; the others use their own
            // horizontal distance from the sun, reaching zero alpha at 320 pixels.
            float d = i < 8 ? std::pow(5 * len, 1.5f) * v[0] : x - sun[0];
            d = std::min(std::fabs(d), 320.0f) / 320.0f;
            // Starts from 0 at the 0.707 limit, so elements do not pop in, and reaches about 0.88
            // when c is 1 and d is 0.
            const float alpha = (c - 0.707f) * 3.0f * (1 - d);
            const Sprite sp = {x, y, -1, e.colour[0], e.colour[1], e.colour[2], alpha, 2 * e.size,
                               2 * e.size, 0, &g_flareSet, kFlareFrames, 4};
            PrimDrawSprite(&sp, e.frame, -1.0f, kSpriteBlend);
        }
    }
    // c = 0.95 gives a glare of 0.275, and looking straight at the sun gives 0.55.
    if (c > 0.9f) FlareDrawGlare(std::clamp((c - 0.9f) * 5.5f, 0.0f, 1.0f));
}

void FlareDrawGlare(float alpha) {
    static constexpr float kWhite[3] = {1, 1, 1};
    int w, h;
    GfxGetWindowSize(&w, &h);
    FillQuad(0, 0, float(w), float(h), kWhite, alpha, -2.0f, kPrimNoDepth | kPrimNoAlphaTest);
    // Leaves white as the current colour, so later drawing that sets none is not tinted.
    glColor4f(1, 1, 1, 1);
}
