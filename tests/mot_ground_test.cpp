// Ground following, grip and jumps on small collision meshes written by the
// tools writer.
#include "k3/race/mot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/mot_fixture.h"

namespace {

using Tris = std::vector<ToolClTriangle>;

constexpr float kRampN[3] = {-0.4472136f, 0.8944272f, 0};  // rises 100 over 200 along +x

// Stretches of one test course, each far enough from the others that a
// racer's footprint sees only its own.
Tris GroundScene() {
    Tris t;
    // Flat road with an event marker and an area marker 1 under it.
    ToolClAddFloor(&t, -200, -200, 200, 200, 0, 0, kClRoad);
    ToolClAddFloor(&t, -50, -50, 50, 50, -1, -1, ToolClEvent(2 | 4 | 8 | 16 | 32));
    ToolClAddFloor(&t, 100, -50, 150, 50, -1, -1, ToolClArea(5));
    // A ramp whose lip the road falls away from.
    ToolClAddFloor(&t, 400, -100, 600, 100, 0, 100, kClRoad);
    ToolClAddFloor(&t, 600, -100, 800, 100, 0, 0, kClRoad);
    // Road beside a verge.
    ToolClAddFloor(&t, 900, -100, 1100, 0, 0, 0, kClRoad);
    ToolClAddFloor(&t, 900, 0, 1100, 100, 0, 0, kClGround);
    // Patches under the footprint of a racer at (1300, 0, 0) facing +x: a
    // saddle, corners 0 and 2 high, 1 and 3 low.
    ToolClAddFloor(&t, 1290, -31, 1310, -11, 200, 200, kClRoad);  // corner 0
    ToolClAddFloor(&t, 1245, -31, 1265, -11, 0, 0, kClRoad);      // corner 1
    ToolClAddFloor(&t, 1245, 11, 1265, 31, 200, 200, kClRoad);    // corner 2
    ToolClAddFloor(&t, 1290, 11, 1310, 31, 0, 0, kClRoad);        // corner 3
    ToolClAddFloor(&t, 1290, -5, 1310, 5, 0, 0, kClRoad);         // the position
    // An overpass: the deck over 1001 above the road, marked for the highest surface.
    ToolClAddFloor(&t, 1500, -100, 1700, 100, 0, 0, kClRoad);
    ToolClAddFloor(&t, 1500, -100, 1700, 100, 1200, 1200, kClRoad);
    ToolClAddFloor(&t, 1500, -100, 1700, 100, 1199, 1199, ToolClEvent(16));
    // A verge first in the file and a road deck above it.
    ToolClAddFloor(&t, 1900, -100, 2100, 100, 0, 0, kClGround);
    ToolClAddFloor(&t, 1900, -100, 2100, 100, 50, 50, kClRoad);
    return t;
}

class MotGroundTest : public MotCourseTest {
protected:
    void SetUp() override {
        MotCourseTest::SetUp();
        MotTestContext(1);
        LoadMesh(GroundScene());
    }
    // Mech 0 facing +x, not released.
    RacerState* Racer(float x, float y, float z) {
        RacerState* r = MotTestRacer(0, 0, x, y, z, 1, 0);
        r->released = 0;
        r->areaId = 7;
        return r;
    }
};

TEST_F(MotGroundTest, HeightNormalAndGripOnRoad) {
    struct Case {
        const char* what;
        float p[3];
        int probeMode;
        float height, normal[3];
    } cases[] = {
        {"flat road, from above", {-100, 30, 100}, 0, 0, {0, 1, 0}},
        {"flat road, from below", {-100, -30, 100}, 0, 0, {0, 1, 0}},
        {"ramp", {500, 40, 0}, 0, 50, {kRampN[0], kRampN[1], 0}},
        {"ramp, probe mode 1", {500, 60, 0}, 1, 50, {kRampN[0], kRampN[1], 0}},
        {"overpass from below", {1600, 0, 0}, 0, 0, {0, 1, 0}},
        {"overpass from above", {1600, 1200, 0}, 1, 1200, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        RacerState* r = Racer(c.p[0], c.p[1], c.p[2]);
        r->probeMode = uint8_t(c.probeMode);
        r->normal[0] = 0.6f;
        r->normal[1] = 0.8f;
        MotFollowGroundLand(r);
        EXPECT_NEAR(r->pos[1], c.height, 1e-3f) << c.what;
        MotExpectVec(r->normal, c.normal[0], c.normal[1], c.normal[2], 1e-5f, c.what);
        EXPECT_FLOAT_EQ(r->grip[0], 0.04f) << c.what;
        EXPECT_FLOAT_EQ(r->grip[1], 0.6f) << c.what;
        EXPECT_FLOAT_EQ(r->grip[2], 0.08f) << c.what;
        EXPECT_FLOAT_EQ(r->grip[3], 1.4f) << c.what;
        // The overpass keeps a racer on the deck on the highest surface, and
        // a racer below never sees the deck's marker.
        if (c.p[0] == 1600) {
            EXPECT_EQ(r->probeMode, c.probeMode) << c.what;
        }
        // The footprint follows the racer.
        for (int i = 0; i < 4; ++i) {
            const float x = (i == 1 || i == 2) ? c.p[0] - 45 : c.p[0];
            EXPECT_NEAR(r->footprint[i][0], x, 1e-3f) << c.what;
        }
    }
}

TEST_F(MotGroundTest, GripOfMixedFootprint) {
    struct Case {
        const char* what;
        int courseId, stage, probeMode;
        float z;  // 0: two corners over road, two over the verge
        float want[4];
    } cases[] = {
        {"ids 0-2, two and two", 0, 0, 0, 0, {0.0675f, 0.7f, 0.07f, 1.4f}},
        {"probe mode 1 sees no verge either", 0, 0, 1, 0, {0.0675f, 0.7f, 0.07f, 1.4f}},
        {"stage column", 0, 6, 0, 0, {0.025f, 0.6f, 0.07f, 1.2f}},
        {"ids 3-5", 3, 0, 0, 0, {0.18f, 0.7f, 0.07f, 1.4f}},
        {"ids 3-5, stage 7", 3, 7, 0, 0, {0.025f, 0.6f, 0.07f, 1.1f}},
        {"mirrored id 7: row 7 / 3", 7, 0, 0, 0, {0.1175f, 0.7f, 0.07f, 1.275f}},
        {"id 9: row 3", 9, 0, 0, 0, {0.52f, 0.7f, 0.07f, 1.4f}},
        {"id 26: row 3", 26, 0, 0, 0, {0.52f, 0.7f, 0.07f, 1.4f}},
        {"all road", 0, 0, 0, -60, {0.04f, 0.6f, 0.08f, 1.4f}},
        {"all verge", 0, 0, 0, 60, {0.095f, 0.8f, 0.06f, 1.4f}},
    };
    for (const Case& c : cases) {
        RaceGetContext()->courseId = c.courseId;
        RaceGetContext()->stage = c.stage;
        RacerState* r = Racer(1000, 10, -5 + c.z);
        float f[4][3], g[4];
        MotGetFootprint(r, f);
        MotGetGripLand(uint8_t(c.probeMode), f, &g[0], &g[1], &g[2], &g[3]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(g[i], c.want[i], 1e-6f) << c.what << " grip " << i;
        }
        // Only corners over road drop onto it.
        for (int i = 0; i < 4; ++i) {
            const bool road = f[i][2] < 0;
            EXPECT_EQ(f[i][1], road ? 0.0f : 10.0f) << c.what << " corner " << i;
        }
    }
    // Without corners: the ground values of the row and stage.
    RaceGetContext()->courseId = 3;
    RaceGetContext()->stage = 6;
    float g[4];
    MotGetGripLand(0, nullptr, &g[0], &g[1], &g[2], &g[3]);
    EXPECT_FLOAT_EQ(g[0], 0.03f);
    EXPECT_FLOAT_EQ(g[1], 0.5f);
    EXPECT_FLOAT_EQ(g[2], 0.08f);
    EXPECT_FLOAT_EQ(g[3], 1.2f);
    MotGetGripSky(&g[0], &g[1], &g[2]);
    EXPECT_FLOAT_EQ(g[0], 0.03f);
    EXPECT_FLOAT_EQ(g[1], 1.8f);
    EXPECT_FLOAT_EQ(g[2], 0.08f);
}

TEST_F(MotGroundTest, PlaneFit) {
    float n[3] = {7, 7, 7};
    const float flat[4][3] = {{0, 5, -21}, {-45, 5, -21}, {-45, 5, 21}, {0, 5, 21}};
    EXPECT_EQ(MotFitGroundPlane(flat, n), 1);
    MotExpectVec(n, 0, 1, 0, 1e-6f, "flat");
    const float ramp[4][3] = {{0, 0, -21}, {-45, -22.5f, -21}, {-45, -22.5f, 21}, {0, 0, 21}};
    EXPECT_EQ(MotFitGroundPlane(ramp, n), 1);
    MotExpectVec(n, kRampN[0], kRampN[1], 0, 1e-5f, "ramp");
    const float saddle[4][3] = {{0, 200, -21}, {-45, 0, -21}, {-45, 200, 21}, {0, 0, 21}};
    n[0] = n[1] = n[2] = 7;
    EXPECT_EQ(MotFitGroundPlane(saddle, n), 0);
    MotExpectVec(n, 7, 7, 7, 0, "failed fit leaves the normal");

    // On the mesh: the saddle keeps the normal the racer had.
    RacerState* r = Racer(1300, 0, 0);
    r->normal[0] = 0.6f;
    r->normal[1] = 0.8f;
    MotFollowGroundLand(r);
    EXPECT_NEAR(r->pos[1], 0, 1e-4f);
    EXPECT_NEAR(r->footprint[0][1], 200, 1e-3f);
    EXPECT_NEAR(r->footprint[3][1], 0, 1e-3f);
    MotExpectVec(r->normal, 0.6f, 0.8f, 0, 0, "saddle");
}

TEST_F(MotGroundTest, NoGround) {
    RacerState* r = Racer(5000, 50, 5000);
    r->normal[0] = 0.6f;
    r->normal[1] = 0.8f;
    MotFollowGroundLand(r);
    EXPECT_EQ(r->pos[1], 50);
    EXPECT_EQ(r->areaId, 7);
    EXPECT_FLOAT_EQ(r->grip[0], 0.095f);  // the other column
    EXPECT_FLOAT_EQ(r->grip[1], 0.8f);
    MotExpectVec(r->normal, 0, 1, 0, 1e-6f, "the corners stay level");

    r = Racer(5000, 50, 5000);
    r->normal[0] = 0.6f;
    r->normal[1] = 0.8f;
    MotFollowGroundLandFar(r);
    EXPECT_EQ(r->pos[1], 50);
    EXPECT_EQ(r->areaId, 7);
    EXPECT_FLOAT_EQ(r->grip[0], 0.04f);  // the far version takes the ground values
    MotExpectVec(r->normal, 0, 1, 0, 0, "far: straight up");
}

TEST_F(MotGroundTest, EventFlagsAndAreas) {
    struct Case {
        const char* what;
        float x, z;
        int area, flags;  // finish, ramp, 8, probe mode, 32
    } cases[] = {
        {"every event", 0, 0, 7, 1},
        {"area marker", 125, 0, 5, 0},
        {"nothing marked: area kept", -150, 150, 7, 0},
    };
    for (int far = 0; far < 2; ++far) {
        for (const Case& c : cases) {
            RacerState* r = Racer(c.x, 5, c.z);
            r->finishArea = r->jumpRamp = r->event8 = r->event32 = 1 - c.flags;
            if (far) MotFollowGroundLandFar(r);
            else MotFollowGroundLand(r);
            EXPECT_EQ(r->areaId, c.area) << c.what << far;
            const int got[5] = {r->finishArea, r->jumpRamp, r->event8, r->probeMode, r->event32};
            for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i], c.flags) << c.what << far << " " << i;
            EXPECT_NEAR(r->pos[1], 0, 1e-4f) << c.what;
            EXPECT_EQ(r->jump, 0) << "not released: no arc";
        }
    }
}

