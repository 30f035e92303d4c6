/*
 * Draws points, lines, triangles, polygons, sprites, billboards, colour strips and scrolling tile
 * layers with immediate-mode OpenGL. The array calls choose a GL primitive from the flags and go
 * through Draw2D or Draw3D, which push the enable state, let Emit send the vertices and pop the
 * state; sprites, billboards and tiles build a quad and apply its texture before taking that path.
 * The first 2-D call loads a pixel projection, which g_mode remembers until PrimSet3DMode; 3-D
 * calls use whatever matrices are loaded. With a recorder set, each batch is also appended to a
 * shared log.
 */
#include "gwlib/src/prim.h"

#include <GL/gl.h>

#include <cmath>
#include <utility>

#include "gwlib/src/gfx.h"
#include "gwlib/src/mth.h"
#include "gwlib/src/tex.h"

namespace {
constexpr int kMode2D = 2;
constexpr int kMode3D = 3;
// Starts as 3-D so that the first 2-D draw loads its projection.
int g_mode = kMode3D;
// Not owned: the vector must outlive its use here. Null turns recording off.
std::vector<PrimRecord>* g_log = nullptr;

// A record of the call about to be sent, with the GL state it meets.
PrimRecord* Record(GLenum mode, bool twoD, int flags, float depth) {
    // Must run before glBegin, because GL state queries are not allowed between glBegin and glEnd.
    if (!g_log) return nullptr;
    PrimRecord r{};
    r.mode = mode;
    r.twoD = twoD;
    r.flags = flags;
    r.depth = twoD ? depth : 0.0f;
    // The texture stays 0 in the record while texturing is off, even if one is bound.
    if (glIsEnabled(GL_TEXTURE_2D)) {
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        r.texture = uint32_t(bound);
    }
    r.blend = glIsEnabled(GL_BLEND);
    r.alphaTest = glIsEnabled(GL_ALPHA_TEST);
    r.depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetFloatv(GL_CURRENT_COLOR, r.colour);
    glGetFloatv(GL_MODELVIEW_MATRIX, r.modelview);
    g_log->push_back(std::move(r));
    // The pointer is good only until the next record is appended, since the vector may then move
    // its elements; callers fill it at once.
    return &g_log->back();
}

// Copies the vertices as Emit sends them, so a 2-D record holds z2d in place of the array's own z.
// A null array leaves its list empty.
void RecordArrays(PrimRecord* r, const PrimArray* a, bool sendUv, bool twoD, float z2d) {
    if (!r) return;
    for (uint32_t i = 0; i < a->count; ++i) {
        if (a->xyz) {
            const float* p = a->xyz + 3 * i;
            r->xyz.insert(r->xyz.end(), {p[0], p[1], twoD ? z2d : p[2]});
        }
        if (a->rgba) r->rgba.insert(r->rgba.end(), a->rgba + 4 * i, a->rgba + 4 * i + 4);
        if (sendUv && a->uv) r->uv.insert(r->uv.end(), a->uv + 2 * i, a->uv + 2 * i + 2);
    }
}

GLenum LineMode(int flags) {
    // Strip wins when both bits are set. The other bit means a loop for lines and a fan for
    // triangles.
    if (flags & kPrimStrip) return GL_LINE_STRIP;
    return flags & kPrimLoopFan ? GL_LINE_LOOP : GL_LINES;
}
GLenum TriangleMode(int flags) {
    if (flags & kPrimStrip) return GL_TRIANGLE_STRIP;
    return flags & kPrimLoopFan ? GL_TRIANGLE_FAN : GL_TRIANGLES;
}

// Sends the arrays; in 2-D the z of every vertex is z2d.
void Emit(GLenum mode, const PrimArray* a, int flags, bool sendUv, bool twoD, float z2d) {
    RecordArrays(Record(mode, twoD, flags, z2d), a, sendUv, twoD, z2d);
    glBegin(mode);
    for (uint32_t i = 0; i < a->count; ++i) {
        // Texture coordinate and colour come before the vertex because glVertex latches the
        // current values. Without rgba the current colour applies; with it, the last colour stays
        // current afterwards, as the enable bits pushed by the callers don't cover it.
        if (sendUv && a->uv) glTexCoord2fv(a->uv + 2 * i);
        if (a->rgba) glColor4fv(a->rgba + 4 * i);
        if (!a->xyz) continue;
        const float* p = a->xyz + 3 * i;
        if (twoD)
            glVertex3f(p[0], p[1], z2d);
        else
            glVertex3fv(p);
    }
    glEnd();
}

void Draw2D(GLenum mode, const PrimArray* a, float depth, int flags, bool points) {
    if (!a) return;
    PrimSet2DMode();
    PrimPushDrawState(points ? flags & ~kPrimTextured : flags);
    // The 2-D projection shows z from -1 to -65535, so -1 is the nearest depth that is not
    // clipped.
    if (flags & kPrimNoDepth) {
        glDisable(GL_DEPTH_TEST);
        depth = -1.0f;
    }
    // Either alpha test or blending is switched off, and the other stays as the caller had it.
    // This follows the push, so the pop restores both.
    if (flags & kPrimNoAlphaTest)
        glDisable(GL_ALPHA_TEST);
    else
        glDisable(GL_BLEND);
    Emit(mode, a, flags, !points, true, depth);
    glPopAttrib();
}

// Depth test, alpha test and blending stay as the caller set them.
void Draw3D(GLenum mode, const PrimArray* a, int flags, bool points) {
    if (!a) return;
    PrimPushDrawState(flags);
    Emit(mode, a, flags, !points, false, 0.0f);
    glPopAttrib();
}

struct Quad {
    float xyz[12];
    float rgba[16];
    float uv[8];
};

// Corners 0..3 from the frame: x spans -hot x .. width - hot x; y from yTop to
// yBottom. Rotation, colour and texture coordinates as the sprite flags say.
void BuildQuad(Quad* q, const Sprite* s, const SpriteFrame& f, float yTop, float yBottom, int flags) {
    // Corners are relative to the hot spot, so scaling and rotation pivot on it. With width 32,
    // hotX 8 and scaleX 2, x runs from -16 to 48.
    const float left = -f.hotX * s->scaleX, right = (f.width - f.hotX) * s->scaleX;
    const float top = yTop * s->scaleY, bottom = yBottom * s->scaleY;
    const float cx[4] = {left, right, right, left};
    const float cy[4] = {top, top, bottom, bottom};
    const double a = s->angle * kMthPi / 180.0;
    const float c = float(std::cos(a)), sn = float(std::sin(a));
    for (int i = 0; i < 4; ++i) {
        float x = cx[i], y = cy[i];
        if (flags & kSpriteRotate) {
            // A positive angle turns clockwise on the 2-D screen, where y grows downwards, and
            // anticlockwise for billboards, where y points up.
            const float rx = x * c - y * sn, ry = x * sn + y * c;
            x = rx;
            y = ry;
        }
        q->xyz[3 * i] = x;
        q->xyz[3 * i + 1] = y;
        q->xyz[3 * i + 2] = 0.0f;
        q->rgba[4 * i] = s->r;
        q->rgba[4 * i + 1] = s->g;
        q->rgba[4 * i + 2] = s->b;
        q->rgba[4 * i + 3] = s->a;
    }
    float u0 = f.u0, u1 = f.u1, v0 = f.v0, v1 = f.v1;
    // Mirroring swaps texture coordinates only; the quad and its hot spot stay in place.
    if (flags & kSpriteMirrorU) std::swap(u0, u1);
    if (flags & kSpriteMirrorV) std::swap(v0, v1);
    const float uv[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
    for (int i = 0; i < 8; ++i) q->uv[i] = uv[i];
}

void Offset(Quad* q, float x, float y, float z) {
    for (int i = 0; i < 4; ++i) {
        q->xyz[3 * i] += x;
        q->xyz[3 * i + 1] += y;
        q->xyz[3 * i + 2] += z;
    }
}

int SpritePrimFlags(int flags) {
    return flags & kSpriteBlend ? kPrimTextured | kPrimNoAlphaTest : kPrimTextured;
}

template <typename V>
void DrawStrip(const V* v, int count, int alphaFlag, bool textured) {
    if (!v || count <= 0) return;
    PrimPushDrawState(textured ? kPrimTextured : 0);
    glDisable(GL_ALPHA_TEST);
    if (PrimRecord* r = Record(GL_TRIANGLE_STRIP, false, textured ? kPrimTextured : 0, 0.0f)) {
        for (int i = 0; i < count; ++i) {
            r->xyz.insert(r->xyz.end(), {v[i].x, v[i].y, v[i].z});
            r->rgba.insert(r->rgba.end(), {v[i].r, v[i].g, v[i].b, alphaFlag == 1 ? v[i].a : r->colour[3]});
            // Decided per vertex type at compile time, so types without u never compile this
            // access.
            if constexpr (requires { v[i].u; }) r->uv.insert(r->uv.end(), {v[i].u, v[i].v});
        }
    }
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < count; ++i) {
        if constexpr (requires { v[i].u; }) glTexCoord2f(v[i].u, v[i].v);
        if (alphaFlag == 1)
            glColor4f(v[i].r, v[i].g, v[i].b, v[i].a);
        else
            glColor3f(v[i].r, v[i].g, v[i].b);
        glVertex3f(v[i].x, v[i].y, v[i].z);
    }
    glEnd();
    glPopAttrib();
}

// The first of the cells covering [0, extent) at scroll offset off, and the
// screen position where it starts.
void FirstCell(float off, int size, int cells, int* first, float* start) {
    // Floor keeps start in (-size, 0], so the first cell always covers the edge. For size 32 and 4
    // cells, offset 70 gives cell 2 at -6; offset -10 gives cell -1 at -22, wrapped to 3.
    const float cell = std::floor(off / float(size));
    *start = cell * float(size) - off;
    // Wrapping while still a double keeps the int conversion in range for large offsets.
    int c = int(std::fmod(double(cell), double(cells)));
    if (c < 0) c += cells;
    *first = c;
}
}  // namespace

