/*
 * Answers whether simple shapes meet and how far apart they are, keeping no state between calls.
 * The work is layered: a segment against a plane, then against a convex polygon, then polygon
 * pairs, with boxes handled as six quads. Segment, triangle, sphere and box tests against a box
 * look for a face crossing first and fall back on a containment check, because a shape wholly
 * inside crosses nothing. Capsule tests reuse the sphere tests for both ends and add distances to
 * the axis. The segment distance helpers return -1 when no foot lies on the segment, which callers
 * must rule out before comparing with a radius.
 */
#include "k3/race/geom.h"

#include <cmath>

#include "gwlib/src/mth.h"

// Comparisons are written so that a NaN fails them where the callers rely on
// that (a degenerate input then reads as "no hit"), so keep the build free of
// fast-math.

namespace {

void Sub3(float out[3], const float a[3], const float b[3]) {
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

float Length3(const float v[3]) { return std::sqrt(MthDot3(v, v)); }

// Both ends count as inside. A NaN fails both comparisons, so a parameter that came from 0/0 is
// rejected.
bool InUnit(float x) { return x >= 0.0f && x <= 1.0f; }

// Distance from p to its foot on the segment (n = 2 or 3 dimensions), or -1.
float PointSegmentDistance(const float* a0, const float* a1, const float* p, int n) {
    float u[3], w[3];
    float wu = 0.0f, uu = 0.0f;
    for (int i = 0; i < n; ++i) {
        u[i] = a1[i] - a0[i];
        w[i] = p[i] - a0[i];
        wu += w[i] * u[i];
        uu += u[i] * u[i];
    }
    // t is the foot's position, 0 at a0 and 1 at a1. A zero-length segment gives 0/0, and t != t
    // turns that NaN into -1. With a0 = (0, 0), a1 = (4, 0) and p = (1, 3), t is 4/16 = 0.25 and
    // the result is 3; p = (5, 3) gives t = 1.25 and so -1.
    const float t = wu / uu;
    if (t < 0.0f || t > 1.0f || t != t) return -1.0f;
    float sq = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float e = u[i] * t - w[i];
        sq += e * e;
    }
    return std::sqrt(sq);
}

// Inside test of a convex polygon whose vertices run counter-clockwise seen
// from the side n points to; on an edge counts as inside.
int PointInPolygon(const float* verts, int count, const float n[3], const float p[3]) {
    // p must lie on the inner side of the line through every edge, which describes the inside only
    // for a convex polygon. Moving p along n does not change the signs, so a caller that needs p
    // on the plane must put it there first.
    for (int i = 0; i < count; ++i) {
        const float* v0 = verts + 3 * i;
        const float* v1 = verts + 3 * ((i + 1) % count);
        float e[3], w[3], c[3];
        Sub3(e, v1, v0);
        Sub3(w, p, v0);
        MthCrossNormalized(c, e, w);
        if (MthDot3(n, c) < 0.0f) return 0;
    }
    return 1;
}

// Finds where the segment crosses the plane, then asks whether that point lies in the polygon. The
// plane must belong to verts and its normal must match their winding, or the inside test turns
// over. out is written only on a hit.
int SegmentPolygon(const float* verts, int count, const float* plane, const float p0[3],
                   const float p1[3], float* out) {
    float t;
    if (!GeoGetSegmentPlaneParam(plane, p0, p1, &t)) return 0;
    if (t < 0.0f || t > 1.0f) return 0;
    float q[3];
    for (int i = 0; i < 3; ++i) q[i] = p0[i] + t * (p1[i] - p0[i]);
    if (!PointInPolygon(verts, count, plane, q)) return 0;
    if (out) {
        out[0] = q[0];
        out[1] = q[1];
        out[2] = q[2];
    }
    return 1;
}

// Edge i of polygon a (count na) against polygon b (count nb).
int EdgeHitsPolygon(const float* a, int na, int i, const float* b, int nb, const float* planeB) {
    return SegmentPolygon(b, nb, planeB, a + 3 * i, a + 3 * ((i + 1) % na), nullptr);
}

// Edges of equal-sized polygons, interleaved: a's edge i, then b's edge i.
int PolygonsMeet(const float* a, const float* planeA, const float* b, const float* planeB,
                 int n) {
    // Both directions are needed: when a small polygon pokes through the middle of a large one,
    // only the small one's edges pass through the other's face.
    for (int i = 0; i < n; ++i) {
        if (EdgeHitsPolygon(a, n, i, b, n, planeB)) return 1;
        if (EdgeHitsPolygon(b, n, i, a, n, planeA)) return 1;
    }
    return 0;
}

// The diameter along the plane normal reaches the plane only if the centre is within the radius of
// it, and the crossing is then the foot of the centre. A foot inside the polygon settles the test;
// otherwise the sphere may still reach an edge.
int SpherePolygon(const float* sphere, const float* verts, int count, const float* plane) {
    const float r = sphere[3];
    float q0[3], q1[3], hit[3];
    for (int i = 0; i < 3; ++i) {
        q0[i] = sphere[i] - plane[i] * r;
        q1[i] = sphere[i] + plane[i] * r;
    }
    if (!GeoIntersectSegmentPlaneBounded(plane, q0, q1, hit)) return 0;
    if (PointInPolygon(verts, count, plane, hit)) return 1;
    for (int i = 0; i < count; ++i) {
        if (GeoTestSphereSegment(sphere, verts + 3 * i, verts + 3 * ((i + 1) % count))) return 1;
    }
    // GeoTestSphereSegment sees only crossings of the surface, so a polygon wholly inside the
    // sphere arrives here without a hit. One vertex is enough, since with no edge crossing the
    // surface they are all on the same side of it.
    return GeoIsPointInSphere(sphere, verts);
}

// The six faces of a box as quads, with their planes.
struct BoxFaces {
    float quad[6][12];
    // Stays in BoxFaceTable order and contiguous, because GeoIsPointInBox gets the address of the
    // first float and steps four floats per face.
    float plane[6][4];
};

void GetBoxFaces(const float* box, BoxFaces* f) {
    for (int face = 0; face < 6; ++face) {
        for (int k = 0; k < 4; ++k) {
            const float* c = box + 3 * BoxFaceTable[face][k];
            f->quad[face][3 * k] = c[0];
            f->quad[face][3 * k + 1] = c[1];
            f->quad[face][3 * k + 2] = c[2];
        }
        // The plane comes from the first three corners, so the fourth is taken to lie in it.
        GeoGetPolygonPlane(f->quad[face], f->plane[face]);
    }
}

// Builds a Sphere record for one cap: end 0 reads floats 0..2, end 1 reads floats 3..5, and both
// share the radius in float 6.
void EndSphere(float out[4], const float* capsule, int end) {
    out[0] = capsule[3 * end];
    out[1] = capsule[3 * end + 1];
    out[2] = capsule[3 * end + 2];
    out[3] = capsule[6];
}

// The lower bound keeps out the -1 of the distance helpers, which would otherwise pass as closer
// than the radius.
bool WithinRadius(float d, float r) { return d >= 0.0f && d <= r; }

// With u to the right and v up, positive when y lies counter-clockwise of x; zero when they are
// parallel.
float Cross2(const float x[2], const float y[2]) { return x[0] * y[1] - x[1] * y[0]; }

}  // namespace

