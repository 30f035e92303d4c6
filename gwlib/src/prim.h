// 2-D and 3-D immediate-mode primitives and sprites.
#pragma once

#include <cstdint>

struct TextureSet;

// Primitive flags.
enum : int {
    kPrimStrip = 1,       // line strip, triangle strip (wins over kPrimLoopFan)
    kPrimLoopFan = 2,     // line loop, triangle fan
    kPrimNoDepth = 4,     // 2-D: depth test off, every vertex at z = -1
    kPrimTextured = 8,    // texturing on
    kPrimNoAlphaTest = 16,  // 2-D: alpha test off; without it blending is off
};

// Sprite flags.
enum : int {
    kSpriteFaceCamera = 1,  // billboard only
    kSpriteRotate = 2,
    kSpriteMirrorU = 4,
    kSpriteMirrorV = 8,
    kSpriteBlend = 16,
};

// Vertex arrays of a primitive call; a null array is not sent.
struct PrimArray {
    uint32_t count;
    const float* xyz;   // 3 per vertex (2-D calls read x and y)
    const float* rgba;  // 4 per vertex
    const float* uv;    // 2 per vertex
};

struct SpriteFrame {
    int32_t textureIndex;
    float width, height;
    float hotX, hotY;
    float u0, v0, u1, v1;
};

struct Sprite {
    float x, y, z;  // window pixels in 2-D (z unused); world position for billboards
    float r, g, b, a;
    float scaleX, scaleY;
    float angle;  // degrees, with kSpriteRotate
    const TextureSet* textureSet;
    const SpriteFrame* frames;
    uint32_t frameCount;  // not read by the drawing calls
};

struct PrimRectVertex {
    float x, y, z, r, g, b, a;
};
struct PrimTexRectVertex {
    float x, y, z, u, v, r, g, b, a;
};

struct PrimTileCell {
    int32_t textureIndex;
    float u0, v0, u1, v1;
};
// A scrolled tile map over the client area; cells row-major.
struct PrimTileLayer {
    int32_t columns, rows;
    int32_t tileSize;  // pixels
    const TextureSet* textureSet;
    const PrimTileCell* cells;
    float scrollX1, scrollY1, scrollX2, scrollY2;
    float depth;
};

void PrimDraw2DPoints(const PrimArray* a, float depth, int flags);
void PrimDraw2DLines(const PrimArray* a, float depth, int flags);
void PrimDraw2DTriangles(const PrimArray* a, float depth, int flags);
void PrimDraw2DPolygon(const PrimArray* a, float depth, int flags);
void PrimDraw3DPoints(const PrimArray* a, int flags);
void PrimDraw3DLines(const PrimArray* a, int flags);
void PrimDraw3DTriangles(const PrimArray* a, int flags);
void PrimDraw3DPolygon(const PrimArray* a, int flags);
void PrimDrawSprite(const Sprite* s, int frame, float depth, int flags);
void PrimDrawBillboard(const Sprite* s, int frame, int flags);
// Triangle strips in the current matrices; alpha flag 1 sends the alpha.
void PrimDrawRect(const PrimRectVertex* v, int count, int alphaFlag);
void PrimDrawTexRect(const PrimTexRectVertex* v, int count, int alphaFlag);
void PrimDrawTiledLayer(const PrimTileLayer* layer);
// Pushes the enable bits and turns lighting and culling off, texturing on or
// off as kPrimTextured says; glPopAttrib ends it.
void PrimPushDrawState(int flags);
// Loads the orthographic client-pixel projection unless it is current.
void PrimSet2DMode();
// Marks the projection as the 3-D one, so the next 2-D call sets its own.
void PrimSet3DMode();
