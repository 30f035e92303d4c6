// The race camera on a small course: flat road, one wall where a case needs
// it. The follow update runs headless; the view application loads the
// library camera of an offscreen GL context and reads it back.
#include "k3/race/rcam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gwlib/src/cam.h"
#include "k3/race/ai.h"
#include "k3/race/coll.h"
#include "k3/race/ctl.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/mot_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/clwriter.h"
#include "tools/lib/datadir.h"

namespace {

using Tris = std::vector<ToolClTriangle>;

// Kept in double, like the expected angles built on it, so that rounding in the expected values
// stays well below the tolerances; the results are narrowed to float only where they are compared.
constexpr double kPi = 3.14159265358979323846;
double Rad(double deg) { return deg * kPi / 180.0; }

// Mech 0's presets: kind 0 starts on preset 1, kinds 1 and 2 on preset 2.
constexpr float kBack1 = 9.5f * 10.0f, kHeight1 = 4.1f * 24.0f, kTarget1 = 3.0f * 24.0f;
// These come to 130 back and 124.8 up, against 95 back, 98.4 up and a target 72 up for preset 1.
// The replay cases rely on the two sets differing to tell which preset is in use.
constexpr float kBack2 = 13.0f * 10.0f, kHeight2 = 5.2f * 24.0f;

// A wall across x0..x1 at z, facing +z (towards a racer at the origin) or -z.
Tris WallAcross(float x0, float x1, float z, bool facingPlusZ) {
    // The order of the end points decides which way the wall faces, so x0 must be the smaller
    // value for facingPlusZ to hold. The wall runs from y -100 to 400, well above the preset eye
    // heights, so an eye cannot pass over it.
    Tris t;
    if (facingPlusZ) ToolClAddWall(&t, x0, z, x1, z, -100, 400, kClWall);
    else ToolClAddWall(&t, x1, z, x0, z, -100, 400, kClWall);
    return t;
}

// Angle in degrees between the racer-to-eye bearing and straight behind.
double BehindAngle(const float eye[3], const float pos[3], const float heading[3]) {
    // Only x and z count, so the eye's height has no influence. The dot product is negated so that
    // an eye directly behind gives 0, one beside the racer 90 and one in front 180. The angle has
    // no sign: it does not tell left from right.
    const double dx = eye[0] - pos[0], dz = eye[2] - pos[2];
    const double l = std::hypot(dx, dz), hl = std::hypot(heading[0], heading[2]);
    const double c = -(dx * heading[0] + dz * heading[2]) / (l * hl);
    // Rounding can push the cosine a hair past 1, where acos returns NaN, hence the clamp. An eye
    // exactly over the racer has length 0 and no bearing, so this helper must not be called for
    // that case.
    return std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / kPi;
}

// Normalises the line from the eye to the point and compares it with dir, so dir has to be of unit
// length as well. The point must not coincide with the eye.
void ExpectDirTo(const float* dir, const float* eye, float x, float y, float z, const char* what) {
    double d[3] = {x - eye[0], y - eye[1], z - eye[2]};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    MotExpectVec(dir, float(d[0] / l), float(d[1] / l), float(d[2] / l), 1e-5f, what);
}

// Reads what was really loaded into the graphics library, so a case can compare it with the copy
// that RcamGetState returns.
Camera LibCamera() {
    Camera c;
    CamGet(&c);
    return c;
}

// Fixture with one course, one race context and a temporary working directory. The usual order is
// LoadScene if walls are needed, then Race, then View, Place and ChaseEye: Race puts the racers
// back on their start places and the eyes on their presets, so anything set before it is
// overwritten. Calling Race again is how a case starts afresh.
class RcamTest : public GlTest {
protected:
    // The data directories must exist before LoadScene writes the course file into them. An empty
    // wall list leaves just the floor, which is enough for cases without obstacles.
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
        LoadScene({});
    }
    // Releases the state that outlives a single case: the dash flag of racer 0, the collision
    // data, the road and the game info. The GL side is torn down last, after everything loaded on
    // top of it.
    void TearDown() override {
        RcrSetDash(0, 0);
        CollFree();
        AiFreeRoad();
        GameInfoReset();
        GlTest::TearDown();
    }
    // Road x -1000..1000, z -1000..1000 at height 0; the ground past x 500 is
    // covered (event 32 under it).
    void LoadScene(const Tris& walls) {
        // The course goes through a real file and the normal loader instead of being handed over
        // in memory. Calling this again in the middle of a case replaces the walls.
        Tris t;
        ToolClAddFloor(&t, -1000, -1000, 1000, 1000, 0, 0, kClRoad);
        ToolClAddFloor(&t, 500, -1000, 1000, 1000, -1, -1, ToolClEvent(32));
        t.insert(t.end(), walls.begin(), walls.end());
        // A failed assertion here leaves only this helper: CollLoad is skipped, but the body of
        // the calling case carries on.
        ASSERT_TRUE(ToolWriteClFile("Data/DAT/K2_C1.dat", t, 50, kToolClCourseMargin));
        CollLoad(0);
    }
    // A race of the kind: racers on mech 0 at x = 200 i facing +z, cameras set up.
    RaceContext* Race(int kind, int humans = 1, int racers = 1, int mode = 1, int courseClass = 0) {
        // The context and the racers have to be complete before RcamInit, which derives the chase
        // eyes from the racers' positions, the race kind and the mode. That is why it comes last.
        MotTestContext(racers, 0, courseClass, 0, mode);
        RaceContext* c = RaceGetContext();
        c->kind = kind;
        c->humanCount = humans;
        // A negative number means no demo is running; the demo case sets its own number after this
        // call.
        c->demoNumber = -1;
        // A positive timer lies past the countdown. With a negative one RcamApplyView could show
        // the start swing instead of the view under test.
        c->raceTimer = 100;
        c->entries = c->entry;
        c->racers = RcrGetState(0);
        // The 200 units between racers let an expected x tell whose camera is being looked at: 0
        // for racer 0, 200 for racer 1.
        for (int i = 0; i < racers; ++i) MotTestRacer(i, 0, 200.0f * float(i), 0, 0, 0, 1);
        const uint32_t padMap[10] = {};
        CtlInit(c, padMap);
        RcamInit(c);
        return c;
    }
    static void View(int racer, uint32_t mode) { CtlSetViewMode(racer, mode); }
    static void Place(int racer, float x, float y, float z) {
        RacerState* r = RcrGetState(racer);
        r->pos[0] = x;
        r->pos[1] = y;
        r->pos[2] = z;
    }
    // Puts the eye somewhere without applying distance, height or walls. RcamUpdateFollow then
    // corrects it, while RcamApplyView alone shows it where it was put.
    static void ChaseEye(int camera, float x, float y, float z) {
        const float e[3] = {x, y, z};
        RcamSetChaseEye(camera, e);
    }

