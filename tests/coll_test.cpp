/*
 * Checks the collision queries against small meshes with known answers. The fixture tests build a
 * triangle list, write it under a course's file name in a temporary folder, load that course with
 * CollLoad and then query it; the missing-mesh test skips the writing. Five tests share one scene
 * whose pieces lie apart along x, so a query point picks the situation it meets. The order of
 * triangles in that scene matters, because some queries take the first match in the file. The
 * shape tests at the end are plain geometry and need no mesh.
 */
#include "k3/race/coll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/lib/clwriter.h"
#include "tools/lib/datadir.h"

namespace {

using Tris = std::vector<ToolClTriangle>;

// The course's data folders in a temporary working directory.
class CollTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ToolMakeDataDirs(dir_.path())); }
    // The loaded meshes belong to the collision module, not to the fixture, so they would
    // otherwise stay loaded for the next test.
    void TearDown() override { CollFree(); }
    // The path is relative and lands in the temporary folder because of cwd_. The scene's lowest x
    // is 0, and the 60 puts the grid's edge at x -60, the point GroundProbe uses. A failed
    // assertion leaves this helper only; the calling test runs on.
    void Write(const std::string& name, const Tris& tris) {
        ASSERT_TRUE(ToolWriteClFile("Data/DAT/" + name, tris, 25, 60));
    }

    // Must stay declared before cwd_, which is built from its path. Members are destroyed in
    // reverse order, so cwd_ goes first.
    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};

// One file serves walls and ground (course 0).
Tris CourseScene() {
    Tris t;
    ToolClAddFloor(&t, 0, 0, 100, 100, 0, 0, kClRoad);            // flat road square
    // Rises 50 over 100 units, so the height at x is (x - 100) / 2: 25 at x 150 and 37.5 at x 175.
    ToolClAddFloor(&t, 100, 0, 200, 100, 0, 50, kClGround);        // ramp up along x
    ToolClAddFloor(&t, 300, 0, 400, 100, 0, 0, kClRoad);           // overpass: lower road first,
    ToolClAddFloor(&t, 300, 0, 400, 100, 50, 50, kClRoad);         // then the upper one
    // Markers float above the flat road: this one at height 10 and the event marker at 5. A probe
    // there can meet both the marker and the road below it.
    ToolClAddFloor(&t, 20, 20, 40, 40, 10, 10, ToolClArea(3));
    ToolClAddFloor(&t, 60, 60, 80, 80, 5, 5, ToolClEvent(2 | 4 | 16 | 32));
    // Carries both surface flags at once, which the probe reports as kind 0.
    ToolClAddFloor(&t, 500, 0, 600, 100, 0, 0, kClRoad | kClGround);
    // Reaches 50 units past the box on every side and also runs beneath it, so a vertical segment
    // inside the box crosses road but no wall.
    ToolClAddFloor(&t, 650, -50, 770, 70, 0, 0, kClRoad);          // floor around the box
    // A box of walls facing outward: x 700..720, z 0..20.
    ToolClAddWall(&t, 700, 0, 700, 20, 0, 30, kClWall);   // faces -x
    // The four walls run on from one another round the box, each starting where the last one
    // ended. That common direction gives them their outward faces.
    ToolClAddWall(&t, 700, 20, 720, 20, 0, 30, kClWall);  // faces +z
    ToolClAddWall(&t, 720, 20, 720, 0, 0, 30, kClWall);   // faces +x
    ToolClAddWall(&t, 720, 0, 700, 0, 0, 30, kClWall);    // faces -z
    return t;
}

// Unit normal of the ramp: a slope of 0.5 along x gives (-0.5, 1, 0) divided by sqrt(1.25).
constexpr float kRampN[3] = {-0.4472136f, 0.8944272f, 0};

