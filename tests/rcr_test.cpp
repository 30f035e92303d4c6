// Racer records: the grid and set-up, handling rows, road nodes and laps,
// throttle, damage, side steps, body twist, flights, history, contacts,
// capsules, and the racer shapes of the collision service.
#include "k3/race/rcr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "k3/combat/se.h"
#include "k3/race/ai.h"
#include "k3/race/coll.h"
#include "k3/race/ctl.h"
#include "k3/race/ghost.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/shell/gameinfo.h"
#include "tests/support/lock_fixture.h"
#include "tests/support/mot_fixture.h"
#include "tools/lib/roadwriter.h"

namespace {

using Calls = std::vector<std::string>;

// Shared fixture for the racer record tests. It layers a reset of the game information over the
// base course set-up, so that values one test stores there, as ContactHoldAndLog does, do not
// carry over into the next. WriteRoad lets a test replace the road of a course with nodes it has
// chosen itself.
class RcrTest : public MotCourseTest {
protected:
    void SetUp() override {
        // The base set-up runs first; the reset then has the last word on the game information
        // before the test body starts.
        MotCourseTest::SetUp();
        GameInfoReset();
    }
    // A road line of the course id's file (both lines), in world coordinates.
    void WriteRoad(int courseId, const std::vector<ToolRoadNode>& nodes) {
        const int row = AiGetRoadRowFor(courseId, nullptr);
        for (int l = 0; l < 2; ++l)
            ASSERT_TRUE(ToolWriteRoadFile(std::string("Data/DAT/") + AiRoadFileTable[row][l], 0,
                                          nodes, row >= 5));
        AiLoadRoad(courseId);
        ASSERT_EQ(AiGetNodeCount(0), int(nodes.size()));
    }
};

// The tolerance is relative for large values and absolute for small ones: a wanted 199.8 may be
// off by about 0.02, while a wanted 0.14 or 0 may be off by 0.0001.
void ExpectNear(float got, float want, const std::string& what) {
    EXPECT_NEAR(got, want, 1e-4f * std::fmax(1.0f, std::fabs(want))) << what;
}

// ---- grid and set-up ---------------------------------------------------------------

TEST_F(RcrTest, StartingGrid) {
    // The rank is an input, copied into the racer's entry; the position and heading are what
    // set-up must make of it.
    struct Racer {
        int rank;
        float x, y, z, hx, hz;
    };
    // Rank, not record order, picks the grid place. In the second case record 0 holds rank 2 and
    // must stand at z -550, while rank 1 stands at z -950. The sideways offset is taken from x
    // -3400: 50 on land gives -3350 and -3450, 80 at sea with two humans gives -3320 and -3480,
    // and 150 in the sky gives -3250 and -3550.
    struct Case {
        const char* what;
        int courseId, mode, courseClass, humans;
        std::vector<Racer> racers;
    } cases[] = {
        {"course 0, one racer", 0, 1, 0, 1, {{1, -3400, 0, -950, 0, -1}}},
        {"course 0, two racers", 0, 1, 0, 1,
         {{2, -3450, 0, -550, 0, -1}, {1, -3350, 0, -950, 0, -1}}},
        {"mode 8: one point", 0, 8, 0, 2, {{2, -3400, 0, -950, 0, -1}, {1, -3400, 0, -950, 0, -1}}},
        {"id 10: the others at (400, 0, 50), facing alternates", 10, 1, 0, 1,
         {{1, 50, 1000, 100, 1, 0}, {2, 400, 0, 50, -1, 0}, {3, 400, 0, 50, 1, 0}}},
        {"id 11: facing alternates", 11, 1, 0, 1,
         {{1, 600, 0, -50, -1, 0}, {2, 0, 0, -50, 1, 0}, {3, 1400, 0, -50, -1, 0}}},
        {"id 18: x and z scaled, y not", 18, 1, 0, 1, {{1, -100, 300, 0, 1, 0}}},
        {"id 22: scale 1.25", 22, 1, 0, 1, {{1, 1475, 2000, -9100, 0, -1}}},
        {"id 26: no direction, one point", 26, 1, 0, 1,
         {{2, 0, 100, 0, 0, 0}, {1, 0, 100, 0, 0, 0}}},
        {"sea, two humans: 80 aside", 0, 1, 1, 2,
         {{1, -3320, 0, -950, 0, -1}, {2, -3480, 0, -550, 0, -1}}},
        {"sea, one human: 50 aside", 0, 1, 1, 1,
         {{1, -3350, 0, -950, 0, -1}, {2, -3450, 0, -550, 0, -1}}},
        {"sky: 150 aside", 0, 1, 2, 1, {{1, -3250, 0, -950, 0, -1}, {2, -3550, 0, -550, 0, -1}}},
    };
    for (const Case& c : cases) {
        const int n = int(c.racers.size());
        MotTestContext(n, c.courseId, c.courseClass, 0, c.mode);
        RaceContext* x = RaceGetContext();
        // The human count, ranks and mechs have to be in the context before RcrInit, which places
        // the racers from them. The sea cases differ in nothing but this count, yet expect 80 or
        // 50 aside.
        x->humanCount = c.humans;
        for (int i = 0; i < n; ++i) {
            x->entry[i].rank = c.racers[i].rank;
            x->entry[i].mechId = 0;
        }
        const uint32_t pads[10] = {};
        RcrInit(x, pads);
        // Set-up also has to point the context at the global records, so that code going through
        // either one sees the same racers.
        EXPECT_EQ(x->racers, RcrGetState(0));
        for (int i = 0; i < n; ++i) {
            const RacerState* r = RcrGetState(i);
            const Racer& w = c.racers[i];
            const std::string what = std::string(c.what) + ", racer " + std::to_string(i);
            // Positions may be off by a hundredth of a unit; headings get no tolerance, since the
            // expected ones are whole unit axes or zero.
            MotExpectVec(r->pos, w.x, w.y, w.z, 1e-2f, what.c_str());
            MotExpectVec(r->heading, w.hx, 0, w.hz, 0, what.c_str());
        }
    }
}

// Checks how the race kind and course class decide who drives a racer and what its assist word
// becomes. With two humans, racer 2 is the computer's in kinds 0 and 1, and kind 2 hands over the
// humans' racers as well.
TEST_F(RcrTest, SetUpFlagsByKindAndClass) {
    struct Case {
        const char* what;
        int kind, courseClass;
        uint8_t computer[3];
        uint32_t assist[3];
    } cases[] = {
        {"live, land", 0, 0, {0, 0, 1}, {1, 1, 0}},
        {"replay, land", 1, 0, {0, 0, 1}, {1, 1, 0}},
        {"kind 2: the computer drives all", 2, 0, {1, 1, 1}, {0, 0, 0}},
        {"sea: humans take their pad-map entry", 0, 1, {0, 0, 1}, {7, 9, 1}},
        {"sky: no assist", 0, 2, {0, 0, 1}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        MotTestContext(3, 0, c.courseClass);
        RaceContext* x = RaceGetContext();
        x->kind = c.kind;
        x->humanCount = 2;
        // The three pad entries differ from one another and from 0 and 1, so the source of an
        // assist value can be told. At sea racers 0 and 1 must show 7 and 9, while the computer's
        // racer 2 must show 1 and not its own entry, 3.
        const uint32_t pads[10] = {7, 9, 3};
        RcrInit(x, pads);
        for (int i = 0; i < 3; ++i) {
            const RacerState* r = RcrGetState(i);
            EXPECT_EQ(r->computer, c.computer[i]) << c.what << ", racer " << i;
            EXPECT_EQ(r->assist, c.assist[i]) << c.what << ", racer " << i;
            EXPECT_EQ(r->energy, 1.0f) << c.what;
            if (c.courseClass == 0) {
                // The turn gain follows the computer flag set just before.
                ExpectNear(r->turnCoef, c.computer[i] ? 4.68f : 4.3095f, c.what);
            }
        }
    }
}

// Seeds a record with leftovers and runs set-up over it, to pin down which fields start afresh and
// which survive from the race before. The history ring, the brake and capsules 1 and 2 survive;
// the side step, the release flag and the energy do not.
TEST_F(RcrTest, SetUpClearsTheSideStepAndKeepsTheRest) {
    MotTestContext(2);
    // Starts from blank records, so that the only leftovers are the ones planted below.
    for (int i = 0; i < kRcrMax; ++i) *RcrGetState(i) = RacerState{};
    RacerState* r = RcrGetState(0);
    r->sideStepRequest = 1;
    r->sideStepCooldown = 7;
    r->historyIndex = 2;
    r->history[1][0] = 11.0f;
    r->capHistory[2][3][1] = 12.0f;
    r->brake = 0.75f;
    r->body[1].impulse[0] = 13.0f;
    r->body[2].radius = 14.0f;
    r->body[0].impulse[2] = 15.0f;
    r->released = 1;
    // The context holds two racers, so record 5 lies outside the race. It gets values that set-up
    // would overwrite, such as an energy of 0.25 against the fresh 1.0.
    RacerState* beyond = RcrGetState(5);
    beyond->energy = 0.25f;
    beyond->pos[0] = 99.0f;
    const RacerState keptBeyond = *beyond;

    const uint32_t pads[10] = {};
    RcrInit(RaceGetContext(), pads);
    EXPECT_EQ(r->sideStepRequest, 0) << "a replay must not inherit its race's side step";
    EXPECT_EQ(r->sideStepCooldown, 0);
    EXPECT_EQ(r->historyIndex, 2);
    EXPECT_EQ(r->history[1][0], 11.0f);
    EXPECT_EQ(r->capHistory[2][3][1], 12.0f);
    EXPECT_EQ(r->brake, 0.75f);
    EXPECT_EQ(r->body[1].impulse[0], 13.0f);
    EXPECT_EQ(r->body[2].radius, 14.0f);
    EXPECT_EQ(r->body[0].impulse[2], 0.0f) << "capsule 0 is set up afresh";
    EXPECT_EQ(r->released, 0);
    EXPECT_EQ(r->energy, 1.0f);
    EXPECT_EQ(std::memcmp(beyond, &keptBeyond, sizeof keptBeyond), 0)
        << "records beyond the racer count are left alone";
}

// Checks the handling values derived from a mech's row, the course class and the driver. The hit
// radius is half the length plus the radius: 45 / 2 + 21 = 43.5 for mech 0, and 37.5 / 2 + 51 =
// 69.75 for mech 4. The zero rows show which values do not rest on the row alone: the mass divisor
// stays at 0.33 or 0.2, and the computer's sky turn gain is 19.2 for mech 11 just as for mech 8.
TEST_F(RcrTest, HandlingRows) {
    struct Case {
        const char* what;
        int courseClass, mech;
        bool computer;
        float mass, maxSpeed, turn, contactA, wall, height, radius, length, hit;
    } cases[] = {
        {"land mech 0, human", 0, 0, false, 0.14146341f, 199.8f, 4.3095f, 4.2f, 0.9604f, 50, 21,
         45, 43.5f},
        {"land mech 4, computer", 0, 4, true, 0.13942308f, 186.85f, 4.68f, 4.6f, 0.9801f, 50, 51,
         37.5f, 69.75f},
        {"land mech 2, human", 0, 2, false, 0.14646465f, 197.95f, 4.47525f, 5.0f, 1.0f, 40, 27, 55,
         54.5f},
        {"land mech 9, human", 0, 9, false, 0.13942308f, 203.5f, 4.641f, 4.6f, 0.9801f, 50, 37.5f,
         32.5f, 53.75f},
        {"sea mech 0: land row, sea constants", 1, 0, false, 0.16097561f, 113.4f, 5.967f, 4.2f,
         0.9604f, 50, 21, 45, 43.5f},
        {"sky mech 8, computer", 2, 8, true, 0.09852217f, 259.2f, 19.2f, 3.8f, 0.9409f, 50, 21, 45,
         43.5f},
        {"sea mech 9: zero row", 1, 9, false, 0.33f, 0, 0, -35, 0, 0, 0, 0, 0},
        {"sky mech 11: zero row, computer", 2, 11, true, 0.2f, 0, 19.2f, -35, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        MotTestContext(1, 0, c.courseClass);
        RacerState* r = MotTestRacer(0, c.mech, 0, 0, 0, 1, 0, c.computer);
        ExpectNear(r->massDivisor, c.mass, std::string(c.what) + ": mass divisor");
        ExpectNear(r->maxSpeed, c.maxSpeed, std::string(c.what) + ": maximum speed");
        ExpectNear(r->turnCoef, c.turn, std::string(c.what) + ": turn");
        ExpectNear(r->contactMassA, c.contactA, std::string(c.what) + ": contact mass A");
        // Unlike contact mass A, this one is the same for every case, zero rows included.
        EXPECT_EQ(r->contactMassB, 5.0f) << c.what;
        ExpectNear(r->wallFactor, c.wall, std::string(c.what) + ": wall factor");
        ExpectNear(r->capHeight, c.height, std::string(c.what) + ": capsule height");
        ExpectNear(r->body[0].radius, c.radius, std::string(c.what) + ": radius");
        ExpectNear(r->body[0].length, c.length, std::string(c.what) + ": length");
        // The half length is stored separately but must stay tied to the capsule length; the
        // capsule's start point is offset by it.
        ExpectNear(r->capHalfLength, c.length / 2, std::string(c.what) + ": half length");
        ExpectNear(r->hitRadius, c.hit, std::string(c.what) + ": hit radius");
        EXPECT_EQ(r->driftScale, 1.0f) << c.what;
    }
}

// Fills a record with a byte pattern, applies the parameters and sorts the fields into those
// cleared, those kept and those placed from the new pose.
TEST_F(RcrTest, ApplyParamsClearsTheStateAndPlacesCapsuleZero) {
    MotTestContext(1);
    RacerState* r = RcrGetState(0);
    // Repeating 0x3F gives a float of about 0.747 and large non-zero integers. A field that was
    // not cleared therefore stands out, and the floats are ordinary numbers that compare equal to
    // themselves, which a NaN would not.
    std::memset(r, 0x3F, sizeof *r);
    // The computer flag is an input to the turn gain, so it gets a real value in place of the
    // pattern.
    r->computer = 0;
    RacerState pattern;
    std::memset(&pattern, 0x3F, sizeof pattern);
    // The direction has length 1, since 0.36 + 0.64 = 1, so offsets along it can be worked out
    // directly from capsule lengths.
    const float pos[3] = {100, 20, 300}, dir[3] = {0.6f, 0, 0.8f};
    RcrApplyParams(0, 0, pos, dir, r);

    const float zeroF[] = {r->speed,     r->sideSpeed,  r->grip[0],     r->grip[3],  r->yawRate,
                           r->poseWord[0], r->poseWord[1], r->throttle, r->bank,     r->startSpeed,
                           r->spare1[0], r->spare1[1],  r->pitch,       r->spare2,   r->arcBase,
                           r->arcUpSpeed, r->easedAngle, r->drift,      r->prevDrift,
                           r->body[0].impulse[0], r->body[0].spare[5]};
    for (float v : zeroF) EXPECT_EQ(v, 0.0f);
    const int32_t zeroI[] = {r->lap,        r->node[0],    r->node[1],     r->prevNode[1],
                             r->rawNode[0], r->prevRawNode[1], r->nodeGap, r->areaId,
                             r->spare0,     r->dashFrames, r->arcFrames,   r->airborne,
                             r->lastFlight, r->spare3,     r->contactHold, r->dash};
    for (int32_t v : zeroI) EXPECT_EQ(v, 0);
    const uint8_t zeroB[] = {r->wrongWay, r->subStepFlag, r->contact,  r->jump,    r->jumpRamp,
                             r->released, r->finishArea,  r->event8,   r->probeMode, r->event32};
    for (uint8_t v : zeroB) EXPECT_EQ(v, 0);

    // Kept from the race before.
    EXPECT_EQ(r->historyIndex, pattern.historyIndex);
    EXPECT_EQ(r->history[2][1], pattern.history[2][1]);
    EXPECT_EQ(r->capHistory[1][3][2], pattern.capHistory[1][3][2]);
    EXPECT_EQ(r->brake, pattern.brake);
    EXPECT_EQ(r->sideStepRequest, pattern.sideStepRequest);
    EXPECT_EQ(r->sideStepCooldown, pattern.sideStepCooldown);
    // Compares capsules 1 and 2 as one block; only capsule 0 belongs to what the parameters set.
    EXPECT_EQ(std::memcmp(&r->body[1], &pattern.body[1], 2 * sizeof(RacerCapsule)), 0);

    MotExpectVec(r->pos, 100, 20, 300, 0);
    MotExpectVec(r->heading, 0.6f, 0, 0.8f, 0);
    MotExpectVec(r->normal, 0, 1, 0, 0);
    // Capsule 0 follows the new pose at once: contact tests read it from the first step.
    MotExpectVec(r->body[0].axis, 0.6f, 0, 0.8f, 0, "capsule axis");
    // The start lies half a capsule length behind the position and one capsule height above it.
    // For mech 0 that is 22.5 back, so 0.6 * 22.5 = 13.5 in x and 0.8 * 22.5 = 18 in z, and 20 +
    // 50 = 70 in y.
    MotExpectVec(r->body[0].start, 100 - 13.5f, 70, 300 - 18, 1e-3f, "capsule start");
    // The footprint kept in the record must match, byte for byte, one worked out again from the
    // finished record, so it cannot lag behind the new pose.
    float foot[4][3];
    MotGetFootprint(r, foot);
    EXPECT_EQ(std::memcmp(foot, r->footprint, sizeof foot), 0);
}

// ---- road nodes and laps -----------------------------------------------------------

// Eight nodes on a circle of 400 round the origin, looped, for course 0.
std::vector<ToolRoadNode> Circle8() {
    // Nodes stand 45 degrees apart, and their direction is the tangent towards the next higher
    // index. Node 0 is at (400, 0, 0) facing +z and node 2 at (0, 0, 400) facing -x, up to
    // rounding; WrongWay depends on the latter.
    std::vector<ToolRoadNode> v;
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * 0.78539816f;
        v.push_back({400.0f * std::cos(a), 0, 400.0f * std::sin(a), -std::sin(a), std::cos(a), 100});
    }
    return v;
}

// Moves a racer from node to node and checks the lap after each move. Going from node 7 to 0 adds
// a lap and going from 0 to 7 takes it back, so driving to and fro over the line gains nothing.
// Before release, backing over the line holds the node at 0 while the raw node goes on to 7 and 6,
// and the lap drops to -1 until the racer returns.
TEST_F(RcrTest, LapsOverNodeZeroAndTheGridHold) {
    WriteRoad(0, Circle8());
    // The node whose position the racer is put on, then the lap, raw node and held node expected
    // after that step.
    struct Step {
        int toward, lap, raw, node;
    };
    struct Case {
        const char* what;
        bool released;
        int startNode;
        std::vector<Step> steps;
    } cases[] = {
        {"forward over the line and back", true, 6,
         {{7, 0, 7, 7}, {0, 1, 0, 0}, {1, 1, 1, 1}, {0, 1, 0, 0}, {7, 0, 7, 7}, {6, 0, 6, 6},
          {7, 0, 7, 7}, {0, 1, 0, 0}}},
        {"on the grid: node 0 holds, laps count raw", false, 0,
         {{7, -1, 7, 0}, {6, -1, 6, 0}, {7, -1, 7, 0}, {0, 0, 0, 0}, {1, 0, 1, 1}, {0, 0, 0, 0},
          {7, -1, 7, 0}}},
    };
    for (const Case& c : cases) {
        MotTestContext(1);
        RacerState* r = MotTestRacer(0, 0, 0, 0, 0, 1, 0);
        r->released = c.released ? 1 : 0;
        // Current and previous nodes start out equal on both lines, so the first step is measured
        // from the start node and not from a leftover.
        for (int l = 0; l < 2; ++l)
            r->node[l] = r->rawNode[l] = r->prevNode[l] = r->prevRawNode[l] = c.startNode;
        for (size_t s = 0; s < c.steps.size(); ++s) {
            const Step& w = c.steps[s];
            AiGetNodePos(0, w.toward, r->pos);
            // The order matters: the node update works out the current and previous nodes, and the
            // lap count then reads the move over the line from them.
            RcrUpdateRoadNodes(0);
            RcrCountLap(0);
            const std::string what = std::string(c.what) + ", step " + std::to_string(s);
            EXPECT_EQ(r->lap, w.lap) << what;
            EXPECT_EQ(r->rawNode[0], w.raw) << what;
            EXPECT_EQ(r->node[0], w.node) << what;
            EXPECT_EQ(r->node[1], w.node) << what << " (line 1)";
        }
    }
}

// On a one-node road, node 0 is both the first and the last node. Staying on it must not be taken
// for a crossing, however many steps go by.
TEST_F(RcrTest, OneNodeLineCountsNoLap) {
    WriteRoad(0, {{0, 0, 0, 1, 0, 100}});
    MotTestContext(1);
    RacerState* r = MotTestRacer(0, 0, 10, 0, 10, 1, 0);
    for (int i = 0; i < 4; ++i) {
        RcrUpdateRoadNodes(0);
        RcrCountLap(0);
    }
    EXPECT_EQ(r->rawNode[0], 0);
    EXPECT_EQ(r->lap, 0);
}

// At node 2 the road runs towards -x, so the cosine between heading and road is simply -hx. The
// flag stays off when driving square to the road (0) and at -0.45, but is on at -0.55, -0.71 and
// -1; the limit therefore lies between -0.45 and -0.55.
TEST_F(RcrTest, WrongWay) {
    WriteRoad(0, Circle8());
    struct Case {
        float hx, hz;
        int wrong;
    } cases[] = {{-1, 0, 0}, {1, 0, 1}, {0, 1, 0}, {0.7071068f, -0.7071068f, 1}, {0.55f, 0.8351647f, 1}, {0.45f, 0.8930286f, 0}};
    for (const Case& c : cases) {
        MotTestContext(1);
        RacerState* r = MotTestRacer(0, 0, 0, 0, 400, c.hx, c.hz);  // at node 2, heading -x
        r->rawNode[0] = r->node[0] = 2;
        RcrUpdateRoadNodes(0);
        // The expected flags hold only for the road direction at node 2, so the case stops here if
        // the update settled on another node.
        ASSERT_EQ(r->rawNode[0], 2);
        EXPECT_EQ(r->wrongWay, c.wrong) << c.hx << ", " << c.hz;
    }
}

// Checks how far along the road set-up searches for the starting node. The raw node ends at 30 on
// both courses, although node 45 is the one at the grid point. The held node gets to 45 on course
// 0 but stops at 9 on course 12.
TEST_F(RcrTest, SetUpFindsRoadNodesWithinItsReach) {
    struct Case {
        int courseId;
        float gridX, gridZ, dirZ;
        int node, raw;
    } cases[] = {{0, -3400, -950, -1, 45, 30}, {12, 0, -50, 1, 9, 30}};
    for (const Case& c : cases) {
        std::vector<ToolRoadNode> nodes;
        // A straight row of nodes 20 apart, laid so that node 45 falls on the grid point. A search
        // that ends at node 30 is thus 300 units short, and one that ends at node 9 is 720 short.
        for (int k = 0; k < 100; ++k)
            nodes.push_back({c.gridX, 0, c.gridZ + c.dirZ * 20.0f * float(k - 45), 0, c.dirZ, 100});
        WriteRoad(c.courseId, nodes);
        MotTestContext(1, c.courseId);
        const uint32_t pads[10] = {};
        RcrInit(RaceGetContext(), pads);
        const RacerState* r = RcrGetState(0);
        MotExpectVec(r->pos, c.gridX, 0, c.gridZ, 1e-2f);
        for (int l = 0; l < 2; ++l) {
            EXPECT_EQ(r->node[l], c.node) << "course " << c.courseId << " line " << l;
            EXPECT_EQ(r->prevNode[l], c.node) << "course " << c.courseId << " line " << l;
            EXPECT_EQ(r->rawNode[l], c.raw) << "course " << c.courseId << " line " << l;
            EXPECT_EQ(r->prevRawNode[l], c.raw) << "course " << c.courseId << " line " << l;
        }
    }
}

// ---- the racer sub-step ------------------------------------------------------------

TEST_F(RcrTest, ThrottleWithBrakeAndDash) {
    // The brake bites hard: 0.05 already halves full throttle, and a full brake leaves 0. Dash
    // word 1 with a target overrides the brake and gives 5; without one it passes the raw 0.7
    // through, even at full brake. Dash word 2 leaves the throttle on its usual path. The dash
    // frame count goes from 3 to 4 only when a dash and a target come together, and otherwise
    // falls to 0.
    struct Case {
        const char* what;
        int dash;
        bool target;
        float throttle, brake;
        float want;
        int dashFrames;
    } cases[] = {
        {"throttle", 0, false, 1, 0, 1, 0},
        {"full brake", 0, false, 1, 1, 0, 0},
        {"light brake", 0, false, 1, 0.05f, 0.5f, 0},
        {"half throttle", 0, false, 0.5f, 0, 0.5f, 0},
        {"above 1", 0, false, 2, 0, 1, 0},
        {"below 0", 0, true, -1, 0, 0, 0},
        {"dash with a target", 1, true, 1, 1, 5, 4},
        {"dash without a target: raw throttle", 1, false, 0.7f, 1, 0.7f, 0},
        {"dash word 2 with a target", 2, true, 1, 0, 1, 4},
        {"dash word 2 without a target", 2, false, 1, 0.05f, 0.5f, 0},
    };
    for (const Case& c : cases) {
        MotTestContext(1);
        ControlRecord controls[10] = {};
        RaceGetContext()->controls = controls;
        RacerState* r = MotTestRacer(0, 0, 0, 0, 0, 1, 0);
        r->released = 0;
        r->dash = c.dash;
        r->dashFrames = 3;
        // Speed and drift get distinct values, because the step must save them as the start speed
        // and previous drift before it changes anything.
        r->speed = 12.0f;
        r->drift = 6.0f;
        LockTestSetTarget(0, c.target);
        controls[0].throttle = c.throttle;
        controls[0].brake = c.brake;
        RcrStep(0);
        EXPECT_FLOAT_EQ(r->throttle, c.want) << c.what;
        EXPECT_EQ(r->dashFrames, c.dashFrames) << c.what;
        EXPECT_EQ(r->brake, c.brake) << c.what;
        EXPECT_EQ(r->startSpeed, 12.0f) << c.what;
        EXPECT_EQ(r->prevDrift, 6.0f) << c.what;
        // The context points at an array local to this pass of the loop, so the pointer is dropped
        // before the array goes out of scope.
        RaceGetContext()->controls = nullptr;
    }
    LockTestClear();
}

// The amount is limited to the range 0 to 1 before it is subtracted, and the energy stops at -1.
// So 3 takes 1 and leaves 0, a negative amount heals nothing, and -0.5 hit by 1 ends at -1 rather
// than -1.5. Once the race is decided, neither the energy changes nor a cut-in starts.
TEST_F(RcrTest, Damage) {
    struct Case {
        const char* what;
        int racer;
        bool decided;
        float energy, amount;
        int cutIn;
        float want;
        Calls cutIns;
    } cases[] = {
        {"negative amount", 0, false, 1, -0.5f, 0, 1, {}},
        {"3.0 takes 1.0", 0, false, 1, 3, 0, 0, {}},
        {"below zero", 0, false, 0.5f, 1, 0, -0.5f, {}},
        {"not below -1", 0, false, -0.5f, 1, 0, -1, {}},
        {"cut-in on side 0 for racer 0", 0, false, 1, 0.25f, 1, 0.75f, {"0"}},
        {"cut-in on side 1 for the others", 3, false, 1, 0.25f, 1, 0.75f, {"1"}},
        {"decided: nothing", 1, true, 1, 0.25f, 1, 1, {}},
    };
    for (const Case& c : cases) {
        MotTestContext(4);
        RaceGetContext()->decided = c.decided ? 1 : 0;
        RcrGetState(c.racer)->energy = c.energy;
        RcrDamage(c.racer, c.amount, c.cutIn);
        EXPECT_FLOAT_EQ(RcrGetState(c.racer)->energy, c.want) << c.what;
        EXPECT_EQ(MotCutIns(), c.cutIns) << c.what;
    }
}

// A non-zero request is accepted only at cool-down 0 and then starts it at 20. A request of 0
// withdraws the pending one at any time but leaves the cool-down running. After 19 ticks the count
// is 1 and request 3 is still refused; one more tick brings 0, a further tick stays at 0, and then
// 3 is accepted.
TEST_F(RcrTest, SideStepRequestAndCoolDown) {
    // 'R' + value asks, 'T' ticks; (request, cool-down) after each.
    struct Op {
        char op;
        int value, request, cooldown;
    } ops[] = {{'R', 1, 1, 20}, {'R', 2, 1, 20}, {'R', 0, 0, 20}, {'T', 19, 0, 1},
               {'R', 3, 0, 1},  {'T', 1, 0, 0},  {'T', 1, 0, 0},  {'R', 3, 3, 20}};
    MotTestContext(1);
    MotTestRacer(0, 0, 0, 0, 0, 1, 0);
    int i = 0;
    for (const Op& o : ops) {
        if (o.op == 'R') {
            RcrRequestSideStep(0, o.value);
        } else {
            for (int k = 0; k < o.value; ++k) RcrTickSideStepCooldown(0);
        }
        EXPECT_EQ(RcrGetSideStepRequest(0), o.request) << "op " << i;
        EXPECT_EQ(RcrGetSideStepCooldown(0), o.cooldown) << "op " << i;
        ++i;
    }
}

// The angle moves by at most 2.5 a call towards a target set by steering and drift, and is kept
// within 55 either way. Full steering is worth 25 for racer 0 and 50 for racer 1. From 24 towards
// 25 it lands on 25 without overshooting; from 60 one step would give 57.5, which the limit cuts
// to 55.
TEST_F(RcrTest, EasedBodyAngle) {
    struct Case {
        int racer;
        float steering, drift, start;
        int calls;
        float want;
    } cases[] = {
        {0, 1, 0, 0, 1, -2.5f},  {0, 1, 0, 0, 30, -25},   {1, 1, 0, 0, 30, -50},
        {0, -1, 0, 24, 1, 25},   {1, -1, 40, 0, 60, 55},  {1, 1, -40, 0, 60, -55},
        {0, 0, 10, 60, 1, 55},   {2, 0.5f, 3, 0, 2, -5},
    };
    for (const Case& c : cases) {
        MotTestContext(3);
        ControlRecord controls[10] = {};
        RaceGetContext()->controls = controls;
        controls[c.racer].steering = c.steering;
        RacerState* r = MotTestRacer(c.racer, 0, 0, 0, 0, 1, 0);
        r->drift = c.drift;
        r->easedAngle = c.start;
        for (int k = 0; k < c.calls; ++k) RcrEaseAngle(c.racer);
        EXPECT_FLOAT_EQ(r->easedAngle, c.want)
            << "racer " << c.racer << " steering " << c.steering << " drift " << c.drift;
        EXPECT_EQ(RcrGetEasedAngle(c.racer), r->easedAngle);
        RaceGetContext()->controls = nullptr;
    }
}

// The airborne count rises by one for each frame in the air. On landing it moves into the last
// flight, which lasts a single frame: three frames up give 1, 2, 3, then 0 with a last flight of
// 3, then 0 and 0. Clip 5 is asked for at take-off and clip 0 at landing. At sea a height of 5 is
// too low to count as a flight, while 20 is enough.
TEST_F(RcrTest, FlightsCountedByGroundFollowing) {
    struct Case {
        const char* what;
        int courseClass, racer;
        float seaHeight;
        std::vector<int> jump, airborne, lastFlight;
        std::vector<Calls> clips;
        int landingCues;
    } cases[] = {
        {"human on land", 0, 0, 0, {1, 1, 1, 0, 0}, {1, 2, 3, 0, 0}, {0, 0, 0, 3, 0},
         {{"5"}, {}, {}, {"0"}, {}}, 1},
        {"computer on land", 0, 1, 0, {1, 1, 0}, {1, 2, 0}, {0, 0, 2}, {{"5"}, {}, {"0"}}, 0},
        {"sky", 2, 0, 0, {1, 0}, {1, 0}, {0, 1}, {{"5"}, {"0"}}, 1},
        {"sea, low: no flight", 1, 0, 5, {1, 1}, {0, 0}, {0, 0}, {{}, {}}, 0},
        {"sea, high", 1, 0, 20, {1, 0}, {1, 0}, {0, 1}, {{"5"}, {"0"}}, 1},
    };
    for (const Case& c : cases) {
        MotTestContext(2, 0, c.courseClass);
        for (int i = 0; i < 2; ++i) MotTestRacer(i, 0, 0, 0, 0, 1, 0, i == 1)->released = 0;
        RacerState* r = RcrGetState(c.racer);
        r->spare1[1] = c.seaHeight;
        int cues = 0;
        for (size_t k = 0; k < c.jump.size(); ++k) {
            // Cues are cleared each frame so that the running total counts landings, not one cue
            // seen again on later frames.
            SeClearCues();
            r->jump = uint8_t(c.jump[k]);
            // Resetting the model empties the pending clip, so whatever is pending after ground
            // following was asked for in this very frame; a negative value means none was.
            MdlResetRacer(c.racer);
            RcrFollowGround(c.racer);
            const int32_t pending = MdlGetAnim(c.racer)->pending;
            const std::string what = std::string(c.what) + ", frame " + std::to_string(k);
            EXPECT_EQ(r->airborne, c.airborne[k]) << what;
            EXPECT_EQ(r->lastFlight, c.lastFlight[k]) << what;
            EXPECT_EQ(pending < 0 ? Calls{} : Calls{std::to_string(pending)}, c.clips[k]) << what;
            cues += SeGetCue(c.racer, 0);
        }
        EXPECT_EQ(cues, c.landingCues) << c.what << ": landing sounds, humans only";
    }
}

// The index runs downwards and wraps: from 0 the pushes go to slots 3, 2, 1, 0 and 3 again. The
// fifth push overwrites the first, so four entries are kept.
TEST_F(RcrTest, HistoryRing) {
    MotTestContext(1);
    RacerState* r = MotTestRacer(0, 0, 0, 0, 0, 1, 0);
    r->historyIndex = 0;
    const int indices[] = {3, 2, 1, 0, 3};
    for (int s = 0; s < 5; ++s) {
        r->pos[0] = float(s + 1);
        // Each capsule gets its own tens digit, so a history stored under the wrong capsule would
        // show: capsule 2 on the fifth push holds 25.
        for (int c = 0; c < 3; ++c) r->body[c].start[2] = float(10 * c + s + 1);
        RcrPushHistory(0);
        EXPECT_EQ(r->historyIndex, indices[s]) << "push " << s;
    }
    // The newest at the index, each slot after it one sub-step older.
    for (int k = 0; k < 4; ++k) {
        // Walking upwards from the index goes back in time. With the index at 3 after five pushes,
        // slots 3, 0, 1 and 2 hold 5, 4, 3 and 2.
        const int i = (r->historyIndex + k) & 3;
        EXPECT_EQ(r->history[i][0], float(5 - k)) << "age " << k;
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(r->capHistory[c][i][2], float(10 * c + 5 - k)) << "capsule " << c;
    }
}

// Follows contact flags through the hold timer, the sound cue, the log and the replay. A contact
// sets the hold to 20; without one it counts down and stops at 0. The cue sounds only if the hold
// had run out, so racer 2 going from 7 to 20 is silent while racer 0 going from 0 to 20 is heard.
TEST_F(RcrTest, ContactHoldAndLog) {
    MotTestContext(3);
    GameInfoSet(21, 0, 0, -1);
    GhostReset();
    // One recorded frame. The kind decides whether it is logged: the kind 1 frame still updates
    // the holds but leaves no entry in the log.
    struct Frame {
        int kind;
        uint8_t contact[3];
        int holdsBefore[3];  // -1: as left by the frame before
        int holds[3];
        Calls cues;
    } frames[] = {
        {0, {1, 0, 1}, {0, 5, 7}, {20, 4, 20}, {"0"}},
        {1, {0, 1, 0}, {-1, -1, -1}, {19, 20, 19}, {}},
        {0, {0, 0, 1}, {-1, 0, -1}, {18, 0, 20}, {}},
        {0, {0, 1, 0}, {-1, -1, -1}, {17, 20, 19}, {"1"}},
    };
    RcrGetState(5)->contact = 1;  // beyond the racer count
    for (const Frame& f : frames) {
        RaceGetContext()->kind = f.kind;
        for (int i = 0; i < 3; ++i) {
            RcrGetState(i)->contact = f.contact[i];
            if (f.holdsBefore[i] >= 0) RcrGetState(i)->contactHold = f.holdsBefore[i];
        }
        SeClearCues();
        RcrRecordContacts();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(RcrGetState(i)->contactHold, f.holds[i]) << "racer " << i;
        Calls cued;
        for (int i = 0; i < 4; ++i)
            if (SeGetCue(i, 1)) cued.push_back(std::to_string(i));
        EXPECT_EQ(cued, f.cues);
    }
    // Only the live frames went to the log, racers beyond the count as 0.
    const uint8_t logged[3][10] = {
        {1, 0, 1}, {0, 0, 1}, {0, 1, 0}};
    // Entries are read back in the order they were written: the first, third and fourth frames.
    // The seven values not listed in each row are zero, and for racer 5 that matters, since its
    // flag is set.
    for (const auto& want : logged) {
        uint8_t flags[10];
        ASSERT_TRUE(GhostReadContacts(flags));
        for (int i = 0; i < 10; ++i) EXPECT_EQ(flags[i], want[i]) << "racer " << i;
    }

    RcrClearContacts();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(RcrGetState(i)->contact, 0);
    EXPECT_EQ(RcrGetState(5)->contact, 1) << "beyond the racer count";

    // Replayed flags by rank.
    GhostReset();
    RaceGetContext()->kind = 0;
    // Only racer 2 is in contact, so a replayed flag can be traced to one record.
    for (int i = 0; i < 3; ++i) RcrGetState(i)->contact = uint8_t(i == 2);
    RcrRecordContacts();
    RaceContext* x = RaceGetContext();
    // The ranks are dealt out after the frame was logged, which shows that the log goes by racer
    // index and is matched to ranks later. Racer 2 now holds rank 1, so rank 1 is the one that
    // must report contact.
    x->entry[0].rank = 2;
    x->entry[1].rank = 3;
    x->entry[2].rank = 1;
    RcrReplayContacts();
    EXPECT_EQ(RcrGetReplayContactByRank(1), 1);
    EXPECT_EQ(RcrGetReplayContactByRank(2), 0);
    EXPECT_EQ(RcrGetReplayContactByRank(3), 0);
    EXPECT_EQ(RcrGetReplayContactByRank(4), 0) << "no racer holds rank 4";
}

// The lookup takes a rank and returns the record of the racer holding it, or null when no racer in
// the race does. Ranks 3, 1, 2 for racers 0 to 2 make an index mistaken for a rank show up.
TEST_F(RcrTest, FindByRank) {
    MotTestContext(3);
    RaceContext* x = RaceGetContext();
    const int ranks[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) x->entry[i].rank = ranks[i];
    // Rank 4 does exist in the table, but in an entry past the three racers, so the search must
    // stop at the racer count and return null.
    x->entry[5].rank = 4;
    struct Case {
        int rank, racer;
    } cases[] = {{1, 1}, {2, 2}, {3, 0}, {4, -1}, {0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(RcrFindByEntry(c.rank), c.racer < 0 ? nullptr : RcrGetState(c.racer)) << c.rank;
}

// Capsule calls accept indices 0 to 2. For any other index tried, the setter leaves the whole
// record untouched, the point getter does not write its output, and the radius getter returns -1.
TEST_F(RcrTest, CapsuleIndices) {
    MotTestContext(1);
    RacerState* r = MotTestRacer(0, 0, 0, 0, 0, 1, 0);
    for (int c = 0; c < 3; ++c) {
        r->body[c].radius = 10.0f + float(c);
        r->body[c].start[0] = 20.0f + float(c);
    }
    for (int c : {-1, 0, 1, 2, 3, 100}) {
        const bool valid = c >= 0 && c <= 2;
        // Taken afresh for each index, since the valid ones do change the record.
        const RacerState before = *r;
        const float impulse[3] = {1, 2, 3};
        RcrSetBodyImpulse(0, c, impulse);
        if (valid) {
            MotExpectVec(r->body[c].impulse, 1, 2, 3, 0);
        } else {
            EXPECT_EQ(std::memcmp(r, &before, sizeof before), 0) << "capsule " << c;
        }
        // The sevens serve as a marker: if they are still there after the call, nothing was
        // written.
        float point[3] = {7, 7, 7};
        RcrGetBodyPoint(0, c, point);
        EXPECT_EQ(point[0], valid ? 20.0f + float(c) : 7.0f) << "capsule " << c;
        EXPECT_EQ(RcrGetBodyRadius(0, c), valid ? 10.0f + float(c) : -1.0f) << "capsule " << c;
    }
}

// Goes through land, sea and sky. The class flag writes 0 on land and 1 at sea, and in the sky
// leaves the assist word as it was, here 7.
TEST_F(RcrTest, ClassFlagReleaseAndFixedPose) {
    for (int cls = 0; cls < 3; ++cls) {
        MotTestContext(4, 0, cls);
        RacerState* r = MotTestRacer(0, 0, 0, 0, 0, 1, 0);
        r->assist = 7;
        RcrSetClassFlag(0);
        EXPECT_EQ(r->assist, cls == 0 ? 0u : cls == 1 ? 1u : 7u) << "class " << cls;

        for (int i = 0; i < 5; ++i) RcrGetState(i)->released = 0;
        // The count is lowered to 3 after the records were set up, so racers 3 and 4 show that
        // release follows the current count.
        RaceGetContext()->racerCount = 3;
        RcrReleaseAll();
        for (int i = 0; i < 5; ++i) EXPECT_EQ(RcrGetState(i)->released, i < 3 ? 1 : 0) << i;

        const float want[3][3] = {{0, -10, -100}, {0, -10, -130}, {0, -45, -150}};
        // The record was built for mech 0, with a radius of 21. Naming mech 4 in the entry and
        // finding 51 afterwards proves that the fixed pose applies the handling row again instead
        // of only moving the racer.
        RaceGetContext()->entry[0].mechId = 4;
        RcrPlaceAtFixedPose(0);
        MotExpectVec(r->pos, want[cls][0], want[cls][1], want[cls][2], 0);
        MotExpectVec(r->heading, 0, 0, 1, 0);
        EXPECT_EQ(r->body[0].radius, 51.0f) << "the entry's mech row";
    }
}

// ---- racer shapes of the collision service -----------------------------------------

TEST_F(RcrTest, RacerCapsule) {
    MotTestContext(1);
    RacerState* r = MotTestRacer(0, 0, 10, 5, 20, 0.6f, 0.8f);
    r->heading[1] = 0.3f;  // the shape stays level
    // Spoils the stored start point, so the result can only be right if the shape is built from
    // the position and heading.
    r->body[0].start[0] = r->body[0].start[1] = r->body[0].start[2] = 999.0f;
    float capsule[7], sphere[4];
    CollGetRacerCapsule(r, capsule, sphere);
    // From the position back along the heading by the full length.
    MotExpectVec(capsule, 10, 5, 20, 1e-4f, "start");
    // The end is the full length of 45 behind the position: 10 - 0.6 * 45 = -17 and 20 - 0.8 * 45
    // = -16. The height stays 5 even though the heading has a y part.
    MotExpectVec(capsule + 3, -17, 5, -16, 1e-4f, "end");
    EXPECT_EQ(capsule[6], 21.0f);
    // The sphere sits at the middle of the capsule, 22.5 back: 10 - 13.5 = -3.5 and 20 - 18 = 2.
    // Its radius of 22.5 + 21 = 43.5 just covers both round ends.
    MotExpectVec(sphere, -3.5f, 5, 2, 1e-4f, "sphere centre");
    EXPECT_EQ(sphere[3], 43.5f);
}

TEST_F(RcrTest, RacersOverlapAndContact) {
    // Two mech 0 capsules have radius 21, so they touch when their axes come within 42, the limit
    // included: 42 aside is a contact and 43 is not, although the spheres around them still meet.
    // End to end, racer a's axis reaches back to x -45 and racer b starts at -87, again exactly 42
    // apart.
    struct Case {
        const char* what;
        float x, y, z, hx, hz;  // racer b; racer a at the origin facing +x
        int contact;
    } cases[] = {
        {"far apart", 200, 0, 0, 1, 0, 0},
        {"spheres meet, capsules do not", 0, 0, 43, 1, 0, 0},
        {"capsules touch", 0, 0, 42, 1, 0, 1},
        {"end to end", -87, 0, 0, 1, 0, 1},
        {"crossing", -20, 0, 30, 0, 1, 1},
        {"one above the other", 0, 100, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        MotTestContext(2);
        const RacerState* a = MotTestRacer(0, 0, 0, 0, 0, 1, 0);
        const RacerState* b = MotTestRacer(1, 0, c.x, c.y, c.z, c.hx, c.hz);
        // Starts at neither 0 nor 1, so the test also sees that a miss writes 0 to the flag
        // instead of leaving it alone.
        int flag = 7;
        EXPECT_EQ(CollTestRacersContact(a, b, &flag), c.contact) << c.what;
        EXPECT_EQ(flag, c.contact) << c.what;
        EXPECT_EQ(CollTestRacersOverlap(a, b), c.contact == 1) << c.what;
        // The answer must not depend on which racer is passed first.
        EXPECT_EQ(CollTestRacersContact(b, a, &flag), c.contact) << c.what << ", swapped";
    }
}

}  // namespace