    // Must stay declared before cwd_: members are built in declaration order and the initialiser
    // of cwd_ reads dir_.path(). On destruction cwd_ goes first, while this object still exists.
    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};

// ---- set-up and offsets -------------------------------------------------------------

TEST_F(RcamTest, InitPlacesTheChaseEyeFromThePreset) {
    // The combat row shows the difference between current and wanted offsets. The eye starts at
    // the plain preset, 105 back and 146.4 up, while the wanted values are already scaled: 105 x
    // 3.6 = 378 and 146.4 x 0.875 = 128.1. In the last row x 3000 lies outside the road, so the
    // height counts from the racer: 40 + 98.4 = 138.4.
    struct Case {
        const char* what;
        int kind, mode, mech;
        float x, y;  // racer position (z 0), facing +z
        float back, wantedBack, height, wantedHeight, target, fov;
        float eyeY;
    } cases[] = {
        {"live: preset 1", 0, 1, 0, 0, 0, 95, 95, 98.4f, 98.4f, 72, 85, 98.4f},
        {"replay: preset 2", 1, 1, 2, 0, 0, 160, 160, 148.8f, 148.8f, 96, 85, 148.8f},
        {"combat: wanted stretched", 0, 4, 4, 0, 0, 105, 378, 146.4f, 128.1f, 120, 25, 146.4f},
        {"off the ground: above the racer", 0, 1, 0, 3000, 40, 95, 95, 98.4f, 98.4f, 72, 85,
         138.4f},
    };
    for (const Case& c : cases) {
        // The context is built by hand because Race always puts the racers on mech 0 at height 0,
        // and these rows vary both.
        MotTestContext(1, 0, 0, 0, c.mode);
        RaceContext* x = RaceGetContext();
        x->kind = c.kind;
        x->humanCount = 1;
        x->entries = x->entry;
        x->racers = RcrGetState(0);
        MotTestRacer(0, c.mech, c.x, c.y, 0, 0, 1);
        const uint32_t padMap[10] = {};
        CtlInit(x, padMap);
        RcamInit(x);
        const RcamState s = RcamGetState(0);
        EXPECT_FLOAT_EQ(s.chase.back, c.back) << c.what;
        EXPECT_FLOAT_EQ(s.chase.wantedBack, c.wantedBack) << c.what;
        EXPECT_FLOAT_EQ(s.chase.height, c.height) << c.what;
        EXPECT_FLOAT_EQ(s.chase.wantedHeight, c.wantedHeight) << c.what;
        EXPECT_FLOAT_EQ(s.chase.targetHeight, c.target) << c.what;
        EXPECT_EQ(s.camera.fov, c.fov) << c.what;
        EXPECT_EQ(s.chase.dashFov, c.fov) << c.what;
        EXPECT_EQ(s.camera.followed, 0);
        MotExpectVec(s.chase.eye, c.x, c.eyeY, -c.back, 1e-4f, c.what);
        // The camera eye has to start equal to the chase eye. The velocity is the change between
        // two views, so a difference here would show up as a jump in the first one.
        MotExpectVec(s.camera.eye, c.x, c.eyeY, -c.back, 1e-4f, c.what);
        ExpectDirTo(s.camera.dir, s.camera.eye, c.x, c.y + c.target, 0, c.what);
        EXPECT_EQ(s.camera.speed, 0.0f);
        EXPECT_EQ(s.chase.swinging, 0);
    }
}

// A race with two humans fills camera 1 first. The one-human race that follows also has a second
// racer, who is then moved, yet camera 1 must keep its old eye and its followed racer. The eyes
// are compared exactly, since an untouched value cannot differ even by rounding.
TEST_F(RcamTest, AOnePlayerRaceLeavesTheSecondCamera) {
    Race(0, 2, 2);
    const RcamState before = RcamGetState(1);
    EXPECT_EQ(before.camera.followed, 1);
    MotExpectVec(before.chase.eye, 200, kHeight1, -kBack1, 1e-4f, "camera 1");
    Race(0, 1, 2);
    Place(1, -400, 0, 300);
    RcamUpdateFollow(0);
    const RcamState after = RcamGetState(1);
    EXPECT_EQ(std::vector<float>(after.chase.eye, after.chase.eye + 3),
              std::vector<float>(before.chase.eye, before.chase.eye + 3));
    EXPECT_EQ(after.camera.followed, 1);
}

// Combat, mode 4, scales the presets of views 1 to 3: the distance by 3.6, or 4.5 in view 3, and
// the height by 0.875, so view 1 wants 342 back and 86.1 up. The target height is not scaled, and
// view 0 keeps 5 and 48 in both modes.
TEST_F(RcamTest, ResetOffsetsByViewModeAndSettledState) {
    struct Case {
        int mode;
        uint32_t view;
        float back, height, target;
    } cases[] = {
        {1, 0, 5, 48, 48},
        {1, 3, 140, 156, 84},
        {4, 0, 5, 48, 48},
        {4, 1, 95 * 3.6f, 98.4f * 0.875f, 72},
        {4, 2, 130 * 3.6f, 124.8f * 0.875f, 72},
        {4, 3, 140 * 4.5f, 156 * 0.875f, 84},
    };
    for (const Case& c : cases) {
        Race(0, 1, 1, c.mode);
        // Settled means that the current offsets have reached the wanted ones. In mode 4 the
        // set-up leaves 95 against a wanted 342, so the camera starts unsettled; in mode 1 both
        // are 95.
        EXPECT_EQ(RcamIsSettled(0), c.mode == 4 ? 0 : 1) << "after set-up";
        View(0, c.view);
        RcamResetOffsets(0);
        const RcamState s = RcamGetState(0);
        EXPECT_FLOAT_EQ(s.chase.wantedBack, c.back) << c.mode << "/" << c.view;
        EXPECT_FLOAT_EQ(s.chase.wantedHeight, c.height) << c.mode << "/" << c.view;
        EXPECT_FLOAT_EQ(s.chase.wantedTargetHeight, c.target) << c.mode << "/" << c.view;
        EXPECT_EQ(RcamIsSettled(0), 0) << "until the update";
        // A single update is enough: the offsets take the wanted values at once, without easing
        // towards them.
        RcamUpdateFollow(0);
        EXPECT_EQ(RcamIsSettled(0), 1) << "offsets snap at the next update";
        EXPECT_FLOAT_EQ(RcamGetState(0).chase.back, c.back);
    }
    // Views without presets keep the wanted values.
    Race(0);
    // View 3 is applied first because its 140 is a value the set-up does not produce. Finding 140
    // after each later reset proves that the reset left it alone.
    View(0, 3);
    RcamResetOffsets(0);
    for (uint32_t view : {4u, 5u, 8u, 201u}) {
        View(0, view);
        RcamResetOffsets(0);
        EXPECT_FLOAT_EQ(RcamGetState(0).chase.wantedBack, 140) << view;
    }
    // Indices on either side of the valid range report unsettled instead of reading a camera.
    EXPECT_EQ(RcamIsSettled(-1), 0);
    EXPECT_EQ(RcamIsSettled(4), 0);
}