TEST_F(MotGroundTest, NormalWhileAirborne) {
    RacerState* r = Racer(500, 40, 0);
    r->airborne = 2;
    MotFollowGroundLand(r);
    MotExpectVec(r->normal, 0, 1, 0, 0, "full: straight up");
    r = Racer(500, 40, 0);
    r->normal[0] = 0.6f;
    r->normal[1] = 0.8f;
    r->airborne = 2;
    MotFollowGroundLandFar(r);
    MotExpectVec(r->normal, 0.6f, 0.8f, 0, 0, "far: kept");
    r = Racer(500, 40, 0);
    MotFollowGroundLandFar(r);
    MotExpectVec(r->normal, kRampN[0], kRampN[1], 0, 1e-5f, "far: the probed normal");
}

// Released at 100 with last frame's ramp flag and ramp normal.
RacerState* OffTheRamp(RacerState* r) {
    r->released = 1;
    r->jumpRamp = 1;
    r->speed = 100;
    r->normal[0] = kRampN[0];
    r->normal[1] = kRampN[1];
    return r;
}

TEST_F(MotGroundTest, JumpArc) {
    struct Case {
        const char* what;
        uint8_t jump, ramp;
        int frames;
        float base, up, speed;
        bool rampNormal;
        float y0, h, h2;
        float want;
        uint8_t wantJump;
        int wantFrames, sparks;
    } cases[] = {
        {"no ramp", 0, 0, 0, 0, 0, 100, true, 100, 0, 0, 0, 0, 0, 0},
        {"flat ramp stays down", 0, 1, 0, 0, 0, 100, false, 0, 0, 0, 0, 0, 0, 0},
        {"lip: take-off", 0, 1, 0, 0, 0, 100, true, 100, 0, 0, 114.743787f, 1, 1, 0},
        {"falling away just enough", 0, 1, 0, 0, 0, 0, false, 10, 8.5f, 8.5f, 9.836667f, 1, 1, 0},
        {"falling away too little", 0, 1, 0, 0, 0, 0, false, 10, 9, 9, 9, 0, 0, 0},
        {"frame 2 below the take-off", 1, 0, 1, 100, 44.72136f, 0, false, 0, 0, 0, 113.709342f, 1,
         2, 0},
        {"flying", 1, 0, 2, 100, 0, 0, false, 0, 0, 0, 97.305f, 1, 3, 0},
        {"lands on the ground", 1, 0, 2, 1, 0, 0, false, 0, 0, 0, 0, 0, 0, 3},
        {"road above: not before frame 6", 1, 0, 4, 100, 0, 0, false, 0, 0, 95, 92.513889f, 1, 5,
         0},
        {"road above: lands after frame 5, on h", 1, 0, 5, 100, 0, 0, false, 0, 0, 95, 0, 0, 0,
         3},
    };
    for (const Case& c : cases) {
        SparkInit();
        RacerState* r = Racer(0, 0, 0);
        r->jump = c.jump;
        r->jumpRamp = c.ramp;
        r->arcFrames = c.frames;
        r->arcBase = c.base;
        r->arcUpSpeed = c.up;
        r->speed = c.speed;
        if (c.rampNormal) {
            r->normal[0] = kRampN[0];
            r->normal[1] = kRampN[1];
        }
        EXPECT_NEAR(MotUpdateJumpArc(r, c.y0, c.h, c.h2), c.want, 1e-3f) << c.what;
        EXPECT_EQ(r->jump, c.wantJump) << c.what;
        EXPECT_EQ(r->arcFrames, c.wantFrames) << c.what;
        EXPECT_EQ(MotSparkBursts(), c.sparks) << c.what;
        if (c.wantJump == 0) {
            EXPECT_EQ(r->arcBase, 0) << c.what;
            EXPECT_EQ(r->arcUpSpeed, 0) << c.what;
        }
    }
    RacerState* r = OffTheRamp(Racer(0, 0, 0));
    MotUpdateJumpArc(r, 100, 0, 0);
    EXPECT_EQ(r->arcBase, 100);
    EXPECT_NEAR(r->arcUpSpeed, 44.72136f, 1e-3f);
    // The side speed counts toward the take-off speed.
    r = Racer(0, 0, 0);
    r->jumpRamp = 1;
    r->sideSpeed = 100;
    r->normal[0] = 0;
    r->normal[1] = kRampN[1];
    r->normal[2] = kRampN[0];  // rises along +z, the side direction of +x
    MotUpdateJumpArc(r, 100, 0, 0);
    EXPECT_NEAR(r->arcUpSpeed, 44.72136f, 1e-3f);
}

