#include "k3/race/geom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Triangle in the plane y = 0, counter-clockwise seen from above: normal +y.
constexpr float kTri[9] = {0, 0, 0, 0, 0, 4, 4, 0, 0};
constexpr float kUp[4] = {0, 1, 0, 0};
// Square 0..2 in x and z at y = 0, same orientation.
constexpr float kQuad[12] = {0, 0, 0, 0, 0, 2, 2, 0, 2, 2, 0, 0};

// Axis-aligned box from (x, y, z) with the given edge, in the orientation the
// kit expects (face normals into the box).
struct Box {
    float c[24];
};
Box MakeBox(float x, float y, float z, float s) {
    const float base[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                              {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    Box b;
    for (int i = 0; i < 8; ++i) {
        b.c[3 * i] = x + s * base[i][0];
        b.c[3 * i + 1] = y + s * base[i][1];
        b.c[3 * i + 2] = z + s * base[i][2];
    }
    return b;
}

TEST(GeoPlane, PolygonPlaneFromWinding) {
    struct Case {
        float pts[9];
        float plane[4];
    } cases[] = {
        {{0, 0, 0, 0, 0, 4, 4, 0, 0}, {0, 1, 0, 0}},
        {{0, 2, 0, 0, 2, 4, 4, 2, 0}, {0, 1, 0, -2}},
        {{0, 0, 0, 4, 0, 0, 0, 0, 4}, {0, -1, 0, 0}},
        {{3, 0, 0, 3, 1, 0, 3, 0, 1}, {1, 0, 0, -3}},
    };
    for (const auto& c : cases) {
        float p[4];
        GeoGetPolygonPlane(c.pts, p);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(p[i], c.plane[i]) << i;
    }
    // Collinear points: the division by a zero length leaves no usable normal.
    const float line[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    float p[4];
    GeoGetPolygonPlane(line, p);
    EXPECT_TRUE(std::isnan(p[0]) && std::isnan(p[1]) && std::isnan(p[2]));
}

TEST(GeoPlane, SegmentAgainstPlane) {
    struct Case {
        float p0[3], p1[3];
        int hit, bounded;
        float t;
    } cases[] = {
        {{1, 1, 1}, {1, -1, 1}, 1, 1, 0.5f},
        {{1, 0, 1}, {1, -2, 1}, 1, 1, 0.0f},   // starts on the plane
        {{1, 2, 1}, {1, 0, 1}, 1, 1, 1.0f},    // ends on the plane
        {{1, 2, 1}, {1, 1, 1}, 1, 0, 2.0f},    // short of it: a line crossing only
        {{1, -1, 1}, {1, -2, 1}, 1, 0, -1.0f}, // behind the start
        {{0, 1, 0}, {5, 1, 0}, 0, 0, 0},       // parallel
        {{0, 0, 0}, {5, 0, 3}, 0, 0, 0},       // lying in the plane
    };
    for (const auto& c : cases) {
        float t = 99;
        EXPECT_EQ(GeoGetSegmentPlaneParam(kUp, c.p0, c.p1, &t), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(t, c.t);
        }
        float q[3] = {99, 99, 99};
        EXPECT_EQ(GeoIntersectSegmentPlane(kUp, c.p0, c.p1, q), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(q[1], 0.0f);
        }
        float b[3] = {99, 99, 99};
        EXPECT_EQ(GeoIntersectSegmentPlaneBounded(kUp, c.p0, c.p1, b), c.bounded);
        if (!c.bounded) {
            EXPECT_EQ(b[0], 99.0f);
        }
    }
    EXPECT_EQ(GeoIntersectSegmentPlane(kUp, cases[0].p0, cases[0].p1, nullptr), 1);
}

TEST(GeoPlane, PointInTriangleAndQuad) {
    struct Case {
        float p[3];
        int inTri, inQuad;
    } cases[] = {
        {{1, 0, 1}, 1, 1},
        {{0, 0, 2}, 1, 1},        // on an edge of both
        {{2, 0, 2}, 1, 1},        // on the triangle's long edge and a quad corner
        {{4, 0, 0}, 1, 0},        // triangle vertex
        {{3, 0, 3}, 0, 0},
        {{-0.01f, 0, 1}, 0, 0},
        {{1.5f, 0, 1.5f}, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GeoIsPointInTriangle(kTri, kUp, c.p), c.inTri);
        EXPECT_EQ(GeoIsPointInQuad(kQuad, kUp, c.p), c.inQuad);
    }
    // The normal must match the winding.
    const float down[3] = {0, -1, 0};
    const float inside[3] = {1, 0, 1};
    EXPECT_EQ(GeoIsPointInTriangle(kTri, down, inside), 0);
}

TEST(GeoPlane, SegmentAgainstTriangleAndQuad) {
    struct Case {
        float p0[3], p1[3];
        int tri, quad;
    } cases[] = {
        {{1, 1, 1}, {1, -1, 1}, 1, 1},
        {{0, 1, 2}, {0, -1, 2}, 1, 1},    // through an edge
        {{2, 1, 2}, {2, -1, 2}, 1, 1},    // through the long edge
        {{3, 1, 3}, {3, -1, 3}, 0, 0},
        {{1, 2, 1}, {1, 1, 1}, 0, 0},     // stops above
        {{1, 0, 1}, {1, -3, 1}, 1, 1},    // starts on the face (t = 0)
        {{0, 0, 1}, {2, 0, 1}, 0, 0},     // in the plane
    };
    for (const auto& c : cases) {
        float q[3] = {99, 99, 99};
        EXPECT_EQ(GeoIntersectSegmentTriangle(kTri, kUp, c.p0, c.p1, q), c.tri);
        if (c.tri) {
            EXPECT_FLOAT_EQ(q[0], c.p0[0]);
            EXPECT_FLOAT_EQ(q[1], 0.0f);
        } else {
            EXPECT_EQ(q[0], 99.0f);  // written only on a hit
        }
        EXPECT_EQ(GeoIntersectSegmentQuad(kQuad, kUp, c.p0, c.p1, nullptr), c.quad);
    }
}

TEST(GeoPlane, PolygonsAgainstEachOther) {
    // Vertical polygons in the plane z = 1 (normal -z for this winding).
    const float cross[9] = {1, -1, 1, 2, -1, 1, 1, 1, 1};
    const float away[9] = {10, -1, 1, 11, -1, 1, 10, 1, 1};
    const float crossQuad[12] = {1, -1, 1, 1.5f, -1, 1, 1.5f, 1, 1, 1, 1, 1};
    float pc[4], pa[4], pq[4];
    GeoGetPolygonPlane(cross, pc);
    GeoGetPolygonPlane(away, pa);
    GeoGetPolygonPlane(crossQuad, pq);
    EXPECT_EQ(GeoTestTriangles(kTri, kUp, cross, pc), 1);
    EXPECT_EQ(GeoTestTriangles(kTri, kUp, away, pa), 0);
    EXPECT_EQ(GeoTestTriangleQuad(cross, pc, kQuad, kUp), 1);
    EXPECT_EQ(GeoTestTriangleQuad(away, pa, kQuad, kUp), 0);
    EXPECT_EQ(GeoTestQuads(kQuad, kUp, crossQuad, pq), 1);
    // A triangle lying flat above the square meets nothing.
    const float above[12] = {0, 1, 0, 0, 1, 2, 2, 1, 2, 2, 1, 0};
    EXPECT_EQ(GeoTestQuads(kQuad, kUp, above, kUp), 0);
}

TEST(GeoDistance, PointToSegment) {
    struct Case {
        float a0[3], a1[3], p[3];
        float d;
    } cases[] = {
        {{0, 0, 0}, {10, 0, 0}, {5, 3, 4}, 5},
        {{0, 0, 0}, {10, 0, 0}, {10, 2, 0}, 2},   // foot at the end counts
        {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}, 0},
        {{0, 0, 0}, {10, 0, 0}, {-1, 0, 0}, -1},  // foot before the start
        {{0, 0, 0}, {10, 0, 0}, {11, 1, 0}, -1},
        {{1, 1, 1}, {1, 1, 1}, {2, 2, 2}, -1},    // zero length: 0/0
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(GeoGetPointSegmentDistance(c.a0, c.a1, c.p), c.d);
        const float a0[2] = {c.a0[0], c.a0[1]}, a1[2] = {c.a1[0], c.a1[1]};
        const float p2[2] = {c.p[0], c.p[1]};
        const float d2 = GeoGetPointSegmentDistance2d(a0, a1, p2);
        if (c.d < 0) {
            EXPECT_EQ(d2, -1.0f);
        } else {
            EXPECT_FLOAT_EQ(d2, std::fabs(c.p[1]));
        }
    }
    const float a[3] = {0, 0, 0}, b[3] = {3, 4, 0};
    EXPECT_FLOAT_EQ(GeoGetDistance(a, b), 5.0f);
}

TEST(GeoDistance, SegmentToSegment) {
    struct Case {
        float a0[3], a1[3], b0[3], b1[3];
        float d;
    } cases[] = {
        {{0, 0, 0}, {10, 0, 0}, {5, -5, 3}, {5, 5, 3}, 3},     // skew, feet inside
        {{0, 0, 0}, {10, 0, 0}, {15, -5, 3}, {15, 5, 3}, -1},  // foot beyond A's end
        {{0, 0, 0}, {10, 0, 0}, {5, 2, 0}, {15, 2, 0}, 2},     // parallel, b0 over A
        {{0, 0, 0}, {10, 0, 0}, {-5, 2, 0}, {5, 2, 0}, 2},     // parallel, a0 under B
        {{0, 0, 0}, {10, 0, 0}, {20, 2, 0}, {30, 2, 0}, -1},   // parallel, apart
        {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 5, 0}, 0},    // touching at the ends
        {{1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {5, 0, 0}, -1},      // zero length
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(GeoGetSegmentDistance(c.a0, c.a1, c.b0, c.b1), c.d);
}

TEST(GeoSphere, SphereTests) {
    const float s[4] = {0, 0, 0, 1};
    struct Seg {
        float s0[3], s1[3];
        int hit;
    } segs[] = {
        {{-2, 0, 0}, {2, 0, 0}, 1},
        {{-2, 1, 0}, {2, 1, 0}, 1},          // tangent
        {{-2, 2, 0}, {2, 2, 0}, 0},
        {{-2, 0, 0}, {0, 0, 0}, 1},          // ends inside
        {{-0.5f, 0, 0}, {0.5f, 0, 0}, 0},    // wholly inside: no crossing
        {{0.5f, 0, 0}, {0.5f, 0, 0}, 0},     // zero length
        {{2, 0, 0}, {5, 0, 0}, 0},           // the line crosses behind the start
    };
    for (const auto& c : segs) EXPECT_EQ(GeoTestSphereSegment(s, c.s0, c.s1), c.hit);

    const float on[3] = {1, 0, 0}, off[3] = {1.01f, 0, 0};
    EXPECT_EQ(GeoIsPointInSphere(s, on), 1);
    EXPECT_EQ(GeoIsPointInSphere(s, off), 0);
    const float touching[4] = {2, 0, 0, 1}, apart[4] = {2.01f, 0, 0, 1};
    EXPECT_EQ(GeoTestSpheres(s, touching), 1);
    EXPECT_EQ(GeoTestSpheres(s, apart), 0);
}

TEST(GeoSphere, SphereAgainstTriangleAndQuad) {
    struct Case {
        float sphere[4];
        int tri, quad;
    } cases[] = {
        {{1, 0.5f, 1, 1}, 1, 1},      // over the face
        {{1, 2, 1, 1}, 0, 0},         // plane out of reach
        {{-0.5f, 0, 2, 1}, 1, 1},     // beside an edge
        {{5, 0.5f, 5, 1}, 0, 0},
        {{1, -0.5f, 1, 1}, 1, 1},     // under the face
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GeoTestSphereTriangle(c.sphere, kTri, kUp), c.tri);
        EXPECT_EQ(GeoTestSphereQuad(c.sphere, kQuad, kUp), c.quad);
    }
    // A small triangle off to one side, wholly inside the sphere: only the
    // vertex test finds it.
    const float small[9] = {0, 0, 0, 0, 0, 0.1f, 0.1f, 0, 0};
    const float big[4] = {0.3f, 0.1f, 0.3f, 1};
    EXPECT_EQ(GeoTestSphereTriangle(big, small, kUp), 1);
}

TEST(GeoCapsule, CapsuleTests) {
    const float axisX[7] = {0, 0, 0, 10, 0, 0, 1};
    struct Pt {
        float p[3];
        int in;
    } pts[] = {{{5, 0.5f, 0}, 1}, {{5, 2, 0}, 0}, {{-0.5f, 0, 0}, 1}, {{11.5f, 0, 0}, 0}};
    for (const auto& c : pts) EXPECT_EQ(GeoIsPointInCapsule(axisX, c.p), c.in);

    struct Seg {
        float s0[3], s1[3];
        int hit;
    } segs[] = {
        {{5, -3, 0.5f}, {5, 3, 0.5f}, 1},
        {{5, -3, 2}, {5, 3, 2}, 0},
        {{2, 0.5f, 0}, {4, 0.5f, 0}, 1},    // parallel, inside the body
        {{-3, 0, 0}, {-1.5f, 0, 0}, 0},
        {{-3, 0, 0}, {-0.5f, 0, 0}, 1},     // into the start sphere
    };
    for (const auto& c : segs) EXPECT_EQ(GeoTestCapsuleSegment(axisX, c.s0, c.s1), c.hit);

    struct Sph {
        float s[4];
        int hit;
    } sphs[] = {{{5, 1.5f, 0, 1}, 1}, {{5, 3, 0, 1}, 0}, {{-1.5f, 0, 0, 1}, 1}};
    for (const auto& c : sphs) EXPECT_EQ(GeoTestCapsuleSphere(axisX, c.s), c.hit);

    struct Pair {
        float b[7];
        int hit;
    } pairs[] = {
        {{12, 0, 0, 16, 0, 0, 1}, 1},              // end to end
        {{12.1f, 0, 0, 16, 0, 0, 1}, 0},
        {{5, -5, 1.6f, 5, 5, 1.6f, 0.5f}, 0},      // crossing above, out of reach
        {{5, -5, 1.2f, 5, 5, 1.2f, 0.5f}, 1},      // crossing axes: the last step
        {{2, 1.5f, 0, 8, 1.5f, 0, 1}, 1},          // side by side
    };
    for (const auto& c : pairs) EXPECT_EQ(GeoTestCapsules(axisX, c.b), c.hit);

    struct Tri {
        float cap[7];
        int hit;
    } tris[] = {
        {{1, -2, 1, 1, 2, 1, 0.1f}, 1},          // axis through the face
        {{-0.5f, 0.3f, 0, -0.5f, 0.3f, 4, 0.6f}, 1},
        {{-2, 0.3f, -5, -2, 0.3f, 9, 1}, 0},
        {{1, 1.5f, 1, 3, 1.5f, 1, 1}, 0},        // above the face, out of reach
        {{-3, 0.5f, 2, 3, 0.5f, 2, 0.6f}, 1},    // lying across the face
    };
    for (const auto& c : tris) EXPECT_EQ(GeoTestCapsuleTriangle(c.cap, kTri, kUp), c.hit);
}

TEST(GeoBox, BoxTests) {
    const Box b = MakeBox(0, 0, 0, 2);
    float planes[24];
    for (int f = 0; f < 6; ++f) {
        float quad[12];
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 3; ++i) quad[3 * k + i] = b.c[3 * BoxFaceTable[f][k] + i];
        GeoGetPolygonPlane(quad, planes + 4 * f);
    }
    struct Pt {
        float p[3];
        int in;
    } pts[] = {
        {{1, 1, 1}, 1}, {{0, 0, 0}, 1}, {{2, 1, 1}, 1}, {{2.1f, 1, 1}, 0}, {{1, -0.1f, 1}, 0},
    };
    for (const auto& c : pts) EXPECT_EQ(GeoIsPointInBox(b.c, planes, c.p), c.in);

    struct Seg {
        float s0[3], s1[3];
        int hit;
    } segs[] = {
        {{1, 1, 1}, {1.5f, 1, 1}, 1},   // inside
        {{-1, 1, 1}, {3, 1, 1}, 1},     // through
        {{-1, 5, 1}, {3, 5, 1}, 0},
        {{-1, 1, 1}, {-0.5f, 1, 1}, 0},
    };
    for (const auto& c : segs) EXPECT_EQ(GeoTestBoxSegment(b.c, c.s0, c.s1), c.hit);

    const float wide[9] = {-5, 1, -5, -5, 1, 10, 10, 1, -5};  // cuts through the box
    const float inner[9] = {0.5f, 1, 0.5f, 0.5f, 1, 1, 1, 1, 0.5f};
    const float far[9] = {5, 1, 5, 5, 1, 6, 6, 1, 5};
    float pw[4], pi[4], pf[4];
    GeoGetPolygonPlane(wide, pw);
    GeoGetPolygonPlane(inner, pi);
    GeoGetPolygonPlane(far, pf);
    EXPECT_EQ(GeoTestBoxTriangle(b.c, wide, pw), 1);
    EXPECT_EQ(GeoTestBoxTriangle(b.c, inner, pi), 1);
    EXPECT_EQ(GeoTestBoxTriangle(b.c, far, pf), 0);

    EXPECT_EQ(GeoTestBoxes(b.c, MakeBox(1, 1, 1, 2).c), 1);
    EXPECT_EQ(GeoTestBoxes(b.c, MakeBox(5, 0, 0, 2).c), 0);
    EXPECT_EQ(GeoTestBoxes(b.c, MakeBox(0.5f, 0.5f, 0.5f, 0.5f).c), 1);  // contained
    EXPECT_EQ(GeoTestBoxes(MakeBox(0.5f, 0.5f, 0.5f, 0.5f).c, b.c), 1);  // containing

    const float sIn[4] = {1, 1, 1, 0.2f}, sFace[4] = {3, 1, 1, 1.5f}, sFar[4] = {5, 5, 5, 1};
    EXPECT_EQ(GeoTestSphereBox(sIn, b.c), 1);
    EXPECT_EQ(GeoTestSphereBox(sFace, b.c), 1);
    EXPECT_EQ(GeoTestSphereBox(sFar, b.c), 0);

    const float cThrough[7] = {-3, 1, 1, 5, 1, 1, 0.2f};
    const float cEdge[7] = {-0.5f, 2.5f, -1, -0.5f, 2.5f, 3, 0.8f};  // near the edge (0,2,z)
    const float cFar[7] = {-3, 5, 1, 5, 5, 1, 0.2f};
    EXPECT_EQ(GeoTestCapsuleBox(cThrough, b.c), 1);
    EXPECT_EQ(GeoTestCapsuleBox(cEdge, b.c), 1);
    EXPECT_EQ(GeoTestCapsuleBox(cFar, b.c), 0);
}

TEST(Geo2d, SegmentsAndLines) {
    struct Case {
        float a0[2], a1[2], b0[2], b1[2];
        int hit;
        float p[2];
    } cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, {1, 1}},
        {{0, 0}, {1, 0}, {1, 0}, {1, 1}, 1, {1, 0}},  // touching at the end parameters
        {{0, 0}, {1, 0}, {2, -1}, {2, 1}, 0, {0, 0}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, {0, 0}},  // parallel
    };
    for (const auto& c : cases) {
        float p[2] = {99, 99};
        EXPECT_EQ(GeoIntersectSegments2d(c.a0, c.a1, c.b0, c.b1, p), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(p[0], c.p[0]);
            EXPECT_FLOAT_EQ(p[1], c.p[1]);
        }
    }
    float s = 7, t = 7;
    EXPECT_EQ(GeoGetLineParams2d(cases[3].a0, cases[3].a1, cases[3].b0, cases[3].b1, &s, &t), 0);
    EXPECT_EQ(GeoGetLineParams2d(cases[2].a0, cases[2].a1, cases[2].b0, cases[2].b1, &s, &t), 1);
    EXPECT_FLOAT_EQ(s, 2.0f);  // unbounded
    EXPECT_FLOAT_EQ(t, 0.5f);

    const float flat[3] = {0, 1, 0}, upright[3] = {1, 0, -2};
    float q[2];
    ASSERT_TRUE(GeoIntersectLines2d(flat, upright, q));
    EXPECT_FLOAT_EQ(q[0], 2.0f);
    EXPECT_FLOAT_EQ(q[1], 0.0f);
    struct Angle {
        double degrees;
        bool crosses;
    } angles[] = {{2.0, false}, {3.0, true}, {178.0, false}, {90.0, true}};
    for (const auto& a : angles) {
        const double r = a.degrees * 3.14159265358979 / 180.0;
        const float line[3] = {float(-std::sin(r)), float(std::cos(r)), 0};
        EXPECT_EQ(GeoIntersectLines2d(flat, line, q), a.crosses) << a.degrees;
    }
}