// ---- 3-D measures and plane tests ---------------------------------------------

void GeoGetPolygonPlane(const float* points, float* plane) {
    const float* a = points;
    const float* b = points + 3;
    const float* c = points + 6;
    // This is the cross product of b - a and c - a written out, so the normal points to the side
    // from which a, b, c run counter-clockwise, as PointInPolygon expects. For (0, 0, 2), (1, 0,
    // 2), (0, 1, 2) the plane is (0, 0, 1, -2). The three points must not lie on one line, as len
    // is then zero.
    float nx = (a[2] - b[2]) * c[1] + (c[2] - a[2]) * b[1] + (b[2] - c[2]) * a[1];
    float ny = (a[0] - b[0]) * c[2] + (c[0] - a[0]) * b[2] + (b[0] - c[0]) * a[2];
    float nz = (a[1] - b[1]) * c[0] + (c[1] - a[1]) * b[0] + (b[1] - c[1]) * a[0];
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    plane[0] = nx / len;
    plane[1] = ny / len;
    plane[2] = nz / len;
    plane[3] = -MthDot3(plane, a);
}

float GeoGetDistance(const float a[3], const float b[3]) {
    float d[3];
    Sub3(d, b, a);
    return Length3(d);
}

float GeoGetPointSegmentDistance(const float a0[3], const float a1[3], const float p[3]) {
    return PointSegmentDistance(a0, a1, p, 3);
}

