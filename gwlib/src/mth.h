// Vector, matrix and random math; the Transform record.
#pragma once

#include <cstdint>

// Placement applied as translate, rotate about y, then x, then z, then scale.
struct Transform {
    float position[3];
    float rotation[3];  // degrees about x, y, z
    float scale[3];
};
static_assert(sizeof(Transform) == 36);

inline constexpr Transform kIdentityTransform = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
inline constexpr double kMthPi = 3.14159265359;

// Small vector helpers of the camera and the model walkers.
inline void MthSet3(float dst[3], float x, float y, float z) {
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}
inline void MthAdd3(float dst[3], float x, float y, float z) {
    dst[0] += x;
    dst[1] += y;
    dst[2] += z;
}
inline float MthLerp(float a, float b, float f) { return a + (b - a) * f; }

float MthNormalize2(float v[2]);
float MthDot2(const float a[2], const float b[2]);
float MthNormalize3(float v[3]);
float MthDot3(const float a[3], const float b[3]);
void MthCrossNormalized(float out[3], const float a[3], const float b[3]);
void MthTransformPoint(float out[3], const float m[16], const float p[3]);
void MthTransformVec4(float out[4], const float m[16], const float v[4]);
void MthMultiplyMatrix(float out[16], const float a[16], const float b[16]);
void MthApplyTransform(const Transform* t);
void MthApplyTransformPivot(const Transform* t, const float pivot[3]);
void MthBuildTransformMatrix(float out[16], const Transform* t);
void MthGetModelview(float out[16]);
void MthGetProjection(float out[16]);
void MthGetWindowMatrix(float out[16]);
float MthProjectToScreen(float out[2], const float p[3]);
void MthInvertMatrix(float out[16], const float m[16]);
void MthInvertAffine(float out[16], const float m[16]);
void MthPlaneFromPoints(float out[4], const float a[3], const float b[3], const float c[3]);
void MthRotateVector(float out[3], const float v[3], const float axis[3], float degrees);

// The one random generator of the library and the game (0..32767).
void MthSeedRandom(uint32_t seed);
int MthRandom();
float MthRandomFloat(float lo, float hi);
int MthRandomInt(int lo, int hi);