// ---- follow update ------------------------------------------------------------------

TEST_F(RcamTest, ChaseHoldsTheDistanceOnTheSameBearing) {
    // The eye moves along its own bearing until it is 130 from the racer. The diagonal row starts
    // at (30, -40), a distance of 50, and is scaled by 130 / 50 = 2.6 to (78, -104). Right above
    // the racer there is no bearing, so the racer's heading decides. The starting height of 500
    // must drop to 124.8 in every row.
    struct Case {
        const char* what;
        float x, z;      // chase eye before
        float wx, wz;    // after
    } cases[] = {
        {"too far", 0, -300, 0, -kBack2},
        {"too close", 0, -20, 0, -kBack2},
        {"to the side", 400, 0, kBack2, 0},
        {"diagonal", 30, -40, 78, -104},
        {"straight above: behind the racer", 0, 0, 0, -kBack2},
    };
    for (const Case& c : cases) {
        Race(2);  // chase and height steps only
        ChaseEye(0, c.x, 500, c.z);
        RcamUpdateFollow(0);
        const RcamState s = RcamGetState(0);
        MotExpectVec(s.chase.eye, c.wx, kHeight2, c.wz, 1e-3f, c.what);
        EXPECT_EQ(RcamIsSettled(0), 1) << c.what;
    }
    // Paused: nothing moves.
    RaceContext* x = Race(2);
    // The eye is misplaced in both distance and height, so any step that still ran while paused
    // would show. The tolerance of 0 demands that it stays exactly put.
    ChaseEye(0, 0, 500, -300);
    x->paused = 1;
    RcamUpdateFollow(0);
    MotExpectVec(RcamGetState(0).chase.eye, 0, 500, -300, 0, "paused");
}

TEST_F(RcamTest, WallSearchTurnsTheEyeAwayFromTheWall) {
    // A short wall between the racer and the eye, facing the eye: the first
    // free bearing is 29.5 degrees round (tan 29.5 x 50 > 28).
    LoadScene(WallAcross(-28, 28, -50, false));
    Race(2);
    ChaseEye(0, 0, kHeight2, -300);
    RcamUpdateFollow(0);
    // The eye ends 130 from the racer, turned by 29.5 degrees towards +x: about (64.0, -113.1).
    // Turning changes the bearing but not the distance, so the camera counts as settled.
    const double a = Rad(29.5);
    MotExpectVec(RcamGetState(0).chase.eye, float(kBack2 * std::sin(a)), kHeight2,
                 float(-kBack2 * std::cos(a)), 1e-2f, "first free candidate");
    EXPECT_EQ(RcamIsSettled(0), 1);

    // Every candidate blocked: the eye stays pulled in.
    LoadScene(WallAcross(-2000, 2000, -50, false));
    // The wall now reaches 2000 to each side at a distance of 50, so turning does not get round
    // it. The distance step still brings the eye from 300 to 130 on its old bearing, although the
    // wall stands between it and the racer.
    Race(2);
    ChaseEye(0, 0, kHeight2, -300);
    RcamUpdateFollow(0);
    MotExpectVec(RcamGetState(0).chase.eye, 0, kHeight2, -kBack2, 1e-3f, "all blocked");
}

TEST_F(RcamTest, BlockedPushOutKeepsTheEyeAndShortensTheDistance) {
    // The wall faces the racer this time and stops the eye on its way out from z -20 to z -130,
    // not on its way in.
    LoadScene(WallAcross(-2000, 2000, -50, true));
    for (int cls : {0, 1}) {
        Race(2, 1, 1, 1, cls);
        ChaseEye(0, 0, kHeight2, -20);
        RcamUpdateFollow(0);
        const RcamState s = RcamGetState(0);
        if (cls == 0) {
            // On land the eye stays and the distance shrinks to what it really is, 20. That
            // differs from the wanted 130, so the camera remains unsettled for as long as the wall
            // blocks it, which the second update confirms.
            MotExpectVec(s.chase.eye, 0, kHeight2, -20, 1e-4f, "land");
            EXPECT_FLOAT_EQ(s.chase.back, 20);
            EXPECT_EQ(RcamIsSettled(0), 0);
            RcamUpdateFollow(0);
            EXPECT_EQ(RcamIsSettled(0), 0) << "blocked again";
        } else {
            MotExpectVec(s.chase.eye, 0, kHeight2, -kBack2, 1e-3f, "sea: never moved back");
            EXPECT_EQ(RcamIsSettled(0), 1);
        }
    }
}