// Measures between the closest points of the two carrying lines, and only if both fall on their
// segments. A result of -1 therefore does not mean far apart; the capsule tests check end points
// as well.
float GeoGetSegmentDistance(const float a0[3], const float a1[3], const float b0[3],
                            const float b1[3]) {
    float u[3], v[3], w[3];
    Sub3(u, a1, a0);
    Sub3(v, b1, b0);
    Sub3(w, b0, a0);
    const float uv = MthDot3(u, v), uu = MthDot3(u, u), vv = MthDot3(v, v);
    const float den = uv * uv - uu * vv;
    float s, t;
    // den is minus the squared length of the cross product of u and v, so it nears zero as the
    // segments become parallel. The limit is absolute and depends on the lengths too: two segments
    // of length 1 fall under it below about 1.8 degrees.
    if (std::fabs(den) >= 0.001f) {
        float ks[3], kt[3];
        for (int i = 0; i < 3; ++i) {
            ks[i] = v[i] * uv - u[i] * vv;
            kt[i] = v[i] * uu - u[i] * uv;
        }
        s = MthDot3(w, ks) / den;
        t = MthDot3(w, kt) / den;
    } else {
        const float wu = MthDot3(w, u);
        // Parallel lines have no single closest pair, so one start point is fixed instead: t is
        // the place on b abreast of a0, s the place on a abreast of b0. For a from (0, 0, 0) to
        // (4, 0, 0) and b from (1, 3, 0) to (5, 3, 0), t is -0.25 and s is 0.25, so b0 is measured
        // against a and gives 3.
        t = -wu / uv;
        s = wu / uu;
        if (InUnit(t)) {
            s = 0.0f;
        } else if (InUnit(s)) {
            t = 0.0f;
        } else {
            // These values fail InUnit below and so become the -1 result.
            s = -1.0f;
            t = -1.0f;
        }
    }
    if (!InUnit(s) || !InUnit(t)) return -1.0f;
    float d[3];
    for (int i = 0; i < 3; ++i) d[i] = (b0[i] + t * v[i]) - (a0[i] + s * u[i]);
    return Length3(d);
}

// Puts p0 + t * (p1 - p0) into the plane equation and solves for t, which is not limited to 0..1.
// For the plane z = 2 and a segment from z = 0 to z = 4, den is 4 and t is 2/4 = 0.5. A direction
// parallel to the plane returns 0 and leaves t unwritten.
int GeoGetSegmentPlaneParam(const float* plane, const float p0[3], const float p1[3], float* t) {
    float dir[3];
    Sub3(dir, p1, p0);
    const float den = MthDot3(plane, dir);
    if (den == 0.0f) return 0;
    *t = -(MthDot3(plane, p0) + plane[3]) / den;
    return 1;
}

// Treats p0 and p1 as two points of an endless line, so the crossing may lie beyond either of
// them.
int GeoIntersectSegmentPlane(const float* plane, const float p0[3], const float p1[3],
                             float* out) {
    float t;
    if (!GeoGetSegmentPlaneParam(plane, p0, p1, &t)) return 0;
    if (out) {
        for (int i = 0; i < 3; ++i) out[i] = p0[i] + t * (p1[i] - p0[i]);
    }
    return 1;
}

