// Computer racers on every generated course: they lap, keep moving and stay
// finite, on each class of course and at each level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "k3/race/ai.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "platform/plat.h"
#include "tests/support/harness_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/harness/harness.h"

namespace {

struct LapCase {
    int courseId;
    int courseClass;
    int level;
    int racers;
};

std::string CaseName(const ::testing::TestParamInfo<LapCase>& info) {
    const LapCase& c = info.param;
    return "Id" + std::to_string(c.courseId) + "Class" + std::to_string(c.courseClass) + "Level" +
           std::to_string(c.level) + "Racers" + std::to_string(c.racers);
}

bool AllFinite(const RacerState& r) {
    for (float v : {r.heading[0], r.heading[1], r.heading[2], r.normal[0], r.normal[1],
                    r.normal[2], r.pos[0], r.pos[1], r.pos[2], r.speed, r.sideSpeed, r.yawRate,
                    r.throttle, r.bank, r.pitch, r.drift, r.prevDrift, r.easedAngle, r.grip[0],
                    r.grip[1], r.grip[2], r.grip[3], r.body[0].start[0], r.body[0].start[1],
                    r.body[0].start[2], r.arcBase, r.arcUpSpeed, r.energy})
        if (!std::isfinite(v)) return false;
    return true;
}

// Seconds a lap of line 0 takes at its node speeds (speed moves 10 units a
// second).
double LapSeconds() {
    const int n = AiGetNodeCount(0);
    double t = 0;
    for (int i = 0; i < n; ++i) {
        float a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        AiGetNodePos(0, i, a);
        AiGetNodePos(0, (i + 1) % n, b);
        const double len = std::hypot(double(b[0] - a[0]), double(b[2] - a[2]));
        const double v = std::max(5.0, double(AiGetNodeSpeed(0, i)));
        t += len / (10.0 * v);
    }
    return t;
}

class CourseRaceTest : public HarnessFixture<::testing::TestWithParam<LapCase>, 777> {};

}  // namespace

TEST_P(CourseRaceTest, ComputerRacersLapAndKeepMoving) {
    const LapCase c = GetParam();
    HarnessSetup s;
    s.mode = 2;  // two laps on every course: nobody decides the race early
    s.courseId = c.courseId;
    s.racerCount = c.racers;
    s.humanCount = 1;
    s.level = c.level;
    s.courseClass = c.courseClass;
    // Sea and sky have no handling for mechs 9 to 11.
    if (c.courseClass != 0) s.mechs[9] = 8;
    HarnessApplyGameInfo(s);
    HarnessStartRace(s, 2);  // every racer driven by the computer
    const int nodes = AiGetNodeCount(0);
    ASSERT_GT(nodes, 10) << "course " << c.courseId << " has no road line";
    const double lap = LapSeconds();
    // A lap within twice its node-speed time, plus the start (racers facing
    // back on the arenas and shared roads turn round first).
    const int bound = 2 * int(lap * 30.0) + 900;
    const RaceContext* ctx = RaceGetContext();
    std::vector<int> lastNode(c.racers), still(c.racers, 0), progress(c.racers, 0),
        lappedAt(c.racers, -1);
    for (int i = 0; i < c.racers; ++i) lastNode[i] = RcrGetState(i)->node[0];
    // The arenas have no laps: their racers start head-on (on id 10 all but
    // the first on one point facing back), and the driver's two pulls cancel
    // for a racer facing straight away from its line, which then runs to the
    // wall. There they only have to stay finite.
    const bool arena = c.courseId >= 10 && c.courseId <= 12;
    // The race's own all-computer frame (as its lead-in runs it): controls
    // and step, no end rules.
    for (int frame = 0; frame < bound + 270; ++frame) {
        RaceSkipFrames(1);
        if (ctx->raceTimer <= 0) continue;
        bool all = true;
        for (int i = 0; i < c.racers; ++i) {
            const RacerState& r = *RcrGetState(i);
            ASSERT_TRUE(AllFinite(r)) << "racer " << i << " frame " << frame;
            int d = r.node[0] - lastNode[i];
            if (d > nodes / 2) d -= nodes;
            if (d < -nodes / 2) d += nodes;
            progress[i] += d;
            if (arena) continue;
            if (d == 0) {
                ASSERT_LT(++still[i], 150) << "racer " << i << " stands at node " << r.node[0]
                                           << ", " << HarnessDescribe(i);
            } else {
                still[i] = 0;
            }
            lastNode[i] = r.node[0];
            if (progress[i] >= nodes && lappedAt[i] < 0) lappedAt[i] = ctx->raceTimer;
            all = all && lappedAt[i] >= 0;
        }
        if (all && !arena) break;
    }
    for (int i = 0; i < c.racers; ++i) {
        if (arena) continue;
        EXPECT_GE(lappedAt[i], 0) << "racer " << i << " did not lap within " << bound
                                  << " frames (a lap at node speeds takes " << lap << " s), "
                                  << HarnessDescribe(i) << ", progress " << progress[i];
    }
}

// Ten racers on a course of each kind, at every level.
std::vector<LapCase> KindCases() {
    std::vector<LapCase> v;
    const LapCase kinds[] = {
        {0, 0, 0, 10},   // land
        {1, 0, 0, 10},   // land with the jump
        {3, 0, 0, 10},   // land with the overpass
        {10, 0, 0, 10},  // the walled field
        {13, 1, 0, 10},  // sea
        {21, 2, 0, 10},  // sky
    };
    for (const LapCase& k : kinds)
        for (int level = 0; level <= 4; ++level) v.push_back({k.courseId, k.courseClass, level, 10});
    return v;
}
INSTANTIATE_TEST_SUITE_P(Kinds, CourseRaceTest, ::testing::ValuesIn(KindCases()), CaseName);

// Two racers at level 1 on every id (26's grid has no direction).
std::vector<LapCase> EveryId() {
    std::vector<LapCase> v;
    for (int id = 0; id <= 25; ++id) v.push_back({id, 0, 1, 2});
    return v;
}
INSTANTIATE_TEST_SUITE_P(EveryCourse, CourseRaceTest, ::testing::ValuesIn(EveryId()), CaseName);