TEST_F(RcamTest, SwingStepsAndLimits) {
    // The eye beside the racer swings 2.4 degrees a frame, 38.4 while racer
    // 0 is in view 0 (for every camera).
    struct Case {
        // The start is at 90 degrees, so one step of 2.4 gives 87.6 and one of 38.4 gives 51.6.
        // The third fast step has only 13.2 degrees left and stops at 0 instead of overshooting to
        // the other side.
        uint32_t view0;
        int camera;
        std::vector<double> angles;
    } cases[] = {
        {1, 0, {87.6, 85.2, 82.8}},
        {0, 0, {51.6, 13.2, 0.0}},
        {0, 1, {51.6, 13.2, 0.0}},
        {1, 1, {87.6, 85.2, 82.8}},
    };
    for (const Case& c : cases) {
        Race(0, 2, 2);
        View(0, c.view0);
        // Racer 1 stays in view 1 throughout, so the fast swing of camera 1 in the third row can
        // only come from racer 0's view.
        View(1, 1);
        const RacerState* r = RcrGetState(c.camera);
        ChaseEye(c.camera, r->pos[0] + kBack1, kHeight1, 0);
        for (size_t f = 0; f < c.angles.size(); ++f) {
            RcamUpdateFollow(c.camera);
            const RcamState s = RcamGetState(c.camera);
            EXPECT_NEAR(BehindAngle(s.chase.eye, r->pos, r->heading), c.angles[f], 0.02)
                << "view " << c.view0 << " camera " << c.camera << " frame " << f;
            // The swing turns the eye around the racer and must not change the distance, or it
            // would work against the distance step.
            EXPECT_NEAR(std::hypot(s.chase.eye[0] - r->pos[0], s.chase.eye[2] - r->pos[2]), kBack1,
                        1e-3);
        }
    }
    // A racer turning 30 degrees a frame: the step grows by 2.4 a frame and
    // the eye lags by the largest angle left over.
    Race(0);
    RacerState* r = RcrGetState(0);
    // Each pair is the step and the lag after it. The lag grows by 30 and shrinks by the step: 30
    // - 2.4 = 27.6, then 57.6 - 4.8 = 52.8, then 82.8 - 7.2 = 75.6.
    const double want[3][2] = {{2.4, 27.6}, {4.8, 52.8}, {7.2, 75.6}};
    double yaw = 0;
    for (const auto& w : want) {
        yaw += 30;
        // Only the heading turns. The racer stays in place, so the whole change in angle comes
        // from the turn and the swing.
        r->heading[0] = float(std::sin(Rad(yaw)));
        r->heading[2] = float(std::cos(Rad(yaw)));
        RcamUpdateFollow(0);
        const RcamState s = RcamGetState(0);
        EXPECT_NEAR(s.chase.lastSwingStep, w[0], 0.01) << yaw;
        EXPECT_NEAR(s.chase.swingLag, w[1], 0.01) << yaw;
        EXPECT_NEAR(BehindAngle(s.chase.eye, r->pos, r->heading), w[1], 0.01) << yaw;
        EXPECT_EQ(s.chase.swinging, 1);
    }
    // A finished racer's eye does not swing.
    Race(0);
    // Set after Race, which prepares a fresh context. The eye then starts beside the racer, where
    // an unfinished one would swing to 87.6 degrees.
    RaceGetContext()->entry[0].finished = 1;
    ChaseEye(0, kBack1, kHeight1, 0);
    RcamUpdateFollow(0);
    EXPECT_NEAR(BehindAngle(RcamGetState(0).chase.eye, r->pos, r->heading), 90.0, 1e-3);
}

TEST_F(RcamTest, BlockedSwingMovesAlongTheWallLine) {
    // The push-out from (30, -30) hits the wall at z -50: the eye stays, and
    // the swing takes it along z = -30 to the turned bearing.
    LoadScene(WallAcross(-2000, 2000, -50, true));
    // At (30, -30) the bearing is 45 degrees behind. Moving out to 95 on it would reach z -67,
    // past the wall. One swing step leaves 42.6 degrees, and that bearing crosses z = -30 at x =
    // 30 x tan 42.6, about 27.6.
    Race(0);
    ChaseEye(0, 30, kHeight1, -30);
    RcamUpdateFollow(0);
    const RcamState s = RcamGetState(0);
    MotExpectVec(s.chase.eye, float(30.0 * std::tan(Rad(42.6))), kHeight1, -30, 1e-3f, "crossing");
    EXPECT_NEAR(s.chase.lastSwingStep, 2.4, 1e-4);
    EXPECT_EQ(RcamIsSettled(0), 0);

    // Kept straight above the racer (distance 0): no bearing, no swing.
    Race(0);
    // The wall is still loaded. Without it the eye would go out behind the racer; here that way is
    // blocked, so the eye stays overhead and the distance becomes 0. The swing has to skip this
    // case because it has no angle to work from.
    ChaseEye(0, 0, kHeight1, 0);
    RcamUpdateFollow(0);
    const RcamState above = RcamGetState(0);
    MotExpectVec(above.chase.eye, 0, kHeight1, 0, 1e-4f, "above the racer");
    EXPECT_EQ(above.chase.back, 0.0f);
    EXPECT_EQ(above.chase.swinging, 0);
    EXPECT_EQ(above.chase.lastSwingStep, 0.0f);
}

TEST_F(RcamTest, HeightAboveTheGroundOrTheJumpingRacer) {
    // The height normally counts from the ground, so a racer at 250 who is not jumping still gets
    // an eye at 124.8. The jump flag switches the base to the racer, giving 374.8. With neither
    // ground nor jump there is no base, and the old height stays.
    struct Case {
        const char* what;
        float racerX, racerY;
        bool jump;
        float eyeY, want;
    } cases[] = {
        {"over the road", 0, 0, false, 500, kHeight2},
        {"racer high, not jumping", 0, 250, false, 500, kHeight2},
        {"jumping: above the racer", 0, 250, true, 500, 250 + kHeight2},
        {"no ground: height kept", 3000, 0, false, 500, 500},
    };
    for (const Case& c : cases) {
        Race(2);
        Place(0, c.racerX, c.racerY, 0);
        RcrGetState(0)->jump = c.jump ? 1 : 0;
        // The eye already stands at the wanted distance behind the racer, so the distance step has
        // nothing to do and only the height can change.
        ChaseEye(0, c.racerX, c.eyeY, -kBack2);
        RcamUpdateFollow(0);
        EXPECT_NEAR(RcamGetState(0).chase.eye[1], c.want, 1e-3) << c.what;
    }
}

// ---- view application -----------------------------------------------------------------

