// 2-D and 3-D immediate-mode primitives and sprites.
#pragma once

#include <cstdint>
#include <vector>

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

// One primitive call as it reached GL, for tests that check drawing as data.
struct PrimRecord {
    uint32_t mode;       // GL_LINES, GL_POLYGON, GL_TRIANGLE_STRIP, ...
    bool twoD;           // client pixels, y down; z of every vertex is depth
    int flags;           // the call's primitive flags
    float depth;         // the 2-D z sent (-1 with kPrimNoDepth); 0 in 3-D
    uint32_t texture;    // the bound 2-D texture when texturing is on, else 0
    bool blend, alphaTest, depthTest;  // GL state the vertices were drawn with
    float colour[4];     // the current colour before the call (for null colours)
    float modelview[16];
    std::vector<float> xyz;   // 3 per vertex, as sent; empty for a null array
    std::vector<float> rgba;  // 4 per vertex
    std::vector<float> uv;    // 2 per vertex
    uint32_t count() const { return uint32_t(xyz.size() / 3); }
};

// From now on every primitive call also appends its record to *log; null
// stops recording. Drawing goes on as before.
void PrimSetRecorder(std::vector<PrimRecord>* log);
