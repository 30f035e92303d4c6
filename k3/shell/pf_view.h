// View, light, texture sets and primitives, as game code sees them.
#pragma once

#include <cstdint>

#include "gwlib/src/tex.h"

inline constexpr int kPfMaxPrimItems = 32;    // cap of every counted primitive call
inline constexpr int kPfMaxPrimVertices = 96;  // 32 triangles

// One cell of a sprite sheet: texture index last.
struct SpriteShape {
    float width, height;
    float pivotX, pivotY;  // the quad spans -pivot .. size - pivot
    float s0, t0, s1, t1;
    int32_t textureIndex;
};

// A sprite of the wrapper calls, drawing an entry of its sheet.
struct PfSprite {
    float x, y, z;
    float r, g, b, a;
    float scaleX, scaleY;
    float angle;  // degrees
    const TextureSet* textureSet;
    const SpriteShape* sheet;
};

// View and camera.
void PfSetClearColour(float r, float g, float b);
void PfGetClientSize(int* width, int* height);
void PfResetCamera();
int PfSetViewportCentred(const float centreAndSize[4]);
void PfSetPerspective(float fovy, float nearPlane, float farPlane);
void PfApplyCamera();
void PfSetCameraEye(float x, float y, float z);
void PfSetCameraTarget(float x, float y, float z);
void PfSetCameraAngles(float x, float y, float z);
void PfGetCameraRay(float position[3], float direction[3]);
void PfGetViewMatrix(float out[16]);
// Window position of p, truncated and clamped to the 16-bit range; returns the eye depth.
float PfProjectToScreen(int16_t out[2], const float p[3]);

// The scene light.
void PfInitLight();
void PfSetLight(int unused, const float direction[3], const float colour[3], float ambientScale,
                float diffuseScale);
void PfSetSpotLight(int unused, const float* position, const float* spotDirection,
                    const float colour[3], float ambientScale, float diffuseScale);

// Texture sets.
extern const TextureSet kPfTextureSetTemplate;
TextureSet* PfLoadTextureSet(const char* const* names, int count);
TextureSet* PfLoadTextureArchive(const char* name);
void PfFreeTextureSet(TextureSet* set);
void PfBindTexture(const TextureSet* set, int index);
int PfSetTextureParam(TextureSet* set, int which, uint32_t value);
void PfLoadPackTextures(const char* pack, void* list, int count);

// Primitives. 2-D points are {x, y}, 3-D points {x, y, z}; colours {r, g, b, a}
// per vertex and texture coordinates {u, v} per vertex may be null.
void PfSetDepth2D(float depth);
void PfSetDrawFlags(int flags);
void PfDrawLines2D(const float* points, const float* colours, int segments);
void PfDrawTriangle2D(const float* points, const float* colours, const float* uv);
void PfDrawTriangles2D(const float* points, const float* colours, const float* uv, int triangles);
void PfDrawQuad2D(const float* points, const float* colours, const float* uv);
void PfDrawPolygon2D(const float* points, const float* colours, const float* uv, int count);
void PfDrawOutline2D(const float* points, const float* colours);
void PfDrawSprite2D(const PfSprite* sprite, int frame, int flags);
void PfDrawLines3D(const float* points, const float* colours, int segments);
void PfDrawQuad3D(const float* points, const float* colours, const float* uv);
void PfDrawRect2D(const float* points, const float* colours, const float* uv, int count);
void PfDrawBillboard(const PfSprite* sprite, int frame, int flags);
