// Race context, racer records and course files for the motion suites.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "k3/combat/hud.h"
#include "k3/combat/spark.h"
#include "k3/race/ai.h"
#include "k3/race/coll.h"
#include "k3/race/mot.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/clwriter.h"
#include "tools/lib/datadir.h"
#include "tools/lib/roadwriter.h"

// Mech 0 (edge_halcat) from the land handling row.
inline constexpr float kMech0Radius = 21.0f;
inline constexpr float kMech0Length = 45.0f;

// The HUD's request count at the last MotTestContext.
inline int& MotCutInMark() {
    static int mark = 0;
    return mark;
}

// A fresh context: racers 0..count-1 ranked in index order, no road, no meshes.
inline void MotTestContext(int racers, int courseId = 0, int courseClass = 0, int stage = 0,
                           int mode = 0) {
    RaceContext* c = RaceGetContext();
    *c = RaceContext{};
    c->courseId = courseId;
    c->courseClass = courseClass;
    c->stage = stage;
    c->racerCount = racers;
    c->humanCount = 1;
    for (int i = 0; i < kRaceMaxRacers; ++i) c->entry[i].rank = i + 1;
    GameInfoSet(0, 0, 0, mode);
    MotCutInMark() = HudGetCutInRequestCount();
    SparkInit();
}

// Spark bursts started since the last SparkInit.
inline int MotSparkBursts() {
    int n = 0;
    for (int i = 0; i < kSparkBursts; ++i) n += SparkGetBurst(i)->active;
    return n;
}

// Racer n from its handling row at pos facing dir, released, with every
// history entry at pos (so it counts as standing still).
inline RacerState* MotTestRacer(int n, int mech, float x, float y, float z, float dx, float dz,
                                bool computer = false) {
    RacerState* r = RcrGetState(n);
    *r = RacerState{};
    r->computer = computer ? 1 : 0;
    const float pos[3] = {x, y, z}, dir[3] = {dx, 0.0f, dz};
    RaceGetContext()->entry[n].mechId = mech;
    RcrApplyParams(mech, 0, pos, dir, r);
    r->released = 1;
    r->energy = 1.0f;
    for (auto& h : r->history) {
        h[0] = x;
        h[1] = y;
        h[2] = z;
    }
    return r;
}

// The sides of the HUD's cut-in requests since the last MotTestContext.
inline std::vector<std::string> MotCutIns() {
    std::vector<std::string> v;
    for (int n = MotCutInMark(); n < HudGetCutInRequestCount(); ++n)
        v.push_back(std::to_string(HudGetCutInRequestSide(n)));
    return v;
}

// A temporary working directory with the data folders; course 0's collision
// file and road line are written there on request.
class MotCourseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ToolMakeDataDirs(dir_.path())); }
    void TearDown() override {
        CollFree();
        AiFreeRoad();
    }
    // One file serves walls and ground of the course id's name.
    void WriteMesh(const std::string& name, const std::vector<ToolClTriangle>& tris) {
        ASSERT_TRUE(ToolWriteClFile("Data/DAT/" + name, tris, 50, kToolClCourseMargin));
    }
    void LoadMesh(const std::vector<ToolClTriangle>& tris, int courseId = 0,
                  const char* name = "K2_C1.dat") {
        WriteMesh(name, tris);
        CollLoad(courseId);
    }
    // A straight line of count nodes along +x for course 0 (both lines).
    void LoadRoad(int count, uint32_t openFlag) {
        std::vector<ToolRoadNode> nodes;
        for (int i = 0; i < count; ++i) nodes.push_back({100.0f * i, 0, 0, 1, 0, 100});
        ASSERT_TRUE(ToolWriteRoadFile("Data/DAT/road_K2_C1.dat", openFlag, nodes, false));
        AiLoadRoad(0);
        ASSERT_EQ(AiGetNodeCount(0), count);
    }

    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};

inline void MotExpectVec(const float* got, float x, float y, float z, float tol,
                         const char* what = "") {
    EXPECT_NEAR(got[0], x, tol) << what << " x";
    EXPECT_NEAR(got[1], y, tol) << what << " y";
    EXPECT_NEAR(got[2], z, tol) << what << " z";
}