void PrimDraw2DPoints(const PrimArray* a, float depth, int flags) {
    Draw2D(GL_POINTS, a, depth, flags, true);
}
void PrimDraw2DLines(const PrimArray* a, float depth, int flags) {
    Draw2D(LineMode(flags), a, depth, flags, false);
}
void PrimDraw2DTriangles(const PrimArray* a, float depth, int flags) {
    Draw2D(TriangleMode(flags), a, depth, flags, false);
}
void PrimDraw2DPolygon(const PrimArray* a, float depth, int flags) {
    Draw2D(GL_POLYGON, a, depth, flags, false);
}
void PrimDraw3DPoints(const PrimArray* a, int flags) { Draw3D(GL_POINTS, a, flags, true); }
void PrimDraw3DLines(const PrimArray* a, int flags) { Draw3D(LineMode(flags), a, flags, false); }
void PrimDraw3DTriangles(const PrimArray* a, int flags) {
    Draw3D(TriangleMode(flags), a, flags, false);
}
void PrimDraw3DPolygon(const PrimArray* a, int flags) { Draw3D(GL_POLYGON, a, flags, false); }

void PrimDrawSprite(const Sprite* s, int frame, float depth, int flags) {
    if (!s || !s->frames || frame < 0) return;
    const SpriteFrame& f = s->frames[frame];
    Quad q;
    BuildQuad(&q, s, f, -f.hotY, f.height - f.hotY, flags);
    Offset(&q, s->x, s->y, 0.0f);
    // Applied before drawing so that the record reads this frame's texture binding.
    TexApply(s->textureSet, f.textureIndex);
    const PrimArray a = {4, q.xyz, q.rgba, q.uv};
    PrimDraw2DPolygon(&a, depth, SpritePrimFlags(flags));
}

