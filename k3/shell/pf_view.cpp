/*
 * Passes camera, light, texture and drawing calls on to the graphics library, adding null checks,
 * count caps and conversions of data layout. The light handle, last applied view matrix, 2-D depth
 * and draw flags are shared by all callers and stay in force until changed. PfInitLight must run
 * before the light setters, and PfApplyCamera before PfGetViewMatrix gives a current view. Most
 * 2-D primitives meet in Draw2D, which adds the shared depth to the points; sprites are first
 * rebuilt as one-frame library sprites.
 */
#include "k3/shell/pf_view.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "gwlib/src/cam.h"
#include "gwlib/src/gfx.h"
#include "gwlib/src/lit.h"
#include "gwlib/src/mth.h"
#include "gwlib/src/prim.h"

// Both loaders copy this and then fill in textures and count; the other fields keep these defaults
// until PfSetTextureParam changes the wrap or environment mode.
const TextureSet kPfTextureSetTemplate = {
    nullptr, 0, GL_ALWAYS, 0.0f, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, 0, 1,
    kIdentityTransform,
};

namespace {
// The one light that all light calls work on; -1 until PfInitLight has created it.
int g_light = -1;
// The modelview matrix as read by the last PfApplyCamera, identity before the first.
float g_view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Used twice by each Draw2D call: as the z of every lifted point and as the depth argument of the
// library call.
float g_depth2D = -1.0f;
// Not used by PfDrawSprite2D and PfDrawBillboard, which take flags of their own.
int g_drawFlags = 0;

// A negative count becomes 0 and a large one is cut, which keeps the fixed arrays below from
// overflowing.
int Cap(int n, int most) { return std::clamp(n, 0, most); }

// The caller's 2-D points with the 2-D depth as z.
struct Points2D {
    float xyz[kPfMaxPrimVertices * 3];
};
// n must not exceed kPfMaxPrimVertices, the room in out.
void Lift(Points2D* out, const float* points, int n) {
    for (int i = 0; i < n; ++i) {
        out->xyz[3 * i] = points ? points[2 * i] : 0.0f;
        out->xyz[3 * i + 1] = points ? points[2 * i + 1] : 0.0f;
        out->xyz[3 * i + 2] = g_depth2D;
    }
}

using Draw2DCall = void (*)(const PrimArray*, float, int);
// Colours and texture coordinates go through uncopied, but the lifted points live on this stack
// frame, so the call must be done with them when it returns.
void Draw2D(Draw2DCall call, const float* points, const float* colours, const float* uv, int n) {
    if (!points) return;
    Points2D p;
    Lift(&p, points, n);
    const PrimArray a = {uint32_t(n), p.xyz, colours, uv};
    call(&a, g_depth2D, g_drawFlags);
}

// The library's sprite with one frame copied from the sheet entry.
void ToSprite(Sprite* out, SpriteFrame* frame, const PfSprite* s, int n) {
    // out keeps a pointer to frame, so the caller must hold both until the draw is over. n must be
    // an entry of the sheet, whose length is not known here. The last field set below makes this a
    // sprite of one frame, which is why the draw calls pass 0 and not n.
    const SpriteShape& e = s->sheet[n];
    *frame = {e.textureIndex, e.width, e.height, e.pivotX, e.pivotY, e.s0, e.t0, e.s1, e.t1};
    *out = {s->x, s->y, s->z, s->r,          s->g, s->b, s->a, s->scaleX,
            s->scaleY, s->angle, s->textureSet, frame, 1};
}

// The range is tested before the cast because converting a float that does not fit is undefined.
// NaN goes first, since it fails both comparisons. For example 40000 gives 32767 and -12.7 gives
// -12.
int16_t ToShort(float v) {
    if (std::isnan(v)) return INT16_MIN;
    if (v >= 32767.0f) return INT16_MAX;
    if (v <= -32768.0f) return INT16_MIN;
    return int16_t(v);
}
}  // namespace

void PfSetClearColour(float r, float g, float b) { GfxSetClearColor(r, g, b, 1.0f); }
void PfGetClientSize(int* width, int* height) { GfxGetClientSize(width, height); }
void PfResetCamera() { CamReset(); }

int PfSetViewportCentred(const float v[4]) {
    if (!v) return -1;
    // The library takes a corner and a size: {320, 240, 640, 480} becomes 0, 0, 640, 480. Each
    // cast drops the fraction.
    CamSetViewport(int(v[0] - v[2] / 2), int(v[1] - v[3] / 2), int(v[2]), int(v[3]));
    return 0;
}

void PfSetPerspective(float fovy, float nearPlane, float farPlane) {
    CamSetPerspective(fovy, nearPlane, farPlane);
}

void PfApplyCamera() {
    CamApply();
    // Read back after CamApply, so camera changes made later do not show in PfGetViewMatrix until
    // the next apply.
    MthGetModelview(g_view);
}

