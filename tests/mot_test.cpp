// The racer motion step on prepared records: speeds, yaw, drift, pose and
// position, with no course loaded (no walls, no road).
#include "k3/race/mot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/mot_fixture.h"

namespace {

// About 0.1415. The forward speed table uses it in nearly every row; only the two power rows
// replace it with 0.06, together with zero rolling grip and a maximum of 1000, so that neither
// rolling nor the limiter hides how the drive falls off with speed.
constexpr float kMech0Mass = 2.9f / 20.5f;  // mass divisor of mech 0 on land

float Rad(float deg) { return deg * 3.14159265f / 180.0f; }

// A ground normal that makes a heading along +z climb by deg.
void SlopeAlongZ(RacerState* r, float deg) {
    // The normal stays perpendicular to the direction of travel (0, sin, cos): for 5 degrees it is
    // about (0, 0.996, -0.087). It keeps unit length, and a negative angle turns the climb into a
    // descent.
    r->normal[0] = 0.0f;
    r->normal[1] = std::cos(Rad(deg));
    r->normal[2] = -std::sin(Rad(deg));
}

// Base for the tests that need no ground. The race context, the collision mesh, the saved pose and
// the racer records live outside the fixture and outlast a test, so a fresh context is set and the
// mesh dropped before each one. Tests that vary class, course id, stage or mode set the context
// again for each case, before they prepare the racer.
class MotTest : public ::testing::Test {
protected:
    void SetUp() override {
        MotTestContext(1);
        CollFree();
    }
};

// Checks the speed returned for one sub-step, not a change in the record. The flat and sloped land
// rows fit a simple sum: drive, minus speed / 300, minus 9.8 / 60 x sin(slope), minus rolling of
// grip 0 x 9.8 / 60 x cos(slope). At 100 climbing 10 degrees that is 100 + 0.5781 - 0.3333 -
// 0.0284 - 0.0064 = 100.21.
TEST_F(MotTest, ForwardSpeed) {
    // Rolling resistance can hold a racer at rest but never push it. On 2 degrees gravity gives
    // 0.0057 and rolling up to 0.0065, so the speed stays 0; on 5 degrees gravity gives 0.0142,
    // and the 0.0077 left over moves it. The airborne row has no rolling, so the whole 0.0057
    // remains.
    struct Case {
        const char* what;
        float speed, throttle, mass, grip0, slope, side;
        // Stages 6 and 7 take a tenth off the land drive before rolling is subtracted: 0.5781 x
        // 0.9 - 0.0065 = 0.5137. The sea rows give one result for stages 0 and 6. Dash 1 swaps the
        // racer's own maximum for another cap, 203.5 for a human and 185 for a computer racer,
        // while dash 2 leaves the maximum in force.
        int cls, stage, dash, airborne;
        bool computer;
        float maxSpeed, want;
    } cases[] = {
        {"from rest", 0, 1, kMech0Mass, 0.04f, 0, 0, 0, 0, 0, 0, false, 199.8f, 0.571551f},
        {"rest, no throttle", 0, 0, kMech0Mass, 0.04f, 0, 0, 0, 0, 0, 0, false, 199.8f, 0},
        {"power fade", 100, 1, 0.06f, 0, 0, 0, 0, 0, 0, 0, false, 1000, 100.586667f},
        {"power gone", 300, 1, 0.06f, 0, 0, 0, 0, 0, 0, 0, false, 1000, 299.0f},
        {"rest on 2 deg: rolling holds", 0, 0, kMech0Mass, 0.04f, 2, 0, 0, 0, 0, 0, false, 199.8f,
         0},
        {"rest on 5 deg: rolls back", 0, 0, kMech0Mass, 0.04f, 5, 0, 0, 0, 0, 0, false, 199.8f,
         -0.00772697f},
        {"rest on -2 deg: holds", 0, 0, kMech0Mass, 0.04f, -2, 0, 0, 0, 0, 0, false, 199.8f, 0},
        {"rest on -5 deg: rolls on", 0, 0, kMech0Mass, 0.04f, -5, 0, 0, 0, 0, 0, false, 199.8f,
         0.00772697f},
        {"airborne: no rolling", 0, 0, kMech0Mass, 0.04f, 2, 0, 0, 0, 0, 1, false, 199.8f,
         -0.00570025f},
        {"reversing is not limited", -300, 0, kMech0Mass, 0.04f, 0, 0, 0, 0, 0, 0, false, 199.8f,
         -298.993467f},
        {"limited to the maximum", 250, 1, kMech0Mass, 0.04f, 0, 0, 0, 0, 0, 0, false, 199.8f,
         199.8f},
        {"dash, human", 250, 1, kMech0Mass, 0.04f, 0, 0, 0, 0, 1, 0, false, 199.8f, 203.5f},
        {"dash, computer", 250, 1, kMech0Mass, 0.04f, 0, 0, 0, 0, 1, 0, true, 199.8f, 185.0f},
        {"dash passes the maximum", 202, 1, kMech0Mass, 0.04f, 0, 0, 0, 0, 1, 0, false, 199.8f,
         201.898218f},
        {"dash 2 keeps the maximum", 250, 1, kMech0Mass, 0.04f, 0, 0, 0, 0, 2, 0, false, 199.8f,
         199.8f},
        {"stops at 0, not below", 0.001f, 0, kMech0Mass, 0.04f, 0, 0, 0, 0, 0, 0, false, 199.8f,
         0},
        {"stops at 0, not above", -0.001f, 1, kMech0Mass, 0.04f, 0, 0, 0, 0, 0, 0, false, 199.8f,
         0},
        {"side speed costs drive", 0, 1, kMech0Mass, 0.04f, 0, 20, 0, 0, 0, 0, false, 199.8f,
         0.455934f},
        {"stage 6", 0, 1, kMech0Mass, 0.04f, 0, 0, 0, 6, 0, 0, false, 199.8f, 0.513743f},
        {"stage 7", 0, 1, kMech0Mass, 0.04f, 0, 0, 0, 7, 0, 0, false, 199.8f, 0.513743f},
        {"sea", 0, 1, kMech0Mass, 0.04f, 0, 0, 1, 0, 0, 0, false, 199.8f, 0.412368f},
        {"sea, stage 6: no cut", 0, 1, kMech0Mass, 0.04f, 0, 0, 1, 6, 0, 0, false, 199.8f,
         0.412368f},
        {"sky", 0, 1, kMech0Mass, 0.04f, 0, 0, 2, 0, 0, 0, false, 199.8f, 0.935995f},
        {"moving, climbing 10 deg", 100, 1, kMech0Mass, 0.04f, 10, 0, 0, 0, 0, 0, false, 199.8f,
         100.209954f},
    };
    for (const Case& c : cases) {
        // Has to come before the racer is prepared and the speed taken, because class and stage
        // are read from the context and not passed to the call.
        MotTestContext(1, 0, c.cls, c.stage);
        RacerState* r = MotTestRacer(0, 0, 0, 0, 0, 0, 1, c.computer);
        SlopeAlongZ(r, c.slope);
        r->speed = c.speed;
        r->sideSpeed = c.side;
        r->massDivisor = c.mass;
        r->grip[0] = c.grip0;
        r->dash = c.dash;
        r->airborne = c.airborne;
        r->maxSpeed = c.maxSpeed;
        // The tolerance grows with the result: about 0.0003 near 0.57 but 0.06 near 299, where
        // float rounding and the shortened constants in the table weigh more.
        EXPECT_NEAR(MotGetForwardSpeed(r, c.throttle), c.want, 2e-4f * (1 + std::fabs(c.want)))
            << c.what;
    }
}

// Friction per sub-step is grip 1 x 9.8 / 60 x the upward part of the normal. On the flat that is
// 0.6 x 0.1633 = 0.098, hence 10 becoming 9.902. A slide of 0.05 is smaller than that and must
// stop at 0 instead of reversing. At 40 degrees gravity's 0.105 beats friction's 0.075 and leaves
// 0.030; at 20 degrees 0.056 loses to 0.092.
TEST_F(MotTest, SideSpeed) {
    // Heading +z, so the side direction is -x; the normal leans it down by deg.
    struct Case {
        float side, lean, want;
    } cases[] = {
        {0, 0, 0},
        {10, 0, 9.902f},
        {-10, 0, -9.902f},
        {0.05f, 0, 0},          // no change of sign
        {0, 20, 0},             // friction 0.6 holds a 20 degree slope
        {0, 40, -0.0299181f},   // but not a 40 degree one
        {0, -40, 0.0299181f},
    };
    for (const Case& c : cases) {
        RacerState* r = MotTestRacer(0, 0, 0, 0, 0, 0, 1);
        r->normal[0] = -std::sin(Rad(c.lean));
        r->normal[1] = std::cos(Rad(c.lean));
        r->normal[2] = 0.0f;
        r->grip[1] = 0.6f;
        r->sideSpeed = c.side;
        EXPECT_NEAR(MotGetSideSpeed(r), c.want, 1e-4f) << c.side << " " << c.lean;
    }
}

// Full steering of 1 gives a negative yaw in all three classes. The land rows show the computer
// racer's factor of 1.5 (0.8274 to 1.2411). At sea the matching factor is 1.2 and shows on course
// ids 10 and 11 but not on 12 (0.192 against 0.16).
TEST_F(MotTest, YawByClassAndRacerKind) {
    struct Case {
        const char* what;
        int cls, courseId;
        bool computer;
        uint32_t assist;
        float turn, speed, side, pitch, throttle, want;
    } cases[] = {
        {"land", 0, 0, false, 1, 4.3095f, 100, 0, 0, 0, -0.827424f},
        {"land, computer x1.5", 0, 0, true, 0, 4.3095f, 100, 0, 0, 0, -1.241136f},
        {"land at rest", 0, 0, false, 1, 4.3095f, 0, 0, 0, 0, -0.808031f},
        {"land reversing uses |speed|", 0, 0, false, 1, 4.3095f, -100, 0, 0, 0, -0.827424f},
        {"land fast", 0, 0, false, 1, 4.3095f, 300, 0, 0, 0, -0.43095f},
        {"land, pitch 1", 0, 0, false, 1, 4.3095f, 100, 0, 1, 0, -0.68952f},
        {"land, slow with side speed", 0, 0, false, 1, 4.3095f, 8, 6, 0, 0, -2.693438f},
        {"sea, assist", 1, 0, false, 1, 2, 100, 0, 0, 0, -0.16f},
        {"sea, no assist", 1, 0, false, 0, 2, 100, 0, 0, 1, -0.282353f},
        {"sea, no assist, throttle 3", 1, 0, false, 0, 2, 100, 0, 0, 3, -0.201681f},
        {"sea, computer on id 10", 1, 10, true, 1, 2, 100, 0, 0, 0, -0.192f},
        {"sea, computer on id 11", 1, 11, true, 1, 2, 100, 0, 0, 0, -0.192f},
        {"sea, computer on id 12", 1, 12, true, 1, 2, 100, 0, 0, 0, -0.16f},
        {"sky", 2, 0, false, 0, 2, 100, 0, 0, 0, -0.32f},
        {"sky, slow", 2, 0, false, 0, 2, 10, 0, 0, 0, -0.711111f},
    };
    for (const Case& c : cases) {
        MotTestContext(1, c.courseId, c.cls);
        RacerState* r = MotTestRacer(0, 0, 0, 0, 0, 1, 0, c.computer);
        r->assist = c.assist;
        r->turnCoef = c.turn;
        r->speed = c.speed;
        r->sideSpeed = c.side;
        r->pitch = c.pitch;
        r->throttle = c.throttle;
        float got = 0;
        // Each class has its own yaw function, and the table calls the one that fits the context
        // set above it, so class and function never disagree here.
        if (c.cls == 0) got = MotGetYawLand(r, 1.0f);
        else if (c.cls == 1) got = MotGetYawSea(r, 1.0f);
        else got = MotGetYawSky(r, 1.0f);
        EXPECT_NEAR(got, c.want, 1e-4f) << c.what;
        // Steering the other way turns the other way.
        if (c.cls == 0) {
            // Land yaw is linear in steering: half the input the other way gives half the yaw with
            // the opposite sign, for computer racers and in reverse as well.
            EXPECT_NEAR(MotGetYawLand(r, -0.5f), -0.5f * c.want, 1e-4f) << c.what;
        }
    }
}

// The rate equals v x v / radius. For 10 degrees at speed 100 the radius is 100 / (2 x sin 5) =
// 573.7, so the rate is 17.43. Swapping the two headings gives the same value, so a caller has to
// take the direction of the turn from elsewhere.
TEST_F(MotTest, CurveYawRateAndCircle) {
    // Two headings at angle t, speed v: the circle through -u v, 0 and w v has
    // radius v / (2 sin(t/2)), so the rate is 2 v sin(t/2).
    const float x[3] = {1, 0, 0};
    const float x10[3] = {std::cos(Rad(10)), 0, std::sin(Rad(10))};
    const float diag[3] = {0.6f, 0, 0.8f};
    // The heading (0.6, 0.8) turned by 4 degrees in the opposite sense to the x10 pair, so a
    // general heading and the other direction of turn are covered together. The expected rate is
    // 100 x sin 2 = 3.49.
    const float diag4[3] = {0.6f * std::cos(Rad(4)) + 0.8f * std::sin(Rad(4)), 0,
                            0.8f * std::cos(Rad(4)) - 0.6f * std::sin(Rad(4))};
    EXPECT_NEAR(MotGetCurveYawRate(x, x10, 100), 200 * std::sin(Rad(5)), 1e-2);
    EXPECT_NEAR(MotGetCurveYawRate(x10, x, 100), 200 * std::sin(Rad(5)), 1e-2);  // unsigned
    EXPECT_NEAR(MotGetCurveYawRate(diag, diag4, 50), 100 * std::sin(Rad(2)), 1e-2);
    EXPECT_EQ(MotGetCurveYawRate(x, x, 100), 0.0f);    // straight: collinear
    EXPECT_EQ(MotGetCurveYawRate(x, x10, 0), 0.0f);    // at rest
    // A heading with x exactly 0 divides by zero: the radius is no number.
    const float z[3] = {0, 0, 1};
    const float z10[3] = {std::sin(Rad(10)), 0, std::cos(Rad(10))};
    // An exact comparison with 0 also rejects a NaN, since NaN equals nothing. The rate has to
    // come out as a plain 0 because the easing of the yaw rate works towards it.
    EXPECT_EQ(MotGetCurveYawRate(z, z10, 100), 0.0f);
    EXPECT_EQ(MotGetCurveYawRate(z, z10, -100), 0.0f);

    float out[3] = {99, 99, 99};
    const float a[2] = {-1, 0}, b[2] = {0, 1}, c[2] = {1, 0};
    // The radius comes back twice, as the return value and as out[2], after the centre in out[0]
    // and out[1]. These three points lie on the unit circle around the origin.
    EXPECT_FLOAT_EQ(MotGetCircumcircle2d(a, b, c, out), 1.0f);
    MotExpectVec(out, 0, 0, 1, 1e-6f);
    const float o[2] = {0, 0}, e[2] = {2, 0}, n[2] = {0, 2};
    // For a right angle the centre is the middle of the long side: (2, 0) and (0, 2) give (1, 1),
    // at a distance of 1.414 from each corner.
    EXPECT_NEAR(MotGetCircumcircle2d(o, e, n, out), std::sqrt(2.0f), 1e-6);
    MotExpectVec(out, 1, 1, std::sqrt(2.0f), 1e-6f);

    float kept[3] = {99, 99, 99};
    const float l1[2] = {1, 1}, l2[2] = {2, 2};
    // A return of -1 marks points on one line. The output is not written in that case, so a caller
    // must look at the return value before using the centre.
    EXPECT_EQ(MotGetCircumcircle2d(o, l1, l2, kept), -1.0f);
    MotExpectVec(kept, 99, 99, 99, 0, "collinear leaves out");
    // p0.x = p1.x: no finite centre.
    const float up[2] = {0, 1}, right[2] = {1, 0};
    const float radius = MotGetCircumcircle2d(up, o, right, out);
    // Written as a negated comparison so that a NaN passes too: any ordered comparison with NaN is
    // false, and EXPECT_LE would reject it.
    EXPECT_FALSE(radius > 0.1f);
}

// Checks one drift update together with the second value, which goes in and out through the
// pointer. The step in drift is bounded, and the bound depends on direction and course id: from 5
// it may grow by 0.75 on id 0 but by 0.5 on id 12, and shrink by 0.5. Starting from exactly 0 the
// sides differ: +0.5 on id 0 but -0.75 on id 8.
TEST_F(MotTest, Drift) {
    struct Case {
        const char* what;
        // In the assist rows the second value gains drift x a factor set by the course id: 4 x
        // 0.012 = 0.048 on id 0, 4 x 0.014 on id 7, 4 x 0.024 on id 12. If it opposes a shrinking
        // drift, a counter term of drift x 0.01, 0.005 or 0.001 is taken off, by size of drift:
        // for 8 that is -1 + 0.096 - 0.04 = -0.944. From 20 on there is none. The incoming drift
        // is used, not the result.
        float d, yawRate, throttle, grip3;
        bool computer;
        uint32_t assist;
        int courseId, stage, cls;
        float aIn, want, aOut;
    } cases[] = {
        {"from 0 grows by +0.5", 0, 3, 1, 1.4f, false, 0, 0, 0, 0, 0, 0.5f, 0},
        {"from 0 grows by -0.75 on ids 0-8", 0, -3, 1, 1.4f, false, 0, 8, 0, 0, 0, -0.75f, 0},
        {"from 0 grows by -0.5 on id 9", 0, -3, 1, 1.4f, false, 0, 9, 0, 0, 0, -0.5f, 0},
        {"grows by at most 0.75", 5, 3, 1, 1.4f, false, 0, 0, 0, 0, 1, 5.75f, 1},
        {"grows by at most 0.5 on id 12", 5, 3, 1, 1.4f, false, 0, 12, 0, 0, 1, 5.5f, 1},
        {"shrinks by at most 0.5", 5, 0, 1, 1.4f, false, 0, 0, 0, 0, 0, 4.5f, 0},
        {"negative shrinks by at most 0.5", -5, 0, 1, 1.4f, false, 0, 0, 0, 0, 0, -4.5f, 0},
        {"negative grows by at most 0.75", -5, -3, 1, 1.4f, false, 0, 0, 0, 0, -1, -5.75f, -1},
        {"snaps to 0 at yaw rate 0", 0.3f, 0, 1, 1.4f, false, 0, 0, 0, 0, 0, 0, 0},
        {"recovery |d| / 20 + 0.8", 10, 0.5f, 1, 1.4f, false, 0, 0, 0, 0, 1, 10.0f, 1},
        {"stage 6 human recovers x0.7", 10, 0.5f, 1, 1.4f, false, 0, 0, 6, 0, 1, 10.15f, 1},
        {"stage 6 computer does not", 10, 0.6f, 1, 1.4f, true, 0, 0, 6, 0, 1, 9.66f, 1},
        {"no drift: grip 3 + 0.8 once", 0, 0.5f, 1, 0.1f, false, 0, 0, 0, 0, 0, 0.4f, 0},
        {"computer push", 0, 1, 1, 0.1f, true, 0, 0, 0, 0, 0, 0.3f, 0},
        {"sea push", 0, 0.1f, 1, 0.1f, false, 0, 0, 0, 1, 0, 0.1f, 0},
        {"a against d: lift adds recovery", 10, 2.3f, 0, 1.4f, false, 0, 0, 0, 0, -1, 9.7f, -1},
        {"a zero: lift adds recovery", 10, 2.3f, 0, 1.4f, false, 0, 0, 0, 0, 0, 9.7f, 0},
        {"a with d: no lift term", 10, 2.3f, 0, 1.4f, false, 0, 0, 0, 0, 1, 10.75f, 1},
        {"clamped to 360", 360, 50, 1, 1.4f, false, 0, 0, 0, 0, 1, 360, 1},
        {"assist id 0", 4, 0, 1, 1.4f, false, 1, 0, 0, 0, 0, 3.5f, 0.048f},
        {"assist id 7", 4, 0, 1, 1.4f, false, 1, 7, 0, 0, 0, 3.5f, 0.056f},
        {"assist id 12", 4, 0, 1, 1.4f, false, 1, 12, 0, 0, 0, 3.5f, 0.096f},
        {"assist counter |d| < 5", 4, 0, 1, 1.4f, false, 1, 0, 0, 0, -1, 3.5f, -0.992f},
        {"assist counter |d| < 10", 8, 0, 1, 1.4f, false, 1, 0, 0, 0, -1, 7.5f, -0.944f},
        {"assist counter |d| < 20", 15, 0, 1, 1.4f, false, 1, 0, 0, 0, -1, 14.5f, -0.835f},
        {"assist counter none from 20", 25, 0, 1, 1.4f, false, 1, 0, 0, 0, -1, 24.5f, -0.7f},
        {"assist: growing drift, no counter", 4, 3, 1, 1.4f, false, 1, 0, 0, 0, -1, 4.75f,
         -0.952f},
    };
    for (const Case& c : cases) {
        MotTestContext(1, c.courseId, c.cls, c.stage);
        RacerState* r = MotTestRacer(0, 0, 0, 0, 0, 1, 0, c.computer);
        r->drift = c.d;
        r->yawRate = c.yawRate;
        r->throttle = c.throttle;
        r->grip[3] = c.grip3;
        r->assist = c.assist;
        // A fresh copy for each case, since the call may rewrite it; the check two lines further
        // down reads it only after the call has run.
        float a = c.aIn;
        EXPECT_NEAR(MotGetDrift(r, &a), c.want, 1e-4f) << c.what;
        EXPECT_NEAR(a, c.aOut, 1e-5f) << c.what;
        EXPECT_EQ(r->drift, c.d) << c.what << ": the caller stores the result";
    }
}

// A sub-step covers speed / 6, so 60 moves 10 units. The racer swings round a point 40 behind it:
// the old heading x 40 is taken off and the new heading x 40 added, which makes 50 along the new
// heading once the step is included. Drift is subtracted from both headings first, so with drift
// 10 the new one points along +z and the old one to -10 degrees.
TEST_F(MotTest, IntegratePositionPivotSlopeAndSide) {
    const float h10[3] = {std::sin(Rad(10)), 0, std::cos(Rad(10))};
    struct Case {
        const char* what;
        float heading[3];
        float speed, side, drift;
        float normal[3];
        float want[3];
    } cases[] = {
        {"turning in place pivots 40 behind", {h10[0], 0, h10[2]}, 0, 0, 0, {0, 1, 0},
         {40 * h10[0], 0, -40 + 40 * h10[2]}},
        {"pivot plus the step", {h10[0], 0, h10[2]}, 60, 0, 0, {0, 1, 0},
         {50 * h10[0], 0, -40 + 50 * h10[2]}},
        {"drift turns both back", {h10[0], 0, h10[2]}, 60, 0, 10, {0, 1, 0},
         {-40 * std::sin(Rad(-10)), 0, -40 * std::cos(Rad(10)) + 50}},
        {"straight", {0, 0, 1}, 60, 0, 0, {0, 1, 0}, {0, 0, 10}},
        {"climbing 30 deg", {0, 0, 1}, 60, 0, 0, {0, 0.8660254f, -0.5f}, {0, 0, 8.660254f}},
        {"side speed along (-h.z, 0, h.x)", {0, 0, 1}, 0, 60, 0, {0, 1, 0}, {-10, 0, 0}},
        {"side speed across a 60 deg slope", {0, 0, 1}, 0, 60, 0, {-0.8660254f, 0.5f, 0},
         {-5, 0, 0}},
        {"step cut to 50", {0, 0, 1}, 600, 0, 0, {0, 1, 0}, {0, 0, 50}},
    };
    for (const Case& c : cases) {
        RacerState* r = MotTestRacer(0, 0, 0, 7, 0, 0, 1);
        // Must run before the heading is replaced. The integration takes the old heading from this
        // saved pose; saved later, both headings would be equal and the pivot part would vanish.
        MotSavePose(r);  // saved heading (0, 0, 1)
        for (int i = 0; i < 3; ++i) {
            r->heading[i] = c.heading[i];
            r->normal[i] = c.normal[i];
        }
        r->speed = c.speed;
        r->sideSpeed = c.side;
        r->drift = c.drift;
        float p[3];
        MotIntegratePosition(r, p);
        // The height stays at 7 even on the slopes. A slope only shortens the horizontal step, 10
        // x cos 30 = 8.66, and the height is left to ground following.
        MotExpectVec(p, c.want[0], 7 + c.want[1], c.want[2], 2e-3f, c.what);
    }
}

// The saved pose is shared by the limiter and the restore. The limiter gets only the candidate
// point and measures it from the saved position (1, 2, 3), so a pose must have been saved before
// it is called.
TEST_F(MotTest, StepLimitAndPose) {
    RacerState* r = MotTestRacer(0, 0, 1, 2, 3, 0, 1);
    r->poseWord[0] = 4;
    r->poseWord[1] = 5;
    MotSavePose(r);
    struct Case {
        // Too long a step is shortened along its own direction: 100 along x becomes 50, which ends
        // at 51. Height counts in the length, as (30, 40, 0) is exactly 50. The step of zero
        // length is there because scaling it by its own length would divide by zero.
        float p[3], want[3];
    } cases[] = {
        {{101, 2, 3}, {51, 2, 3}},
        {{-99, 2, 3}, {-49, 2, 3}},
        {{31, 42, 3}, {31, 42, 3}},  // exactly 50: kept
        {{1, 2, 3}, {1, 2, 3}},
        {{1, 2, 63}, {1, 2, 53}},
    };
    for (const Case& c : cases) {
        float p[3] = {c.p[0], c.p[1], c.p[2]};
        MotClampStep(p);
        MotExpectVec(p, c.want[0], c.want[1], c.want[2], 1e-4f);
    }
    r->pos[0] = 50;
    r->heading[0] = 1;
    r->heading[2] = 0;
    // The position, heading and both words are spoiled first, so the checks below can pass only if
    // the restore really writes them back.
    r->poseWord[0] = r->poseWord[1] = 0;
    MotRestorePose(r);
    MotExpectVec(r->pos, 1, 2, 3, 0);
    MotExpectVec(r->heading, 0, 0, 1, 0);
    EXPECT_EQ(r->poseWord[0], 4);
    EXPECT_EQ(r->poseWord[1], 5);
}

// The capsule starts 22.5 behind the position and 50 above it: with heading (0.6, 0.8) that is
// 13.5 and 18 back. The footprint reaches 45 back and 21 to either side. Corners 0 and 3 lie level
// with the position, 1 and 2 at the rear, and the order goes round the rectangle, which the grip
// and plane code relies on.
TEST_F(MotTest, CapsuleAndFootprint) {
    RacerState* r = MotTestRacer(0, 0, 10, 5, 20, 0.6f, 0.8f);
    MotUpdateCapsule(r);
    MotExpectVec(r->body[0].axis, 0.6f, 0, 0.8f, 0);
    MotExpectVec(r->body[0].start, 10 - 13.5f, 55, 20 - 18, 1e-4f);

    r = MotTestRacer(0, 0, 0, 3, 0, 1, 0);
    float f[4][3];
    MotGetFootprint(r, f);
    MotExpectVec(f[0], 0, 3, -21, 0, "corner 0");
    MotExpectVec(f[1], -45, 3, -21, 0, "corner 1");
    MotExpectVec(f[2], -45, 3, 21, 0, "corner 2");
    MotExpectVec(f[3], 0, 3, 21, 0, "corner 3");
}

// These calls build on each other's results in one record, so their order matters: the push fills
// the impulses, the damping reduces spare[0], and the move then adds both to the start.
TEST_F(MotTest, UnusedHelpers) {
    RacerState* r = MotTestRacer(0, 0, 0, 0, 0, 0, 1);
    MotStepForward(r);
    EXPECT_EQ(r->speed, 30);
    MotExpectVec(r->pos, 0, 0, 5, 1e-5f);
    MotExpectVec(r->body[0].start, 0, 50, 5 - 22.5f, 1e-5f);

    r->speed = 10;
    r->sideSpeed = 0;
    // The second argument does not enter the result. The product with the heading is 3 and is
    // limited to 1, so the full speed of 10 comes back.
    EXPECT_FLOAT_EQ(MotProjectOnHeading(0, 9, 3, r), 10);  // clamped to 1
    r->sideSpeed = 4;
    // Along the heading 0.5 x 10, and along the side direction, which is -x for a heading of +z,
    // 0.5 x 4.
    EXPECT_FLOAT_EQ(MotProjectOnHeading(-0.5f, 0, 0.5f, r), 5 + 2);

    float h[3];
    MotRotateHeading(r, h);
    MotExpectVec(h, 0, 0, 1, 0);
    r->poseWord[1] = 90;
    MotRotateHeading(r, h);
    MotExpectVec(h, 1, 0, 0, 1e-6f);

    // Capsule springs: the push across the heading is at most 0.3.
    r = MotTestRacer(0, 0, 0, 0, 0, 0, 1);
    r->body[2].offset[0] = 0.9f;
    MotPushCapsules(r, 1);
    MotExpectVec(r->body[1].impulse, -0.3f, 0, 0, 1e-6f);
    MotExpectVec(r->body[2].impulse, -0.1f, 0, 0, 1e-6f);
    r->body[1].spare[0] = 2;
    r->body[1].offset[1] = 0.25f;
    r->body[2].spare[0] = 2;
    r->body[2].offset[1] = 1;
    MotDampCapsules(r, 2);
    EXPECT_FLOAT_EQ(r->body[1].spare[0], 1);
    EXPECT_FLOAT_EQ(r->body[2].spare[0], 0);  // damping clamped at 0
    r->body[1].start[0] = r->body[1].start[1] = r->body[1].start[2] = 1;
    MotMoveCapsules(r);
    // Old start 1 plus the damped 1 in spare[0] plus the impulse of -0.3 gives 1.7. The old start
    // goes to spare[3] to spare[5].
    MotExpectVec(r->body[1].start, 2 - 0.3f, 1, 1, 1e-6f);
    MotExpectVec(&r->body[1].spare[3], 1, 1, 1, 0, "previous start kept");
    r->body[1].axis[0] = 1;
    r->body[2].axis[2] = 1;
    const float alongX[2] = {1, 0}, alongZ[2] = {0, 1};
    float angles[2];
    MotGetCapsuleAngles(r, alongX, angles);
    EXPECT_NEAR(angles[0], 0, 1e-4f);
    EXPECT_NEAR(angles[1], 90, 1e-4f);
    MotGetCapsuleAngles(r, alongZ, angles);
    // The angle is signed: the same pair of directions gives 90 one way round and -90 the other.
    EXPECT_NEAR(angles[0], -90, 1e-4f);
    MotUnusedStub();
}

// ---- the whole sub-step -----------------------------------------------------------

class MotStepTest : public MotTest {
protected:
    // Prepares record 0 with the grip that applies without corners. That grip depends on course
    // and stage, so the context must be set first. Record 0 is reused, so an earlier pointer to it
    // sees the new values.
    RacerState* Racer(float dx, float dz, float speed) {
        RacerState* r = MotTestRacer(0, 0, 0, 0, 0, dx, dz);
        MotGetGripLand(0, nullptr, &r->grip[0], &r->grip[1], &r->grip[2], &r->grip[3]);
        r->speed = speed;
        return r;
    }
};

TEST_F(MotStepTest, FullBrakeScalesBothSpeeds) {
    RacerState* r = Racer(1, 0, 100);
    r->sideSpeed = 20;
    r->brake = 1;
    r->throttle = 0;
    // The expected speeds come from a copy taken before the step, because the step overwrites
    // both. The side speed gets 0.99 for the brake and a further 0.95 because it is still above
    // 10.
    RacerState copy = *r;
    const float speed = MotGetForwardSpeed(&copy, 0) * 0.99f;
    const float side = MotGetSideSpeed(&copy) * 0.99f * 0.95f;
    MotMoveRacer(0, r, 1, 0);
    EXPECT_FLOAT_EQ(r->speed, speed);
    EXPECT_FLOAT_EQ(r->sideSpeed, side);
}

// A side step replaces the side speed with 150 against the current slide, whatever its size;
// standing still counts as sliding the negative way. The cool-down is set to 20 and drops to 19 at
// once.
TEST_F(MotStepTest, SideStep) {
    struct Case {
        float side, want;
    } cases[] = {{5, -150}, {-5, 150}, {0, 150}, {300, -150}};
    for (const Case& c : cases) {
        RacerState* r = Racer(1, 0, 50);
        r->sideStepRequest = 0;
        // A running cool-down refuses requests, so it has to be 0 before the request below is
        // made.
        r->sideStepCooldown = 0;
        r->sideSpeed = c.side;
        RcrRequestSideStep(0, 1);
        MotMoveRacer(0, r, 1, 0);
        EXPECT_EQ(r->sideSpeed, c.want) << c.side;
        EXPECT_EQ(r->sideStepRequest, 0) << "request cleared";
        EXPECT_EQ(r->sideStepCooldown, 19) << "cool-down ticks in the same sub-step";
    }
    // The cool-down refuses a new request and runs out after 20 sub-steps.
    RacerState* r = RcrGetState(0);
    RcrRequestSideStep(0, 1);
    EXPECT_EQ(r->sideStepRequest, 0);
    // Uses up the 19 left by the last case. The extra step after it shows that the counter stops
    // at 0 and does not go negative.
    for (int i = 0; i < 19; ++i) MotMoveRacer(0, r, 1, 0);
    EXPECT_EQ(r->sideStepCooldown, 0);
    MotMoveRacer(0, r, 1, 0);
    EXPECT_EQ(r->sideStepCooldown, 0);

    // Beyond 10 the slide decays by 0.95; at 10 it does not.
    for (float side : {50.0f, 10.0f, -50.0f}) {
        r = Racer(1, 0, 50);
        r->sideSpeed = side;
        RacerState copy = *r;
        // Friction acts before the limit of 10 is tested: a slide of 10 has already dropped below
        // it and so escapes the 0.95, while 50 and -50 are both reduced.
        const float s = MotGetSideSpeed(&copy);
        MotMoveRacer(0, r, 1, 0);
        EXPECT_FLOAT_EQ(r->sideSpeed, (s > 10 || s < -10) ? s * 0.95f : s) << side;
    }
}

// The yaw rate moves towards its target by a fixed amount per sub-step, 0.05 on land and 0.1 at
// sea and in the sky, and lands on the target when closer than that: 0.03 goes to 0, not to -0.02.
TEST_F(MotStepTest, YawRateEasing) {
    struct Case {
        const char* what;
        int cls;
        float dx, dz, yawRate, steering, want;
    } cases[] = {
        {"land: up by 0.05", 0, 1, 0, 0, -1, 0.05f},
        {"land: down by 0.05", 0, 1, 0, 0, 1, -0.05f},
        {"sea: up by 0.1", 1, 1, 0, 0, -1, 0.1f},
        {"sky: up by 0.1", 2, 1, 0, 0, -1, 0.1f},
        {"land: decays", 0, 1, 0, 0.3f, 0, 0.25f},
        {"heading x 0: target 0", 0, 0, 1, 0, -1, 0},
        {"heading x 0: decays", 0, 0, 1, 0.03f, -1, 0},
    };
    for (const Case& c : cases) {
        MotTestContext(1, 0, c.cls);
        RacerState* r = Racer(c.dx, c.dz, 100);
        r->yawRate = c.yawRate;
        MotMoveRacer(0, r, 1, c.steering);
        EXPECT_NEAR(r->yawRate, c.want, 1e-6f) << c.what;
    }
    // With x exactly 0 the heading still turns; only the target rate is 0.
    RacerState* r = Racer(0, 1, 100);
    MotMoveRacer(0, r, 1, -1);
    EXPECT_GT(r->heading[0], 0.001f);
    // Airborne racers do not turn.
    r = Racer(1, 0, 100);
    r->airborne = 3;
    MotMoveRacer(0, r, 1, -1);
    MotExpectVec(r->heading, 1, 0, 0, 0);
    EXPECT_EQ(r->yawRate, 0);
}

TEST_F(MotStepTest, DriftByClassAndSnap) {
    // Straight on with yaw rate 0: the drift snaps to 0 on land and sea.
    for (int cls : {0, 1}) {
        MotTestContext(1, 0, cls);
        RacerState* r = Racer(0, 1, 100);
        // Less than one recovery step away from 0, so the update has to stop there and not swing
        // to the other side.
        r->drift = 0.3f;
        MotMoveRacer(0, r, 1, 0);
        EXPECT_EQ(r->drift, 0) << cls;
    }
    // The sky keeps it.
    MotTestContext(1, 0, 2);
    RacerState* r = Racer(0, 1, 100);
    r->drift = 0.3f;
    MotMoveRacer(0, r, 1, 0);
    EXPECT_EQ(r->drift, 0.3f);
}

// Pitch and bank ease towards targets between -1 and 1, by at most 0.04 and 0.03 per sub-step. The
// pitch target follows the speed gained in this sub-step; the bank target is the part of the yaw
// rate above 0.5, divided by 0.3. In the last row the rate first eases from 0.6 to 0.55, the
// target becomes 0.1667, and the bank stops there because 0.15 + 0.03 would pass it.
TEST_F(MotStepTest, PitchAndBank) {
    struct Case {
        const char* what;
        float speed, throttle, pitch, yawRate, bank, wantPitch, wantBank;
    } cases[] = {
        {"accelerating pitches up 0.04", 0, 1, 0, 0, 0, 0.04f, 0},
        {"reaches the target", 100, 1, 0.98f, 0, 0, 1, 0},  // +0.24 x 10 clamps to 1
        {"slowing pitches down", 100, 0, 0, 0, 0, -0.04f, 0},
        {"yaw rate over 0.5 banks", 0, 0, 0, 2, 0, 0, 0.03f},
        {"negative yaw rate banks the other way", 0, 0, 0, -2, 0, 0, -0.03f},
        {"bank reaches 1", 0, 0, 0, 2, 0.99f, 0, 1},
        {"below 0.5 unbanks", 0, 0, 0, 0.3f, 0.5f, 0, 0.47f},
        {"just over 0.5", 0, 0, 0, 0.6f, 0.15f, 0, (0.55f - 0.5f) / 0.3f},
    };
    for (const Case& c : cases) {
        // Heading x 0: the target yaw rate is 0, so the rate only eases by 0.05.
        RacerState* r = Racer(0, 1, c.speed);
        r->throttle = c.throttle;
        r->pitch = c.pitch;
        r->yawRate = c.yawRate;
        r->bank = c.bank;
        MotMoveRacer(0, r, 1, 0);
        EXPECT_NEAR(r->pitch, c.wantPitch, 1e-5f) << c.what;
        EXPECT_NEAR(r->bank, c.wantBank, 1e-5f) << c.what;
    }
}

TEST_F(MotStepTest, MovesAndUpdatesCapsule) {
    RacerState* r = Racer(0, 1, 60);
    r->throttle = 0;
    const float speed = MotGetForwardSpeed(r, 0);
    MotMoveRacer(0, r, 1, 0);
    EXPECT_FLOAT_EQ(r->speed, speed);
    // The move uses the speed after this sub-step's update. About 59.79 gives 9.97 units; the old
    // 60 would give 10 and miss the tolerance.
    MotExpectVec(r->pos, 0, 0, speed * 10 / 60, 1e-4f);
    // Shows that the capsule is placed after the move: from the old position it would start at
    // -22.5.
    MotExpectVec(r->body[0].start, 0, 50, speed * 10 / 60 - 22.5f, 1e-4f);
    EXPECT_EQ(r->contact, 0);
}

// Energy of -1 stops the racer in modes 3, 4 and 7 only, and -0.9 is not low enough. The stop
// comes with one spark burst, and the expected counts start from zero in each case.
TEST_F(MotStepTest, KnockedOutStopsInCombatModes) {
    struct Case {
        int mode;
        float energy;
        bool stops;
    } cases[] = {{3, -1, true}, {4, -1, true}, {7, -1, true}, {0, -1, false},
                 {8, -1, false}, {3, -0.9f, false}};
    for (const Case& c : cases) {
        MotTestContext(1, 0, 0, 0, c.mode);
        RacerState* r = Racer(1, 0, 100);
        r->energy = c.energy;
        MotMoveRacer(0, r, 1, 0);
        EXPECT_EQ(r->speed == 0, c.stops) << c.mode;
        EXPECT_EQ(MotSparkBursts(), c.stops ? 1 : 0) << c.mode;
    }
}

TEST_F(MotStepTest, NotANumberStaysContained) {
    // A broken record must not crash the step or reach outside it.
    RacerState* r = Racer(1, 0, std::numeric_limits<float>::quiet_NaN());
    r->yawRate = std::numeric_limits<float>::infinity();
    // Only the return from the call is tested. The values left in the record are deliberately not
    // checked.
    MotMoveRacer(0, r, 1, 1);
    SUCCEED();
}

}  // namespace