void PrimDrawBillboard(const Sprite* s, int frame, int flags) {
    if (!s || !s->frames || frame < 0) return;
    const SpriteFrame& f = s->frames[frame];
    // Needs GL_MODELVIEW as the current matrix mode, since the push, load and pop here act on the
    // current stack.
    glPushMatrix();
    // y up: the hot spot's y is measured from the bottom edge.
    Quad q;
    BuildQuad(&q, s, f, f.height - f.hotY, -f.hotY, flags);
    if (flags & kSpriteFaceCamera) {
        glTranslatef(s->x, s->y, s->z);
        float m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        // Resetting the first three columns drops rotation and scale, while m[12] to m[14] keep
        // the sprite's eye-space position. The quad therefore stays centred on its hot spot and is
        // not offset.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 4; ++r) m[c * 4 + r] = c == r ? 1.0f : 0.0f;
        m[15] = 1.0f;
        glLoadMatrixf(m);
    } else {
        Offset(&q, s->x, s->y, s->z);
    }
    TexApply(s->textureSet, f.textureIndex);
    const PrimArray a = {4, q.xyz, q.rgba, q.uv};
    PrimDraw3DPolygon(&a, SpritePrimFlags(flags));
    glPopMatrix();
}

void PrimDrawRect(const PrimRectVertex* v, int count, int alphaFlag) {
    DrawStrip(v, count, alphaFlag, false);
}
void PrimDrawTexRect(const PrimTexRectVertex* v, int count, int alphaFlag) {
    DrawStrip(v, count, alphaFlag, true);
}