void PfSetCameraEye(float x, float y, float z) { CamSetEye(x, y, z); }
void PfSetCameraTarget(float x, float y, float z) { CamSetTarget(x, y, z); }
void PfSetCameraAngles(float x, float y, float z) { CamSetAngles(x, y, z); }

// Built from the camera's own eye and target, not from the saved view matrix; the direction has
// unit length.
void PfGetCameraRay(float position[3], float direction[3]) {
    Camera cam;
    CamGet(&cam);
    for (int i = 0; i < 3; ++i) {
        position[i] = cam.eye[i];
        direction[i] = cam.target[i] - cam.eye[i];
    }
    MthNormalize3(direction);
}

void PfGetViewMatrix(float out[16]) { std::copy(g_view, g_view + 16, out); }

float PfProjectToScreen(int16_t out[2], const float p[3]) {
    float w[2];
    const float depth = MthProjectToScreen(w, p);
    out[0] = ToShort(w[0]);
    out[1] = ToShort(w[1]);
    return depth;
}

void PfInitLight() {
    g_light = LitCreate(kLitDirectional);
    LitEnable(g_light);
    LitApply(g_light);
}

namespace {
// The ambient colour is raised by 1 on each channel. Specular is set only when a + d is above 1:
// 0.8 and 0.7 give 0.5 on all three channels, while 0.5 and 0.5 leave the light's specular as it
// was.
void SetLightColours(const float c[3], float a, float d) {
    LitSetAmbient(g_light, a * c[0] + 1.0f, a * c[1] + 1.0f, a * c[2] + 1.0f);
    LitSetDiffuse(g_light, d * c[0], d * c[1], d * c[2]);
    const float s = a + d - 1.0f;
    if (s > 0) LitSetSpecular(g_light, s, s, s);
}
}  // namespace

void PfSetLight(int, const float direction[3], const float colour[3], float a, float d) {
    SetLightColours(colour, a, d);
    // OpenGL describes a directional light by the vector towards it, so the direction the light
    // travels in is negated.
    LitSetPosition(g_light, -direction[0], -direction[1], -direction[2]);
    glEnable(GL_LIGHTING);
    LitApply(g_light);
}

// A null position or direction leaves that part of the shared light unchanged. The position is
// passed as it is, not negated as in PfSetLight.
void PfSetSpotLight(int, const float* position, const float* spotDirection, const float colour[3],
                    float a, float d) {
    SetLightColours(colour, a, d);
    if (spotDirection) LitSetSpotDirection(g_light, spotDirection[0], spotDirection[1], spotDirection[2]);
    if (position) LitSetPosition(g_light, position[0], position[1], position[2]);
    glEnable(GL_LIGHTING);
    LitApply(g_light);
}

TextureSet* PfLoadTextureSet(const char* const* names, int count) {
    TextureSet* set = new (std::nothrow) TextureSet(kPfTextureSetTemplate);
    if (!set) return nullptr;
    TexSetExtension("tex");
    const int n = std::max(count, 0);
    if (n > 0) {
        // The braces null every slot, so entries skipped below stay null.
        set->textures = new (std::nothrow) Texture*[n]{};
        if (!set->textures) {
            delete set;
            return nullptr;
        }
    }
    for (int i = 0; i < n; ++i) {
        // A missing name leaves its slot empty instead of closing the gap, so texture i always
        // belongs to names[i].
        if (!names || !names[i]) continue;
        char path[256];
        std::snprintf(path, sizeof path, "%s.%s", names[i], "tex");
        set->textures[i] = TexLoad(path);
        TexUpload(set->textures[i]);
    }
    set->count = n;
    return set;
}

TextureSet* PfLoadTextureArchive(const char* name) {
    TextureSet* set = new (std::nothrow) TextureSet(kPfTextureSetTemplate);
    if (!set) return nullptr;
    char path[256];
    std::snprintf(path, sizeof path, "%s.%s", name ? name : "", "tex");
    int32_t n = 0;
    set->textures = TexLoadPack(&n, path);
    // A missing pack is an empty set; its callers draw untextured.
    set->count = set->textures ? n : 0;
    for (int i = 0; i < set->count; ++i) TexUpload(set->textures[i]);
    return set;
}

void PfFreeTextureSet(TextureSet* set) {
    if (!set) return;
    // Only the reference goes: another set or a model may still draw with the texture.
    for (int i = 0; set->textures && i < set->count; ++i) {
        TexFree(set->textures[i]);
        set->textures[i] = nullptr;
    }
    // Sets from both loaders end here, so the array TexLoadPack returns must also come from new[].
    delete[] set->textures;
    delete set;
}

void PfBindTexture(const TextureSet* set, int index) { TexApply(set, index); }

// 1 sets both wrap modes and 2 the environment mode; anything else returns -1 and changes nothing.
// The value itself is not checked.
int PfSetTextureParam(TextureSet* set, int which, uint32_t value) {
    if (!set) return -1;
    if (which == 1) {
        set->wrapS = set->wrapT = value;
    } else if (which == 2) {
        set->envMode = int32_t(value);
    } else {
        return -1;
    }
    return 0;
}

