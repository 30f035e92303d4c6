// Geometry intersection kit: stateless single-precision tests between points,
// segments, planes, triangles, quads, boxes, spheres and capsules, and their
// 2-D counterparts. Flags are 1 or 0; distances are -1.0 when the closest
// point looked for is not on the segment; out points may be null.
#pragma once

// Records are their floats back to back.
using Plane = float[4];       // unit normal nx, ny, nz, distance d: n.p + d = 0
using Sphere = float[4];      // centre x, y, z, radius
using Capsule = float[7];     // axis start, axis end, radius
using CornerBox = float[24];  // corners 0..3 around one face, 4+i opposite i
using Circle = float[3];      // centre u, v, radius
using Line2d = float[3];      // a, b, c of a.u + b.v + c = 0

// Corner indices of the six box faces, in order around each face.
inline constexpr int BoxFaceTable[6][4] = {
    {0, 3, 2, 1},
    {0, 4, 7, 3},
    {1, 5, 4, 0},
    {3, 7, 6, 2},
    {2, 6, 5, 1},
    {4, 5, 6, 7},
};

// ---- 3-D measures and plane tests ---------------------------------------------
void GeoGetPolygonPlane(const float* points, float* plane);
float GeoGetDistance(const float a[3], const float b[3]);
float GeoGetPointSegmentDistance(const float a0[3], const float a1[3], const float p[3]);
float GeoGetSegmentDistance(const float a0[3], const float a1[3], const float b0[3],
                            const float b1[3]);
int GeoGetSegmentPlaneParam(const float* plane, const float p0[3], const float p1[3], float* t);
int GeoIntersectSegmentPlane(const float* plane, const float p0[3], const float p1[3],
                             float* out);
int GeoIntersectSegmentPlaneBounded(const float* plane, const float p0[3], const float p1[3],
                                    float* out);
int GeoIsPointInTriangle(const float* tri, const float n[3], const float p[3]);
int GeoIsPointInQuad(const float* quad, const float n[3], const float p[3]);
int GeoIntersectSegmentTriangle(const float* tri, const float* plane, const float p0[3],
                                const float p1[3], float* out);
int GeoIntersectSegmentQuad(const float* quad, const float* plane, const float p0[3],
                            const float p1[3], float* out);
int GeoTestTriangles(const float* triA, const float* planeA, const float* triB,
                     const float* planeB);
int GeoTestTriangleQuad(const float* tri, const float* triPlane, const float* quad,
                        const float* quadPlane);
int GeoTestQuads(const float* quadA, const float* planeA, const float* quadB,
                 const float* planeB);

// ---- boxes ----------------------------------------------------------------------
// facePlanes: six planes in BoxFaceTable order.
int GeoIsPointInBox(const float* box, const float* facePlanes, const float p[3]);
int GeoTestBoxSegment(const float* box, const float s0[3], const float s1[3]);
int GeoTestBoxTriangle(const float* box, const float* tri, const float* plane);
int GeoTestBoxes(const float* boxA, const float* boxB);

// ---- spheres and capsules -------------------------------------------------------
int GeoIsPointInSphere(const float* sphere, const float p[3]);
int GeoTestSphereSegment(const float* sphere, const float s0[3], const float s1[3]);
int GeoTestSphereTriangle(const float* sphere, const float* tri, const float* plane);
int GeoTestSphereQuad(const float* sphere, const float* quad, const float* plane);
int GeoTestSphereBox(const float* sphere, const float* box);
int GeoTestSpheres(const float* a, const float* b);
int GeoIsPointInCapsule(const float* capsule, const float p[3]);
int GeoTestCapsuleSegment(const float* capsule, const float s0[3], const float s1[3]);
int GeoTestCapsuleTriangle(const float* capsule, const float* tri, const float* plane);
int GeoTestCapsuleBox(const float* capsule, const float* box);
int GeoTestCapsuleSphere(const float* capsule, const float* sphere);
int GeoTestCapsules(const float* a, const float* b);

// ---- 2-D (u, v) -----------------------------------------------------------------
float GeoGetPointSegmentDistance2d(const float a0[2], const float a1[2], const float p[2]);
int GeoGetLineParams2d(const float a0[2], const float a1[2], const float b0[2],
                       const float b1[2], float* s, float* t);
int GeoIntersectSegments2d(const float a0[2], const float a1[2], const float b0[2],
                           const float b1[2], float* out);
bool GeoIntersectLines2d(const float* lineA, const float* lineB, float* out);
int GeoIsPointInTriangle2d(const float* tri, const float p[2]);
int GeoIsPointInCircle(const float* circle, const float p[2]);
int GeoTestCircleSegment(const float* circle, const float s0[2], const float s1[2]);
int GeoTestCircleTriangle(const float* circle, const float* tri);