TEST_F(CollTest, GroundProbe) {
    Write("K2_C1.dat", CourseScene());
    CollLoad(0);
    // Kind 1 is road, 2 is other ground and 0 is neither. Passing a GroundInfo changes the answer:
    // the ramp at x 150 gives height 25 and kind 2 with it, but kind 0 without it. A miss reports
    // the point's own y and an upright normal, as the point 1500 below the road shows.
    struct Case {
        const char* what;
        float p[3];
        int mode;
        bool info;
        float height;
        float n[3];
        int kind;
    } cases[] = {
        {"flat", {50, 0, 10}, 0, false, 0, {0, 1, 0}, 1},
        {"flat, from below", {50, -20, 10}, 0, false, 0, {0, 1, 0}, 1},
        {"flat, too far below", {50, -1500, 10}, 0, true, -1500, {0, 1, 0}, 0},
        {"flat, mode 1", {50, 3, 10}, 1, false, 0, {0, 1, 0}, 1},
        {"ramp", {150, 0, 50}, 0, true, 25, {kRampN[0], kRampN[1], 0}, 2},
        {"ramp, mode 1", {175, 10, 50}, 1, true, 37.5f, {kRampN[0], kRampN[1], 0}, 2},
        {"ramp: not road", {150, 0, 50}, 0, false, 0, {0, 1, 0}, 0},
        {"overpass, mode 0: data order", {360, 60, 30}, 0, false, 0, {0, 1, 0}, 1},
        {"overpass, mode 0 with info", {360, 60, 30}, 0, true, 0, {0, 1, 0}, 1},
        {"overpass, mode 1: highest", {360, 60, 30}, 1, false, 50, {0, 1, 0}, 1},
        {"overpass, mode 1 with info", {360, 0, 30}, 1, true, 50, {0, 1, 0}, 1},
        {"flags 3: neither kind", {550, 0, 30}, 0, true, 0, {0, 1, 0}, 0},
        {"marker above the road, mode 1", {30, 0, 30}, 1, false, 10, {0, 1, 0}, 0},
        {"outside the grid", {-100, 5, 50}, 0, true, 5, {0, 1, 0}, 0},
        {"on the grid's edge", {-60, 5, 50}, 1, true, 5, {0, 1, 0}, 0},
    };
    for (const auto& c : cases) {
        // Start values that no case expects, so an output the probe fails to write is noticed, on
        // a miss as well.
        float h = -999, n[3] = {9, 9, 9};
        GroundInfo gi;
        const int kind = CollProbeGround(uint8_t(c.mode), c.p, &h, c.info ? &gi : nullptr, n);
        EXPECT_EQ(kind, c.kind) << c.what;
        EXPECT_NEAR(h, c.height, 1e-3) << c.what;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], c.n[i], 1e-6) << c.what;
    }
    // Null outputs are allowed.
    const float p[3] = {50, 0, 10};
    // The kind must still come back when the caller wants nothing else.
    EXPECT_EQ(CollProbeGround(0, p, nullptr, nullptr, nullptr), 1);
}