TEST_F(MotGroundTest, JumpOnTheCourse) {
    // Over the lip: the racer flies.
    RacerState* r = OffTheRamp(Racer(650, 100, 0));
    MotFollowGroundLand(r);
    EXPECT_NEAR(r->pos[1], 114.743787f, 1e-3f);
    EXPECT_EQ(r->jump, 1);
    EXPECT_EQ(r->jumpRamp, 0) << "no ramp marker past the lip";

    // A jump-ramp marker on flat road: no take-off.
    r = Racer(0, 0, 0);
    r->released = 1;
    r->jumpRamp = 1;
    r->speed = 100;
    MotFollowGroundLand(r);
    EXPECT_EQ(r->jump, 0);
    EXPECT_NEAR(r->pos[1], 0, 1e-4f);

    // Landing from the arc: three bursts.
    SparkInit();
    r = Racer(0, 30, 0);
    r->released = 1;
    r->jump = 1;
    r->arcFrames = 2;
    r->arcBase = 1;
    MotFollowGroundLand(r);
    EXPECT_EQ(r->jump, 0);
    EXPECT_NEAR(r->pos[1], 0, 1e-4f);
    EXPECT_EQ(MotSparkBursts(), 3);

    // Over a road deck above the first ground in the file: passes it up to
    // frame 5, then lands, on the ground.
    r = Racer(2000, 60, 0);
    r->released = 1;
    r->jump = 1;
    r->arcFrames = 4;
    r->arcBase = 55;
    MotFollowGroundLand(r);
    EXPECT_NEAR(r->pos[1], 47.513889f, 1e-3f);
    EXPECT_EQ(r->jump, 1);
    MotFollowGroundLand(r);
    EXPECT_EQ(r->jump, 0);
    EXPECT_NEAR(r->pos[1], 0, 1e-4f);

    // Far racers follow the same arc.
    r = OffTheRamp(Racer(650, 100, 0));
    MotFollowGroundLandFar(r);
    EXPECT_NEAR(r->pos[1], 114.743787f, 1e-3f);
    EXPECT_EQ(r->jump, 1);
}

TEST_F(MotGroundTest, Sky) {
    RacerState* r = Racer(500, 40, 0);
    r->bank = -0.5f;
    r->grip[3] = 9;
    MotFollowGroundSky(r);
    EXPECT_NEAR(r->pos[1], 50 + 10, 1e-3f);
    EXPECT_FLOAT_EQ(r->grip[0], 0.03f);
    EXPECT_FLOAT_EQ(r->grip[1], 1.8f);
    EXPECT_EQ(r->grip[3], 9);
    MotExpectVec(r->normal, kRampN[0], kRampN[1], 0, 1e-5f, "sky");

    r = Racer(0, 40, 0);
    MotFollowGroundSkyFar(r);
    EXPECT_NEAR(r->pos[1], 0, 1e-4f);
    EXPECT_EQ(r->probeMode, 1);
    MotFollowGroundSea();
    MotFollowGroundSeaFar();
}

}  // namespace