void PrimDrawTiledLayer(const PrimTileLayer* layer) {
    if (!layer || !layer->cells || layer->columns <= 0 || layer->rows <= 0 || layer->tileSize <= 0)
        return;
    int cw, ch;
    GfxGetClientSize(&cw, &ch);
    const int size = layer->tileSize;
    int col0, row;
    float x0, y;
    FirstCell(layer->scrollX1 + layer->scrollX2, size, layer->columns, &col0, &x0);
    FirstCell(layer->scrollY1 + layer->scrollY2, size, layer->rows, &row, &y);
    // Rows and columns wrap round the cell grid, so a small grid repeats until the client area is
    // covered.
    for (; y < float(ch); y += float(size), row = (row + 1) % layer->rows) {
        int col = col0;
        for (float x = x0; x < float(cw); x += float(size), col = (col + 1) % layer->columns) {
            const PrimTileCell& c = layer->cells[row * layer->columns + col];
            const float s = float(size);
            const float xyz[12] = {x, y, 0, x + s, y, 0, x + s, y + s, 0, x, y + s, 0};
            const float uv[8] = {c.u0, c.v0, c.u1, c.v0, c.u1, c.v1, c.u0, c.v1};
            float rgba[16];
            for (float& e : rgba) e = 1.0f;
            TexApply(layer->textureSet, c.textureIndex);
            const PrimArray a = {4, xyz, rgba, uv};
            PrimDraw2DPolygon(&a, layer->depth, kPrimTextured);
        }
    }
}

void PrimPushDrawState(int flags) {
    // Every call needs a matching glPopAttrib from its caller.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    if (flags & kPrimTextured)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
}

void PrimSet2DMode() {
    // The client size is read only on the switch, so a resize or foreign matrices need
    // PrimSet3DMode before the next 2-D draw.
    if (g_mode == kMode2D) return;
    g_mode = kMode2D;
    int w, h;
    GfxGetClientSize(&w, &h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with the origin at the top left.
    glOrtho(0, w, h, 0, 1, 65535);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Loads no matrices; the caller sets up its own projection and modelview.
void PrimSet3DMode() { g_mode = kMode3D; }

void PrimSetRecorder(std::vector<PrimRecord>* log) { g_log = log; }