int GeoIntersectSegmentPlaneBounded(const float* plane, const float p0[3], const float p1[3],
                                    float* out) {
    float t;
    if (!GeoGetSegmentPlaneParam(plane, p0, p1, &t)) return 0;
    // Both end points count, so a segment that just touches the plane with one end is a hit.
    if (t < 0.0f || t > 1.0f) return 0;
    if (out) {
        for (int i = 0; i < 3; ++i) out[i] = p0[i] + t * (p1[i] - p0[i]);
    }
    return 1;
}

int GeoIsPointInTriangle(const float* tri, const float n[3], const float p[3]) {
    return PointInPolygon(tri, 3, n, p);
}

int GeoIsPointInQuad(const float* quad, const float n[3], const float p[3]) {
    return PointInPolygon(quad, 4, n, p);
}

int GeoIntersectSegmentTriangle(const float* tri, const float* plane, const float p0[3],
                                const float p1[3], float* out) {
    return SegmentPolygon(tri, 3, plane, p0, p1, out);
}

int GeoIntersectSegmentQuad(const float* quad, const float* plane, const float p0[3],
                            const float p1[3], float* out) {
    return SegmentPolygon(quad, 4, plane, p0, p1, out);
}

int GeoTestTriangles(const float* triA, const float* planeA, const float* triB,
                     const float* planeB) {
    return PolygonsMeet(triA, planeA, triB, planeB, 3);
}

// The edge counts differ, so PolygonsMeet does not fit: the triangle's three edges are tried on
// the quad, then the quad's four on the triangle.
int GeoTestTriangleQuad(const float* tri, const float* triPlane, const float* quad,
                        const float* quadPlane) {
    for (int i = 0; i < 3; ++i) {
        if (EdgeHitsPolygon(tri, 3, i, quad, 4, quadPlane)) return 1;
    }
    for (int i = 0; i < 4; ++i) {
        if (EdgeHitsPolygon(quad, 4, i, tri, 3, triPlane)) return 1;
    }
    return 0;
}

int GeoTestQuads(const float* quadA, const float* planeA, const float* quadB,
                 const float* planeB) {
    return PolygonsMeet(quadA, planeA, quadB, planeB, 4);
}

// ---- boxes ----------------------------------------------------------------------

int GeoIsPointInBox(const float* box, const float* facePlanes, const float p[3]) {
    // A point is inside when it is on or in front of all six planes, so the corner order must make
    // the normals point into the box. With corners 0..3 at (0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1,
    // 0) and 4..7 below them at z = -1, face 0 has normal (0, 0, -1). The point (0.5, 0.5, -0.5)
    // gives -0.5 there and passes; z = 0.5 gives 0.5 and fails.
    for (int f = 0; f < 6; ++f) {
        float w[3];
        Sub3(w, box + 3 * BoxFaceTable[f][0], p);
        if (MthDot3(w, facePlanes + 4 * f) > 0.0f) return 0;
    }
    return 1;
}

int GeoTestBoxSegment(const float* box, const float s0[3], const float s1[3]) {
    BoxFaces f;
    GetBoxFaces(box, &f);
    for (int i = 0; i < 6; ++i) {
        if (GeoIntersectSegmentQuad(f.quad[i], f.plane[i], s0, s1, nullptr)) return 1;
    }
    // With no face crossed the segment is wholly inside or wholly outside, so one end decides.
    return GeoIsPointInBox(box, &f.plane[0][0], s0);
}

int GeoTestBoxTriangle(const float* box, const float* tri, const float* plane) {
    BoxFaces f;
    GetBoxFaces(box, &f);
    for (int i = 0; i < 6; ++i) {
        if (GeoTestTriangleQuad(tri, plane, f.quad[i], f.plane[i])) return 1;
    }
    return GeoIsPointInBox(box, &f.plane[0][0], tri);
}