TEST(Geo2d, TrianglesAndCircles) {
    const float tri[6] = {0, 0, 0, 4, 4, 0};
    struct Pt {
        float p[2];
        int in;
    } pts[] = {{{1, 1}, 1}, {{2, 2}, 1}, {{0, 0}, 1}, {{3, 3}, 0}, {{-0.1f, 1}, 0}};
    for (const auto& c : pts) EXPECT_EQ(GeoIsPointInTriangle2d(tri, c.p), c.in);

    const float circle[3] = {0, 0, 1};
    const float edge[2] = {1, 0}, out[2] = {1.01f, 0};
    EXPECT_EQ(GeoIsPointInCircle(circle, edge), 1);
    EXPECT_EQ(GeoIsPointInCircle(circle, out), 0);
    struct Seg {
        float s0[2], s1[2];
        int hit;
    } segs[] = {
        {{-2, 0.5f}, {2, 0.5f}, 1},
        {{-2, 0}, {2, 0}, 0},       // centre on the segment, ends outside
        {{-0.5f, 0}, {2, 0}, 1},    // centre on it, one end inside
        {{-2, 1}, {2, 1}, 0},       // tangent: not strictly inside
        {{2, 0}, {3, 0}, 0},        // no foot
    };
    for (const auto& c : segs) EXPECT_EQ(GeoTestCircleSegment(circle, c.s0, c.s1), c.hit);

    const float cInside[3] = {1, 1, 0.1f}, cEdge[3] = {-0.5f, 2, 1}, cFar[3] = {9, 9, 1};
    EXPECT_EQ(GeoTestCircleTriangle(cInside, tri), 1);
    EXPECT_EQ(GeoTestCircleTriangle(cEdge, tri), 1);
    EXPECT_EQ(GeoTestCircleTriangle(cFar, tri), 0);
}

}  // namespace