void PfLoadPackTextures(const char*, void*, int) {}

void PfSetDepth2D(float depth) { g_depth2D = depth; }
void PfSetDrawFlags(int flags) { g_drawFlags = flags; }

// Two points per segment: 40 segments are cut to 32, which reads 64 points.
void PfDrawLines2D(const float* points, const float* colours, int segments) {
    Draw2D(PrimDraw2DLines, points, colours, nullptr, 2 * Cap(segments, kPfMaxPrimItems));
}

void PfDrawTriangle2D(const float* points, const float* colours, const float* uv) {
    Draw2D(PrimDraw2DTriangles, points, colours, uv, 3);
}

void PfDrawTriangles2D(const float* points, const float* colours, const float* uv, int triangles) {
    // The cap of 32 triangles gives 96 vertices, exactly what Points2D holds.
    Draw2D(PrimDraw2DTriangles, points, colours, uv, 3 * Cap(triangles, kPfMaxPrimItems));
}

void PfDrawQuad2D(const float* points, const float* colours, const float* uv) {
    Draw2D(PrimDraw2DPolygon, points, colours, uv, 4);
}

// Here count is the number of corners, not of polygons.
void PfDrawPolygon2D(const float* points, const float* colours, const float* uv, int count) {
    Draw2D(PrimDraw2DPolygon, points, colours, uv, Cap(count, kPfMaxPrimItems));
}

void PfDrawOutline2D(const float* points, const float* colours) {
    if (!points) return;
    float p[16], c[32];
    for (int i = 0; i < 8; ++i) {
        // The corner moves on at each odd i: 1 and 2 both give corner 1, and 7 gives 4, which
        // wraps to 0 and closes the outline.
        const int corner = (i + 1) / 2 % 4;  // p0 p1, p1 p2, p2 p3, p3 p0
        p[2 * i] = points[2 * corner];
        p[2 * i + 1] = points[2 * corner + 1];
        // Without colours c stays unset, so null is passed on below in its place.
        for (int k = 0; colours && k < 4; ++k) c[4 * i + k] = colours[4 * corner + k];
    }
    Draw2D(PrimDraw2DLines, p, colours ? c : nullptr, nullptr, 8);
}

void PfDrawSprite2D(const PfSprite* sprite, int frame, int flags) {
    if (!sprite || !sprite->sheet || frame < 0) return;
    Sprite s;
    SpriteFrame f;
    ToSprite(&s, &f, sprite, frame);
    PrimDrawSprite(&s, 0, g_depth2D, flags);
}

void PfDrawLines3D(const float* points, const float* colours, int segments) {
    const PrimArray a = {uint32_t(2 * Cap(segments, kPfMaxPrimItems)), points, colours, nullptr};
    PrimDraw3DLines(&a, g_drawFlags);
}

void PfDrawQuad3D(const float* points, const float* colours, const float* uv) {
    const PrimArray a = {4, points, colours, uv};
    PrimDraw3DPolygon(&a, g_drawFlags);
}

// Points are read three floats apiece, so each brings its own z and the shared 2-D depth plays no
// part.
void PfDrawRect2D(const float* points, const float* colours, const float* uv, int count) {
    if (!points) return;
    const int n = Cap(count, kPfMaxPrimItems);
    const int alphaFlag = g_drawFlags & kPrimNoAlphaTest ? 1 : 0;
    static constexpr float kWhite[4] = {1, 1, 1, 1};
    // Without colours every item is drawn opaque white.
    const auto colour = [&](int i) { return colours ? colours + 4 * i : kWhite; };
    // Texturing needs both the flag and coordinates; with either missing the plain path below is
    // taken.
    if ((g_drawFlags & kPrimTextured) && uv) {
        PrimTexRectVertex v[kPfMaxPrimItems];
        for (int i = 0; i < n; ++i) {
            const float* p = points + 3 * i;
            const float* c = colour(i);
            v[i] = {p[0], p[1], p[2], uv[2 * i], uv[2 * i + 1], c[0], c[1], c[2], c[3]};
        }
        PrimDrawTexRect(v, n, alphaFlag);
        return;
    }
    PrimRectVertex v[kPfMaxPrimItems];
    for (int i = 0; i < n; ++i) {
        const float* p = points + 3 * i;
        const float* c = colour(i);
        v[i] = {p[0], p[1], p[2], c[0], c[1], c[2], c[3]};
    }
    PrimDrawRect(v, n, alphaFlag);
}

// Works like PfDrawSprite2D, but the 2-D depth is not passed.
void PfDrawBillboard(const PfSprite* sprite, int frame, int flags) {
    if (!sprite || !sprite->sheet || frame < 0) return;
    Sprite s;
    SpriteFrame f;
    ToSprite(&s, &f, sprite, frame);
    PrimDrawBillboard(&s, 0, flags);
}