TEST_F(RcamTest, ChaseViewsAndDashWidening) {
    // Applying a view only reads the chase eye and does not recompute it. All five views therefore
    // show the set-up position, although views 0 and 3 have other presets; those take effect
    // through RcamResetOffsets and the next follow update.
    for (uint32_t view : {0u, 1u, 2u, 3u, 7u}) {
        Race(0);
        View(0, view);
        RcamApplyView(0);
        const RcamState s = RcamGetState(0);
        MotExpectVec(s.camera.eye, 0, kHeight1, -kBack1, 0, "chase eye");
        ExpectDirTo(s.camera.dir, s.camera.eye, 0, kTarget1, 0, "chase target");
        EXPECT_EQ(s.camera.fov, 85.0f) << view;
        EXPECT_EQ(LibCamera().fovy, 85.0f) << view;
    }
    RaceContext* x = Race(0);
    View(0, 2);
    RcrSetDash(0, 1);
    // The field of view grows by 2 with each application: 87 on the first and 115 on the
    // fifteenth. The sixteenth checks that it stops there.
    for (int f = 1; f <= 16; ++f) {
        RcamApplyView(0);
        EXPECT_EQ(RcamGetState(0).camera.fov, std::min(85.0f + 2.0f * float(f), 115.0f)) << f;
    }
    x->paused = 1;
    RcamApplyView(0);
    EXPECT_EQ(RcamGetState(0).camera.fov, 115.0f) << "paused";
    x->paused = 0;
    // View 8 shows F0 at once; the widened value waits for the chase view.
    View(0, 8);
    RcrSetDash(0, 0);
    // The dash has ended, yet the stored width stays at 115 because view 8 neither uses nor
    // narrows it. The next loop therefore has to begin at 113, not at 85.
    RcamApplyView(0);
    EXPECT_EQ(RcamGetState(0).camera.fov, 85.0f);
    EXPECT_EQ(RcamGetState(0).chase.dashFov, 115.0f);
    View(0, 2);
    // Narrowing mirrors widening: 2 less per application, back at 85 on the fifteenth, and the
    // sixteenth must not go below it.
    for (int f = 1; f <= 16; ++f) {
        RcamApplyView(0);
        EXPECT_EQ(RcamGetState(0).camera.fov, std::max(115.0f - 2.0f * float(f), 85.0f)) << f;
    }
}

TEST_F(RcamTest, StartSwingInTheCountdown) {
    // The swing position is t = -timer - 90. From 180 down to 120 the eye holds still in front,
    // 120 away. At 60 it is halfway round, with distance and height halfway too: (120 + 95) / 2 =
    // 107.5 and (26.4 + 98.4) / 2 = 62.4. At 0 it meets the chase eye, so the picture does not
    // jump when the race starts.
    struct Case {
        int mode, timer;
        float x, y, z;
        float fov;
    } cases[] = {
        {1, -270, 0, 26.4f, 120, 85},     // t 180: in front
        {1, -210, 0, 26.4f, 120, 85},     // t 120
        {1, -150, 107.5f, 62.4f, 0, 85},  // t 60: beside
        {1, -90, 0, kHeight1, -kBack1, 85},  // t 0: behind
        {4, -270, 0, 198.4f, 180, 25},
    };
    for (const Case& c : cases) {
        RaceContext* x = Race(0, 1, 1, c.mode);
        x->raceTimer = c.timer;
        View(0, 2);
        // A dash in a chase view would widen the first frame to 87. Expecting the plain 85, or 25
        // in combat, shows that the start swing ignores it.
        RcrSetDash(0, 1);
        RcamApplyView(0);
        const RcamState s = RcamGetState(0);
        MotExpectVec(s.camera.eye, c.x, c.y, c.z, 2e-3f, ("timer " + std::to_string(c.timer)).c_str());
        ExpectDirTo(s.camera.dir, s.camera.eye, 0, kTarget1, 0, "target");
        EXPECT_EQ(s.camera.fov, c.fov) << "F0 whatever the view";
    }
    // Not in a replay.
    RaceContext* x = Race(1);
    // The timer is the same as in the first row, but a race of kind 1 goes straight to its chase
    // eye on preset 2.
    x->raceTimer = -270;
    View(0, 1);
    RcamApplyView(0);
    MotExpectVec(RcamGetState(0).camera.eye, 0, kHeight2, -kBack2, 1e-4f, "replay countdown");
}

TEST_F(RcamTest, FinishViewFromInFront) {
    // The distance goes along +z, the heading, so the eye looks back at the racer's front. The
    // offsets depend on the mech and also on the course class: the last row is the only one in
    // class 2.
    struct Case {
        int mech, cls;
        float back, height, target;
    } cases[] = {
        {0, 0, 95, 20, 17}, {2, 0, 160, 30, 17}, {4, 0, 170, 61, 17},
        {9, 0, 170, 61, 17}, {5, 2, 68, 14, 45},
    };
    for (const Case& c : cases) {
        Race(0, 1, 1, 1, c.cls);
        // The racer was set up on mech 0 and only the entry changes here, so the offsets must be
        // looked up from the entry's mechId when the view is applied.
        RaceGetContext()->entry[0].mechId = c.mech;
        // The start height of body 0 raises the eye but not the target: mech 0 gets an eye at 12 +
        // 20 = 32 while the view still aims at 17.
        RcrGetState(0)->body[0].start[1] = 12;
        View(0, 5);
        RcamApplyView(0);
        const RcamState s = RcamGetState(0);
        MotExpectVec(s.camera.eye, 0, 12 + c.height, c.back, 1e-3f, ("mech " + std::to_string(c.mech)).c_str());
        ExpectDirTo(s.camera.dir, s.camera.eye, 0, c.target, 0, "finish target");
        EXPECT_EQ(s.camera.fov, 85.0f);
    }
}