TEST_F(CollTest, GroundInfoAreasAndEvents) {
    Write("K2_C1.dat", CourseScene());
    CollLoad(0);
    // Point (30, 30) lies under the area marker and (70, 70) under the event marker. With a
    // GroundInfo the probe still reports the road at height 0 in both modes, while the marker's
    // data goes into the info. The event mask 2 + 4 + 16 + 32 sets the second, third, fifth and
    // sixth flags.
    struct Case {
        float p[3];
        int mode;
        int area;
        int events[6];  // bits 1, 2, 4, 8, 16, 32
        float height;
    } cases[] = {
        {{30, 0, 30}, 0, 3, {0, 0, 0, 0, 0, 0}, 0},
        {{30, 0, 30}, 1, 3, {0, 0, 0, 0, 0, 0}, 0},
        {{70, 0, 70}, 0, -1, {0, 1, 1, 0, 1, 1}, 0},
        {{70, 0, 70}, 1, -1, {0, 1, 1, 0, 1, 1}, 0},
        {{10, 0, 10}, 0, -1, {0, 0, 0, 0, 0, 0}, 0},
        {{-100, 0, 0}, 0, -1, {0, 0, 0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        GroundInfo gi;
        float h = -1;
        // The one point with a negative x is outside the grid and finds no road; the others stand
        // on the flat road.
        EXPECT_EQ(CollProbeGround(uint8_t(c.mode), c.p, &h, &gi, nullptr), c.p[0] < 0 ? 0 : 1);
        EXPECT_EQ(gi.areaId, c.area);
        const int got[6] = {gi.event1, gi.event2, gi.event4, gi.event8, gi.event16, gi.event32};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.events[i]) << i;
        EXPECT_NEAR(h, c.height, 1e-3);
    }
}

TEST_F(CollTest, RoadHeightLooksDownOnly) {
    Write("K2_C1.dat", CourseScene());
    CollLoad(0);
    // 77 is the value put in before the call, so it means the height was left alone. Over the
    // overpass the result is 0, not the nearer deck at 50.
    struct Case {
        float p[3];
        float height;
    } cases[] = {
        {{50, 5, 10}, 0},
        {{50, -5, 10}, 77},   // the road is above the point: kept
        {{150, 40, 50}, 77},  // the ramp is not road
        {{360, 60, 30}, 0},   // the lower road: first in the file's order
    };
    for (const auto& c : cases) {
        float h = 77;
        CollGetGroundHeight(c.p, &h);
        EXPECT_NEAR(h, c.height, 1e-3);
    }
}

TEST_F(CollTest, WallsSegmentsAndSight) {
    Write("K2_C1.dat", CourseScene());
    CollLoad(0);
    float n[3];
    // The face is at x 700, so the first centre is 5 away: radius 6 reaches it and radius 4 does
    // not. The second centre is 10 from every wall, too far for radius 3.
    const float near[3] = {695, 10, 10}, inside[3] = {710, 10, 10};
    EXPECT_EQ(CollHitWallSphere(near, 6, n), 1);
    EXPECT_FLOAT_EQ(n[0], -1);
    EXPECT_EQ(CollHitWallSphere(near, 4, nullptr), 0);
    EXPECT_EQ(CollHitWallSphere(inside, 3, nullptr), 0);

    const float west[3] = {690, 10, 10}, east[3] = {730, 10, 10};
    // With the third argument 1 a wall counts only when met from its front; with 0 either side
    // counts. Going east the segment enters through the face at 700 and leaves through the back of
    // the one at 720.
    EXPECT_EQ(CollHitWallSegment(west, east, 1, n), 1);
    EXPECT_FLOAT_EQ(n[0], -1);  // the face met from the front
    EXPECT_EQ(CollHitWallSegment(east, west, 1, n), 1);
    EXPECT_FLOAT_EQ(n[0], 1);
    const float in[3] = {705, 10, 10};
    EXPECT_EQ(CollHitWallSegment(in, west, 1, n), 0);  // out through a back face
    EXPECT_EQ(CollHitWallSegment(in, west, 0, n), 1);

    // Runs from y 10 down to -10 inside the box and crosses the floor at 0, so the road query hits
    // and the wall query does not.
    const float up[3] = {710, 10, 10}, down[3] = {710, -10, 10};
    EXPECT_EQ(CollHitWallSegment(up, down, 0, nullptr), 0);
    EXPECT_EQ(CollHitRoadSegment(up, down, 0, nullptr), 1);
    float hit[6];
    ASSERT_TRUE(CollHitSegment(up, down, hit));
    // The hit point comes first, then the normal of the surface.
    const float expect[6] = {710, 0, 10, 0, 1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(hit[i], expect[i]) << i;
    const float seg[6] = {690, 10, 10, 730, 10, 10};
    float at[3];
    EXPECT_EQ(CollHitSegmentCore(seg, kCollWall, 1, nullptr, at), 1);
    // The hit is the entry at 700, not the exit at 720.
    EXPECT_FLOAT_EQ(at[0], 700);

    // The sphere sits at b. In the third case b is 2 units from the face at x 720, so radius 3
    // touches it although the segment runs clear alongside. The last case leaves the box, which
    // the plain query ignores; the Back variant reports it, since the same line taken from b to a
    // enters through a front face.
    struct Sight {
        float a[3], b[3], r;
        int blocked, blockedBack;
    } sights[] = {
        {{690, 10, 10}, {730, 10, 10}, 1, 1, 1},    // through the box
        {{690, 10, -30}, {730, 10, -30}, 1, 0, 0},  // past it
        {{722, 10, 40}, {722, 10, 10}, 3, 1, 1},    // the sphere at b touches a wall
        {{722, 10, 40}, {722, 10, 10}, 0, 0, 0},    // radius 0: the segment alone
        {{710, 10, 10}, {690, 10, 10}, 0.5f, 0, 1}, // out through a back face, or back in
    };
    for (const auto& s : sights) {
        EXPECT_EQ(CollHitWallSight(s.a, s.b, s.r, nullptr), s.blocked);
        EXPECT_EQ(CollHitWallSightBack(s.a, s.b, s.r, nullptr), s.blockedBack);
    }
}

TEST_F(CollTest, CapsuleSweep) {
    Write("K2_C1.dat", CourseScene());
    CollLoad(0);
    // From x 690 a capsule of length 9 and radius 2 reaches 701 and touches the face at 700;
    // length 7 reaches 699 and misses. Whether a face counts depends on dir, not on axis: the two
    // cases starting at 703 share one capsule and differ just in dir. In the corner case dir (-1,
    // 0, 0.5) runs with the -x normal but against the -z one, which is enough for a hit.
    struct Case {
        const char* what;
        float dir[3], start[3], axis[3];
        float radius, length;
        int hit;
        float nx, nz;
    } cases[] = {
        {"into the face", {1, 0, 0}, {690, 10, 10}, {1, 0, 0}, 2, 9, 1, -1, 0},
        {"short of it", {1, 0, 0}, {690, 10, 10}, {1, 0, 0}, 2, 7, 0, 0, 0},
        {"back face from inside", {-1, 0, 0}, {703, 10, 10}, {-1, 0, 0}, 2.5f, 1, 0, 0, 0},
        {"moving away still counts", {1, 0, 0}, {703, 10, 10}, {-1, 0, 0}, 2.5f, 1, 1, -1, 0},
        // At the corner: the first hit faces away, the second faces the motion;
        // the first one's normal is reported.
        {"corner", {-1, 0, 0.5f}, {697, 10, -3}, {0, 0, 1}, 4, 0.5f, 1, -1, 0},
        {"corner, both from behind", {-1, 0, -1}, {697, 10, -3}, {0, 0, 1}, 4, 0.5f, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Zero is what the table expects after a miss, so the same checks serve hits and misses.
        float n[3] = {0, 0, 0};
        EXPECT_EQ(CollSweepCapsule(c.dir, c.start, c.axis, c.radius, c.length, n), c.hit) << c.what;
        EXPECT_FLOAT_EQ(n[0], c.nx) << c.what;
        EXPECT_FLOAT_EQ(n[2], c.nz) << c.what;
    }
}

TEST_F(CollTest, MissingMeshesMeanNoGroundAndNoHit) {
    CollLoad(3);  // nothing written
    const float p[3] = {50, 4, 10}, q[3] = {60, 4, 10};
    float h = 0, n[3] = {5, 5, 5}, hit[6];
    GroundInfo gi;
    EXPECT_EQ(CollProbeGround(1, p, &h, &gi, n), 0);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(n[1], 1);
    EXPECT_EQ(gi.areaId, -1);
    // A value other than the point's y of 4, to tell an untouched height from one copied from the
    // point.
    h = 8;
    CollGetGroundHeight(p, &h);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(CollHitWallSphere(p, 100, n), 0);
    EXPECT_EQ(CollHitWallSegment(p, q, 0, n), 0);
    EXPECT_EQ(CollHitRoadSegment(p, q, 0, n), 0);
    EXPECT_FALSE(CollHitSegment(p, q, hit));
    EXPECT_EQ(CollHitWallSight(p, q, 1, n), 0);
    EXPECT_EQ(CollHitWallSightBack(p, q, 1, n), 0);
    const float axis[3] = {1, 0, 0};
    EXPECT_EQ(CollSweepCapsule(axis, p, axis, 2, 5, n), 0);
}

TEST_F(CollTest, WallAndGroundFilesAndCourseIds) {
    Tris wall, ground;
    // The wall file has its floor at 0 and the ground file at 5, so the height of a hit tells
    // which file answered.
    ToolClAddFloor(&wall, 0, 0, 100, 100, 0, 0, kClRoad);
    ToolClAddWall(&wall, 50, 0, 50, 100, 0, 20, kClWall);
    ToolClAddFloor(&ground, 0, 0, 100, 100, 5, 5, kClRoad);
    Write("K2D_COL1_W.dat", wall);
    Write("K2D_COL1_R.dat", ground);
    CollLoad(10);
    const float p[3] = {20, 0, 70};
    float h = -1;
    EXPECT_EQ(CollProbeGround(0, p, &h, nullptr, nullptr), 1);
    EXPECT_NEAR(h, 5, 1e-3);  // ground from the ground file
    // From a to b the segment crosses 0 but not 5, and from c to a it crosses 5 but not 0. A hit
    // on the first alone proves that the wall file was used.
    const float a[3] = {20, 3, 70}, b[3] = {20, -3, 70}, c[3] = {20, 10, 70};
    EXPECT_EQ(CollHitRoadSegment(a, b, 0, nullptr), 1);  // segments use the wall file
    EXPECT_EQ(CollHitRoadSegment(c, a, 0, nullptr), 0);
    const float w0[3] = {40, 5, 70}, w1[3] = {60, 5, 70};
    EXPECT_EQ(CollHitWallSegment(w0, w1, 0, nullptr), 1);

    // Ids outside 0..26 are clamped: 40 reads course 26's file, -5 course 0's.
    Write("C1_hanteiL.col", ground);
    CollLoad(40);
    EXPECT_EQ(CollProbeGround(0, p, &h, nullptr, nullptr), 1);
    // Also shows that loading replaces the old mesh: course 26's ground must be gone although no
    // new file was found.
    CollLoad(25);  // its file is missing
    EXPECT_EQ(CollProbeGround(0, p, &h, nullptr, nullptr), 0);
    Write("K2_C1.dat", ground);
    CollLoad(-5);
    EXPECT_EQ(CollProbeGround(0, p, &h, nullptr, nullptr), 1);
}

TEST(CollShapes, CirclesAndWallAngle) {
    // In plan b is 5 from a, by sides 3 and 4, which equals the radii 2 + 3. With z 4.01 the
    // distance is about 5.008 and the circles are apart.
    const float a[3] = {0, 0, 0}, b[3] = {3, 100, 4}, c[3] = {3, 0, 4.01f};
    EXPECT_EQ(CollTestCircles(a, 2, b, 3), 1);  // just touching, y ignored
    EXPECT_EQ(CollTestCircles(a, 2, c, 3), 0);

    const float wall[3] = {-1, 0, 0};  // tangent (0, 0, -1)
    // The tangent is flipped when it points against d. For d (0, 0, 1) its product with (0, 0, -1)
    // is negative, so tz becomes 1. Straight into the wall the product is 0 and the tangent stays
    // as it was.
    struct Case {
        float d[3];
        float angle;
        float tz;
    } cases[] = {
        {{0, 0, 1}, 0, 1},             // along the wall: tangent turned to d's side
        {{0, 0, -1}, 0, -1},
        {{1, 0, 0}, 90, -1},           // straight into it
        {{0.7071068f, 0, 0.7071068f}, 45, 1},
    };
    for (const auto& k : cases) {
        float t[3];
        EXPECT_NEAR(CollGetWallAngle(k.d, wall, t), k.angle, 1e-3);
        EXPECT_FLOAT_EQ(t[2], k.tz);
        EXPECT_FLOAT_EQ(t[0], 0);
    }
}

}  // namespace