int GeoTestBoxes(const float* boxA, const float* boxB) {
    BoxFaces fa, fb;
    GetBoxFaces(boxA, &fa);
    GetBoxFaces(boxB, &fb);
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            if (GeoTestQuads(fa.quad[i], fa.plane[i], fb.quad[j], fb.plane[j])) return 1;
        }
    }
    // Neither surface cuts the other, but one box may hold the other. Either can be the larger, so
    // a corner of each is tried in the other.
    if (GeoIsPointInBox(boxA, &fa.plane[0][0], boxB)) return 1;
    return GeoIsPointInBox(boxB, &fb.plane[0][0], boxA);
}

// ---- spheres and capsules -------------------------------------------------------

int GeoIsPointInSphere(const float* sphere, const float p[3]) {
    return GeoGetDistance(sphere, p) <= sphere[3] ? 1 : 0;
}

// Finds the distances from s0 at which the line enters and leaves the sphere; disc is the squared
// half chord. Only the surface counts: for radius 5 around the origin and a segment from (-1, 0,
// 0) to (1, 0, 0) the parameters are 3 and -2, so the result is 0.
int GeoTestSphereSegment(const float* sphere, const float s0[3], const float s1[3]) {
    float dir[3], w[3];
    Sub3(dir, s1, s0);
    MthNormalize3(dir);
    Sub3(w, sphere, s0);
    const float proj = MthDot3(dir, w);
    const float r = sphere[3];
    const float disc = r * r - (MthDot3(w, w) - proj * proj);
    // The line passes the centre farther away than r. Leaving here also keeps the square root off
    // a negative number.
    if (disc < 0.0f) return 0;
    const float root = std::sqrt(disc);
    const float len = GeoGetDistance(s0, s1);
    const float t1 = (proj + root) / len;
    const float t2 = (proj - root) / len;
    return (InUnit(t1) || InUnit(t2)) ? 1 : 0;
}

int GeoTestSphereTriangle(const float* sphere, const float* tri, const float* plane) {
    return SpherePolygon(sphere, tri, 3, plane);
}

int GeoTestSphereQuad(const float* sphere, const float* quad, const float* plane) {
    return SpherePolygon(sphere, quad, 4, plane);
}

int GeoTestSphereBox(const float* sphere, const float* box) {
    BoxFaces f;
    GetBoxFaces(box, &f);
    for (int i = 0; i < 6; ++i) {
        if (GeoTestSphereQuad(sphere, f.quad[i], f.plane[i])) return 1;
    }
    // A sphere that touches no face may still sit inside the box, which its centre shows.
    return GeoIsPointInBox(box, &f.plane[0][0], sphere);
}

int GeoTestSpheres(const float* a, const float* b) {
    return GeoGetDistance(a, b) <= a[3] + b[3] ? 1 : 0;
}

int GeoIsPointInCapsule(const float* capsule, const float p[3]) {
    float s[4];
    for (int end = 0; end < 2; ++end) {
        EndSphere(s, capsule, end);
        if (GeoIsPointInSphere(s, p)) return 1;
    }
    // Between the ends the solid is a cylinder around the axis. Beyond them the helper returns -1,
    // and the cap spheres above have already answered.
    return WithinRadius(GeoGetPointSegmentDistance(capsule, capsule + 3, p), capsule[6]) ? 1 : 0;
}

int GeoTestCapsuleSegment(const float* capsule, const float s0[3], const float s1[3]) {
    float s[4];
    for (int end = 0; end < 2; ++end) {
        EndSphere(s, capsule, end);
        if (GeoTestSphereSegment(s, s0, s1)) return 1;
    }
    const float r = capsule[6];
    const float d = GeoGetSegmentDistance(capsule, capsule + 3, s0, s1);
    // A distance other than -1 joins closest points on both segments, so nothing on them is nearer
    // and the answer is final.
    if (d > r) return 0;
    if (d >= 0.0f) return 1;
    // Without such a pair the nearest approach involves an end, so the segment's own ends are
    // measured against the axis.
    if (WithinRadius(GeoGetPointSegmentDistance(capsule, capsule + 3, s0), r)) return 1;
    return WithinRadius(GeoGetPointSegmentDistance(capsule, capsule + 3, s1), r) ? 1 : 0;
}