TEST_F(RcamTest, OrbitViewsAroundTheRacer) {
    // Two views further means a quarter turn at the same radius. The eye stands 30 above the road,
    // found under the eye and not under the racer: with the racer at x -950 the eye lands at
    // -1100, off the road, and rises to 60. A racer at -100 does not pull the eye down. Course 1
    // changes the height and course 3 the radius.
    struct Case {
        const char* what;
        int courseId;
        uint32_t view;
        float racerX, racerY;
        float x, y, z;  // eye relative to the racer's x, absolute y
    } cases[] = {
        {"view 8: behind", 0, 8, 0, 0, 0, 30, -150},
        {"view 10: a quarter round", 0, 10, 0, 0, -150, 30, 0},
        {"view 12: in front", 0, 12, 0, 0, 0, 30, 150},
        {"view 14", 0, 14, 0, 0, 150, 30, 0},
        {"no road below: raised again", 0, 10, -950, 0, -150, 60, 0},
        {"below the road: on it", 0, 8, 0, -100, 0, 30, -150},
        {"course 1's distance", 1, 8, 0, 0, 0, 80, -150},
        {"course 3's distance", 3, 12, 0, 0, 0, 30, 90},
    };
    for (const Case& c : cases) {
        // The course number reaches the camera through the loaded road. The collision course is
        // the same small one in every row.
        AiLoadRoad(c.courseId);
        Race(0);
        Place(0, c.racerX, c.racerY, 0);
        ChaseEye(0, c.racerX, kHeight1, -kBack1);
        View(0, c.view);
        RcamApplyView(0);
        const RcamState s = RcamGetState(0);
        MotExpectVec(s.camera.eye, c.racerX + c.x, c.y, c.z, 1e-3f, c.what);
        // The target follows the racer even where the eye does not: for the racer at -100 the view
        // aims down at y -28.
        ExpectDirTo(s.camera.dir, s.camera.eye, c.racerX, c.racerY + kTarget1, 0, c.what);
        EXPECT_EQ(s.camera.fov, 85.0f);
    }
}

TEST_F(RcamTest, LowAndSideViewsTiltWithTheGroundAndResetAfter) {
    // A normal leaning 10 degrees towards +x becomes a roll of -10 and one leaning towards +z a
    // pitch of 10. In view 16 the pitch also lifts the eye, which sits 5 behind: 2 + 5 x sin 10 is
    // about 2.87.
    const double s10 = std::sin(Rad(10)), c10 = std::cos(Rad(10));
    struct Case {
        uint32_t view;
        float normal[3];
        float x, y, z;
        float angles[3];
    } cases[] = {
        {16, {0, 1, 0}, 0, 2, -5, {0, 0, 0}},
        {17, {0, 1, 0}, 12, 7, -25, {0, 0, 0}},
        {18, {0, 1, 0}, -12, 7, -25, {0, 0, 0}},
        {17, {float(s10), float(c10), 0}, 12, 7, -25, {0, 0, -10}},
        {16, {0, float(c10), float(s10)}, 0, 2 + 5 * float(s10), -5, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        Race(0, 2, 2);
        std::copy(c.normal, c.normal + 3, RcrGetState(0)->normal);
        View(0, c.view);
        RcamApplyView(0);
        const RcamState s = RcamGetState(0);
        MotExpectVec(s.camera.eye, c.x, c.y, c.z, 1e-4f, "low view eye");
        // The direction stays level whatever the normal is. The tilt lives only in the library
        // camera's extra angles, so code that reads dir does not see it.
        MotExpectVec(s.camera.dir, 0, 0, 1, 1e-5f, "level, along the heading");
        const Camera lib = LibCamera();
        MotExpectVec(lib.extraAngles, c.angles[0], c.angles[1], c.angles[2], 1e-3f, "tilt");
        // The next view of either viewport starts level.
        View(1, 1);
        RcamApplyView(1);
        MotExpectVec(LibCamera().extraAngles, 0, 0, 0, 0, "other viewport");
        // The low view is applied once more to bring the tilt back. Without this the angles would
        // already be 0 from viewport 1, and the check after the chase view would prove nothing.
        RcamApplyView(0);
        View(0, 1);
        RcamApplyView(0);
        MotExpectVec(LibCamera().extraAngles, 0, 0, 0, 0, "same viewport, chase");
    }
}

TEST_F(RcamTest, CourseCamerasZoomWithDistance) {
    // A zoom of 0 marks the rows whose view finds no course camera. Those have to fall back to the
    // chase eye and the plain field of view.
    struct Case {
        const char* what;
        int courseId, mode;
        uint32_t view;
        float x, y, z, zoom;
    } cases[] = {
        {"course 0", 0, 1, 201, -3150, 238, -2240, 6000},
        {"mirrored", 5, 1, 201, 3150, 238, -2240, 6000},
        {"row 5 raised", 10, 1, 521, 1000, 710, -1000, 10000},
        {"the last key", 10, 1, 525, 800, 700, 800, 80000},
        {"view 6 names none", 0, 1, 6, 0, 0, 0, 0},
        {"a key of no camera", 0, 1, 300, 0, 0, 0, 0},
        {"combat cut", 10, 4, 1005, -650, 400, -900, 5000},
        {"combat cut, group 2", 10, 4, 2011, 2250, 50, 750, 8000},
    };
    for (const Case& c : cases) {
        // The three distances cover both limits and the range between. With a zoom of 6000, 10
        // units would give thousands of degrees and is cut to 50, 1000 units give 23.9, and 100000
        // give less than 0.1 and are raised to 3.
        for (float distance : {10.0f, 1000.0f, 100000.0f}) {
            AiLoadRoad(c.courseId);
            Race(0, 1, 1, c.mode);
            const float f0 = c.mode == 4 ? 25.0f : 85.0f;
            // The racer stands 10 below the camera because the view aims 10 above the racer, which
            // makes the expected direction level. The distance for the zoom is measured to the
            // racer's own position, hence the 10 in the hypot further down.
            Place(0, c.x + distance, c.y - 10, c.z);
            ChaseEye(0, c.x + distance, kHeight1, c.z - kBack1);
            View(0, c.view);
            RcamApplyView(0);
            const RcamState s = RcamGetState(0);
            if (c.zoom == 0) {
                MotExpectVec(s.camera.eye, c.x + distance, kHeight1, c.z - kBack1, 0, c.what);
                EXPECT_EQ(s.camera.fov, f0) << c.what;
                continue;
            }
            MotExpectVec(s.camera.eye, c.x, c.y, c.z, 0, c.what);
            ExpectDirTo(s.camera.dir, s.camera.eye, c.x + distance, c.y, c.z, c.what);
            const float d = std::hypot(distance, 10.0f) / 10.0f;
            const float want = std::clamp(c.zoom / std::pow(d, 1.2f), 3.0f, 50.0f);
            EXPECT_NEAR(s.camera.fov, want, 1e-3) << c.what << " at " << distance;
            EXPECT_NEAR(LibCamera().fovy, want, 1e-3) << c.what;
        }
    }
}

TEST_F(RcamTest, ReplayShowsTheWatchedRacer) {
    AiLoadRoad(0);
    RaceContext* x = Race(1, 1, 3);
    x->watched = 2;
    // Racer 0's course view only lets the watched racer take over. What is shown comes from racer
    // 2's own view 8, an orbit of radius 150, and not from camera 201.
    View(0, 201);
    View(2, 8);
    RcamApplyView(0);
    const RcamState s = RcamGetState(0);
    const float* p = RcrGetState(2)->pos;
    EXPECT_NEAR(std::hypot(s.camera.eye[0] - p[0], s.camera.eye[2] - p[2]), 150.0, 1e-3) << "racer 2's orbit";
    // Not while racer 0 has a chase view.
    View(0, 1);
    RcamApplyView(0);
    MotExpectVec(RcamGetState(0).camera.eye, 0, kHeight2, -kBack2, 1e-4f, "own chase view");
}

TEST_F(RcamTest, ModeOneDemoCameraByTimer) {
    // The toggle is 1 in the countdown and flips at multiples of 170; it
    // names the racer shown, and the view follows the timer once racer 0 has
    // a lap.
    struct Case {
        int timer, laps;
        float back;       // camera 0's wanted back afterwards
        int orbitRacer;   // the racer an orbit view circles, or -1
        int chaseRacer;   // the racer a chase view looks at, or -1
        bool fixed412;
    } cases[] = {
        {-10, 0, kBack2, 1, -1, false},  // no lap yet: view 12
        {1000, 0, kBack2, 1, -1, false},
        {1000, 1, 5, -1, 1, false},      // view 0, with its offsets
        {1190, 1, 5, -1, 0, false},      // the toggle flips to racer 0
        {1300, 1, kBack2, 1, -1, false}, // view 12
        {2100, 1, kBack2, -1, -1, true}, // course camera 412
    };
    for (const Case& c : cases) {
        AiLoadRoad(0);
        RaceContext* x = Race(1, 1, 2);
        // Racer 1 moves away from racer 0 so that an orbit of one cannot pass for an orbit of the
        // other.
        Place(1, 0, 0, 400);
        x->demoNumber = 2;
        // The toggle survives from one call to the next. Applying a view once in the countdown
        // puts it at 1, so each row starts from the same state whatever the row before it left.
        x->raceTimer = -1;
        RcamApplyView(0);
        x->raceTimer = c.timer;
        x->entry[0].laps = c.laps;
        RcamApplyView(1);  // a mode-1 demo shows camera 0 whatever is asked
        const RcamState s = RcamGetState(0);
        EXPECT_FLOAT_EQ(s.chase.wantedBack, c.back) << c.timer;
        if (c.orbitRacer >= 0) {
            const float* p = RcrGetState(c.orbitRacer)->pos;
            EXPECT_NEAR(std::hypot(s.camera.eye[0] - p[0], s.camera.eye[2] - p[2]), 150.0, 1e-3) << c.timer;
        }
        if (c.chaseRacer >= 0) {
            const float* p = RcrGetState(c.chaseRacer)->pos;
            MotExpectVec(s.camera.eye, 0, kHeight2, -kBack2, 1e-4f, "camera 0's chase eye");
            // The eye stays with racer 0 while the direction goes to the toggled racer. The target
            // height is still 72, since the offsets of view 0 wait for a follow update that does
            // not run here.
            ExpectDirTo(s.camera.dir, s.camera.eye, p[0], p[1] + kTarget1, p[2], "the toggled racer");
        }
        if (c.fixed412) MotExpectVec(s.camera.eye, -6550, 217, 581, 0, "camera 412");
    }
}

// ---- level of detail, viewports, accessors --------------------------------------------

TEST_F(RcamTest, LevelOfDetailBands) {
    // Camera 201 looks along +x at a racer 1000 units away: field of view
    // 6000 / 100^1.2 = 23.9.
    struct Case {
        const char* what;
        int kind, stage;
        float dx, dz;  // point relative to the eye
        int want;
    } cases[] = {
        {"distance: near, off the cone", 0, 0, 90, 90, 0},
        {"distance: behind within 200", 0, 0, -150, 0, 0},
        {"distance: behind", 0, 0, -300, 0, 6},
        {"distance: in the cone", 0, 0, 300, 0, 0},
        {"distance: off the cone", 0, 0, 300, 300, 6},
        {"distance: 3000 on stage 5", 0, 5, 3000, 0, 0},
        {"distance: 3000 on stage 6", 0, 6, 3000, 0, 6},
        {"distance: 3000 on stage 12", 0, 12, 3000, 0, 6},
        {"distance: past 4000", 0, 0, 4500, 0, 6},
        {"zoomed: near, scaled past 200", 1, 0, 150, 0, 0},
        {"zoomed: near, off the cone", 1, 0, 90, 90, 6},
        {"zoomed: within 200 after scaling", 1, 0, 100, 0, 0},
        {"zoomed: no far limit", 1, 6, 5000, 0, 0},
        {"zoomed: behind", 1, 0, -150, 0, 6},
    };
    for (const Case& c : cases) {
        AiLoadRoad(0);
        RaceContext* x = Race(c.kind);
        x->stage = c.stage;
        Place(0, -3150 + 1000, 228, -2240);
        View(0, 201);
        RcamApplyView(0);
        // An assertion, not an expectation: the cone in the rows is that of this field of view, so
        // the levels would mean nothing with another one.
        ASSERT_NEAR(RcamGetState(0).camera.fov, 23.9, 0.05);
        const float point[3] = {-3150 + c.dx, 238, -2240 + c.dz};
        const float heading[3] = {0, 0, 1};
        EXPECT_EQ(RcamGetLodLevel(0, point, heading), c.want) << c.what;
    }
    // Another kind with a chase view judges by distance.
    RaceContext* x = Race(1);
    x->stage = 6;
    RcamApplyView(0);
    // Straight ahead at 3000, the zoomed rule would give 0. Level 6 shows that a chase view
    // returns to the distance rule, where stage 6 cuts such a point off.
    const float far[3] = {0, 0, 3000};
    EXPECT_EQ(RcamGetLodLevel(0, far, far), 6);
}

TEST_F(RcamTest, SplitScreenViewports) {
    struct Case {
        int count, number;
        int want[4];
    } cases[] = {
        {1, 1, {0, 0, 640, 480}}, {2, 1, {0, 240, 640, 240}}, {2, 2, {0, 0, 640, 240}},
        {1, 2, {0, 0, 640, 480}}, {2, 3, {7, 7, 7, 7}},       {3, 1, {7, 7, 7, 7}},
        {0, 1, {7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        // The sevens are a marker. Counts or numbers outside the supported ones must leave the
        // viewport alone, so the marker is what those rows expect to read back.
        CamSetViewport(7, 7, 7, 7);
        RcamSetViewport(c.count, c.number);
        int v[4];
        CamGetViewport(&v[0], &v[1], &v[2], &v[3]);
        EXPECT_EQ(std::vector<int>(v, v + 4), std::vector<int>(c.want, c.want + 4))
            << c.count << "/" << c.number;
    }
    // With an odd height the half is rounded down: 481 / 2 gives 240, so both the offset and the
    // height stay whole pixels.
    Reopen(640, 481);
    RcamSetViewport(2, 1);
    int v[4];
    CamGetViewport(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{0, 240, 640, 240}));
}

TEST_F(RcamTest, AccessorsVelocityAndCover) {
    RaceContext* x = Race(0, 2, 3);
    View(0, 1);
    View(1, 1);
    RcamApplyView(0);
    RcamApplyView(1);
    // The nines show whether a call wrote its output at all, which a starting value of 0 would
    // hide.
    float eye[3] = {9, 9, 9}, dir[3] = {9, 9, 9}, vel[3] = {9, 9, 9}, speed = 9;
    RcamGetEyeAndDir(1, eye, dir);
    MotExpectVec(eye, 200, kHeight1, -kBack1, 0, "racer 1's camera");
    RcamGetVelocity(1, &speed, vel);
    EXPECT_EQ(speed, 0.0f) << "the first view stands where the set-up put the eye";
    MotExpectVec(vel, 0, 0, 0, 0, "first velocity");
    // Nobody follows racer 2.
    float e2[3] = {9, 9, 9}, d2[3] = {9, 9, 9}, v2[3] = {9, 9, 9}, s2 = 9;
    RcamGetEyeAndDir(2, e2, d2);
    RcamGetVelocity(2, &s2, v2);
    MotExpectVec(e2, 9, 9, 9, 0, "untouched eye");
    MotExpectVec(d2, 9, 9, 9, 0, "untouched dir");
    MotExpectVec(v2, 9, 9, 9, 0, "untouched velocity");
    // The speed is the exception for a racer whom no camera follows: it is set to 0, while the
    // eye, direction and velocity vectors stay as the caller left them.
    EXPECT_EQ(s2, 0.0f);
    EXPECT_EQ(RcamGetZone(2), 0);
    // Moving the eye 10 along x: velocity 10, speed 30; paused it stays.
    ChaseEye(0, 10, kHeight1, -kBack1);
    RcamApplyView(0);
    RcamGetVelocity(0, &speed, vel);
    MotExpectVec(vel, 10, 0, 0, 1e-4f, "velocity");
    // The speed is three times the length of the velocity vector, not the length itself.
    EXPECT_NEAR(speed, 30, 1e-4);
    x->paused = 1;
    // The eye moves another 30 units while paused, so a velocity computed from it would no longer
    // be 10.
    ChaseEye(0, 40, kHeight1, -kBack1);
    RcamApplyView(0);
    RcamGetVelocity(0, &speed, vel);
    MotExpectVec(vel, 10, 0, 0, 1e-4f, "paused");
    x->paused = 0;
    // Covered ground under the eye past x 500.
    EXPECT_EQ(RcamGetZone(0), 0);
    // The zone is looked up under the eye, not under the racer, who is still at x 0. The view must
    // be applied once more before the new position counts.
    ChaseEye(0, 700, kHeight1, -kBack1);
    RcamApplyView(0);
    EXPECT_EQ(RcamGetZone(0), 1);

    // The calls the game leaves unused.
    EXPECT_EQ(RcamGetFollowedRacer(1), 1);
    RcrGetState(1)->node[0] = 17;
    EXPECT_EQ(RcamGetFollowedNode(1), 17);
    float cdir[3], ceye[3], cdir2[3];
    RcamGetCameraDir(1, cdir);
    RcamGetCameraEyeAndDir(1, ceye, cdir2);
    MotExpectVec(ceye, 200, kHeight1, -kBack1, 0, "camera 1 eye");
    MotExpectVec(cdir, cdir2[0], cdir2[1], cdir2[2], 0, "camera 1 dir");
    float out[3];
    // A point is both moved and rotated, so the camera's own eye lands on the origin. A direction
    // is only rotated and ends on -z, where an OpenGL camera looks.
    RcamTransformPoint(1, ceye, out);
    MotExpectVec(out, 0, 0, 0, 1e-3f, "the eye in eye space");
    RcamTransformDir(1, cdir, out);
    MotExpectVec(out, 0, 0, -1, 1e-5f, "the view direction in eye space");
}

TEST_F(RcamTest, FixedProjections) {
    RcamSetDefaultProjection();
    const Camera d = LibCamera();
    EXPECT_EQ(d.fovy, 20.0f);
    EXPECT_EQ(d.nearPlane, 2.0f);
    EXPECT_EQ(d.farPlane, 65535.0f);
    // The origin view takes the one-human entry of the course class, as the
    // last one-player race of that class wrote it.
    struct Case {
        const char* what;
        int humans, mode;  // of a sea race set up first; 0 humans: none
        void (*view)();
        float fovy;
        float eye[3], target[3];
    } cases[] = {
        {"fixed view", 0, 0, RcamSetFixedView, 20, {0, 29, 71}, {0, 0, -150}},
        {"origin, after a combat race", 1, 4, RcamSetOriginView, 25, {0, 0, 0}, {0, 0, -1}},
        {"origin, after a race", 1, 1, RcamSetOriginView, 85, {0, 0, 0}, {0, 0, -1}},
        {"origin: two players write another entry", 2, 4, RcamSetOriginView, 85, {0, 0, 0},
         {0, 0, -1}},
    };
    for (const Case& c : cases) {
        // The race is set up only for its side effect on the stored field of view. The last
        // argument picks course class 1, which has to match in all rows for them to share the
        // entry.
        if (c.humans > 0) Race(0, c.humans, c.humans, c.mode, 1);
        c.view();
        const Camera lib = LibCamera();
        EXPECT_EQ(lib.fovy, c.fovy) << c.what;
        MotExpectVec(lib.eye, c.eye[0], c.eye[1], c.eye[2], 0, c.what);
        MotExpectVec(lib.target, c.target[0], c.target[1], c.target[2], 0, c.what);
    }
}

}  // namespace