int GeoTestCapsuleTriangle(const float* capsule, const float* tri, const float* plane) {
    float s[4];
    for (int end = 0; end < 2; ++end) {
        EndSphere(s, capsule, end);
        if (GeoTestSphereTriangle(s, tri, plane)) return 1;
    }
    // Needed apart from the edge distances: a thin capsule through the middle of a large triangle
    // can stay farther than its radius from every edge.
    if (GeoIntersectSegmentTriangle(tri, plane, capsule, capsule + 3, nullptr)) return 1;
    const float r = capsule[6];
    for (int i = 0; i < 3; ++i) {
        const float* v0 = tri + 3 * i;
        const float* v1 = tri + 3 * ((i + 1) % 3);
        if (WithinRadius(GeoGetSegmentDistance(capsule, capsule + 3, v0, v1), r)) return 1;
        if (WithinRadius(GeoGetPointSegmentDistance(capsule, capsule + 3, v0), r)) return 1;
    }
    return 0;
}

int GeoTestCapsuleBox(const float* capsule, const float* box) {
    // Four edges around corners 0..3, four joining i to 4 + i, and four around corners 4..7, which
    // relies on the CornerBox order.
    static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                          {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};
    float s[4];
    for (int end = 0; end < 2; ++end) {
        EndSphere(s, capsule, end);
        if (GeoTestSphereBox(s, box)) return 1;
    }
    if (GeoTestBoxSegment(box, capsule, capsule + 3)) return 1;
    // Catches the capsule's side brushing a box edge while both caps stay clear and the axis
    // misses the box.
    for (const auto& e : kEdges) {
        const float d = GeoGetSegmentDistance(capsule, capsule + 3, box + 3 * e[0], box + 3 * e[1]);
        if (WithinRadius(d, capsule[6])) return 1;
    }
    return 0;
}

int GeoTestCapsuleSphere(const float* capsule, const float* sphere) {
    float s[4];
    for (int end = 0; end < 2; ++end) {
        EndSphere(s, capsule, end);
        if (GeoTestSpheres(s, sphere)) return 1;
    }
    // Adding the sphere's radius to the capsule's reduces the sphere to its centre, so one point
    // distance decides.
    const float d = GeoGetPointSegmentDistance(capsule, capsule + 3, sphere);
    return WithinRadius(d, capsule[6] + sphere[3]) ? 1 : 0;
}

int GeoTestCapsules(const float* a, const float* b) {
    float sa[4], sb[4];
    for (int ea = 0; ea < 2; ++ea) {
        EndSphere(sa, a, ea);
        for (int eb = 0; eb < 2; ++eb) {
            EndSphere(sb, b, eb);
            if (GeoTestSpheres(sa, sb)) return 1;
        }
    }
    const float reach = a[6] + b[6];
    const float feet[4] = {
        GeoGetPointSegmentDistance(a, a + 3, b),
        GeoGetPointSegmentDistance(a, a + 3, b + 3),
        GeoGetPointSegmentDistance(b, b + 3, a),
        GeoGetPointSegmentDistance(b, b + 3, a + 3),
    };
    for (float d : feet) {
        // -1 is excluded by hand because it is below any non-negative reach.
        if (d != -1.0f && d <= reach) return 1;
    }
    // Catches axes that pass each other mid-length, where no end comes near the other capsule.
    const float d = GeoGetSegmentDistance(a, a + 3, b, b + 3);
    return (d != -1.0f && d <= reach) ? 1 : 0;
}

// ---- 2-D ------------------------------------------------------------------------

float GeoGetPointSegmentDistance2d(const float a0[2], const float a1[2], const float p[2]) {
    return PointSegmentDistance(a0, a1, p, 2);
}

// Solves a0 + s * (a1 - a0) = b0 + t * (b1 - b0) by cross products. For a from (0, 0) to (4, 0)
// and b from (1, -1) to (1, 1), den is 8, s is 0.25 and t is 0.5. Parallel input returns 0 with s
// and t unwritten.
int GeoGetLineParams2d(const float a0[2], const float a1[2], const float b0[2],
                       const float b1[2], float* s, float* t) {
    const float r[2] = {a1[0] - a0[0], a1[1] - a0[1]};
    const float q[2] = {b1[0] - b0[0], b1[1] - b0[1]};
    const float w[2] = {b0[0] - a0[0], b0[1] - a0[1]};
    const float den = Cross2(r, q);
    if (den == 0.0f) return 0;
    *s = Cross2(w, q) / den;
    *t = Cross2(w, r) / den;
    return 1;
}

int GeoIntersectSegments2d(const float a0[2], const float a1[2], const float b0[2],
                           const float b1[2], float* out) {
    float s, t;
    if (!GeoGetLineParams2d(a0, a1, b0, b1, &s, &t)) return 0;
    if (!InUnit(s) || !InUnit(t)) return 0;
    if (out) {
        out[0] = a0[0] + s * (a1[0] - a0[0]);
        out[1] = a0[1] + s * (a1[1] - a0[1]);
    }
    return 1;
}

bool GeoIntersectLines2d(const float* lineA, const float* lineB, float* out) {
    float da[2] = {-lineA[1], lineA[0]};
    float db[2] = {-lineB[1], lineB[0]};
    MthNormalize2(da);
    MthNormalize2(db);
    const float c = MthDot2(da, db);
    // The dot product of unit directions is near 1 or -1 for lines running the same or opposite
    // ways. Nearly parallel lines are refused too, since their crossing would be far off and
    // imprecise.
    if ((c >= 0.999f && c <= 1.001f) || (c >= -1.001f && c <= -0.999f)) return false;
    const float a1 = lineA[0], b1 = lineA[1], c1 = lineA[2];
    const float a2 = lineB[0], b2 = lineB[1], c2 = lineB[2];
    const float den = b1 * a2 - b2 * a1;
    if (den == 0.0f) return false;
    if (out) {
        out[0] = (c1 * b2 - c2 * b1) / den;
        out[1] = (a1 * c2 - a2 * c1) / den;
    }
    return true;
}

int GeoIsPointInTriangle2d(const float* tri, const float p[2]) {
    for (int i = 0; i < 3; ++i) {
        const float* v0 = tri + 2 * i;
        const float* v1 = tri + 2 * ((i + 1) % 3);
        // Not negative when p is on or to the right of the edge, with u to the right and v up, so
        // the triangle must run clockwise, as (0, 0), (0, 1), (1, 0) does.
        const float side = (v1[1] - v0[1]) * (p[0] - v0[0]) - (v1[0] - v0[0]) * (p[1] - v0[1]);
        if (!(side >= 0.0f)) return 0;
    }
    return 1;
}

int GeoIsPointInCircle(const float* circle, const float p[2]) {
    const float du = p[0] - circle[0], dv = p[1] - circle[1];
    return std::sqrt(du * du + dv * dv) <= circle[2] ? 1 : 0;
}

int GeoTestCircleSegment(const float* circle, const float s0[2], const float s1[2]) {
    const float d = GeoGetPointSegmentDistance2d(s0, s1, circle);
    if (d > 0.0f && d < circle[2]) return 1;
    // The helper reports -1 when the centre's foot is beyond an end, so the ends are tested on
    // their own.
    return (GeoIsPointInCircle(circle, s0) || GeoIsPointInCircle(circle, s1)) ? 1 : 0;
}

int GeoTestCircleTriangle(const float* circle, const float* tri) {
    for (int i = 0; i < 3; ++i) {
        if (GeoTestCircleSegment(circle, tri + 2 * i, tri + 2 * ((i + 1) % 3))) return 1;
    }
    // A circle inside the triangle may touch no edge; its centre then decides, which needs the
    // clockwise order.
    return GeoIsPointInTriangle2d(tri, circle);
}
