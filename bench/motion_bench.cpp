// What one motion sub-step of a full field costs: ten racers moved with wall
// and racer contacts, plus a whole frame's ground following, on a walled
// closed loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "k3/race/ai.h"
#include "k3/race/coll.h"
#include "k3/race/mot.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/placeholder.h"
#include "tools/lib/clwriter.h"
#include "tools/lib/datadir.h"
#include "tools/lib/roadwriter.h"

namespace {

constexpr int kSegments = 160;      // around the loop
constexpr int kNodes = 320;         // road nodes around the loop
constexpr float kRadius = 3000.0f;  // of the centre line
constexpr float kHalfWidth = 200.0f;
constexpr float kPi = 3.14159265f;

float Height(float angle) { return 40.0f * std::sin(3.0f * angle); }

void At(float angle, float radius, float out[3]) {
    out[0] = radius * std::cos(angle);
    out[1] = Height(angle);
    out[2] = radius * std::sin(angle);
}

// Road ring with a wall on each side facing the road, and its road line,
// written and loaded as course 0.
struct Loop {
    Loop() {
        dir = std::filesystem::temp_directory_path() / ("k3motbench-" + std::to_string(::getpid()));
        ToolMakeDataDirs(dir.string());
        std::vector<ToolClTriangle> t;
        for (int i = 0; i < kSegments; ++i) {
            const float a0 = 2 * kPi * i / kSegments, a1 = 2 * kPi * (i + 1) / kSegments;
            float in0[3], in1[3], out0[3], out1[3];
            At(a0, kRadius - kHalfWidth, in0);
            At(a1, kRadius - kHalfWidth, in1);
            At(a0, kRadius + kHalfWidth, out0);
            At(a1, kRadius + kHalfWidth, out1);
            // Counter-clockwise seen from above.
            ToolClAddQuad(&t, in0, in1, out1, out0, kClRoad);
            // The outer wall runs with the loop and faces in, the inner one against it.
            ToolClAddWall(&t, out0[0], out0[2], out1[0], out1[2], -100, 200, kClWall);
            ToolClAddWall(&t, in1[0], in1[2], in0[0], in0[2], -100, 200, kClWall);
        }
        std::vector<ToolRoadNode> nodes;
        for (int i = 0; i < kNodes; ++i) {
            const float a = 2 * kPi * i / kNodes;
            nodes.push_back({kRadius * std::cos(a), Height(a), kRadius * std::sin(a),
                             -std::sin(a), std::cos(a), 150});
        }
        const std::string cwd = std::filesystem::current_path().string();
        ok = ToolWriteClFile((dir / "Data/DAT/K2_C1.dat").string(), t, 200, kToolClCourseMargin) &&
             ToolWriteRoadFile((dir / "Data/DAT/road_K2_C1.dat").string(), 0, nodes, false);
        std::filesystem::current_path(dir);
        CollLoad(0);
        AiLoadRoad(0);
        std::filesystem::current_path(cwd);
        ok = ok && AiGetNodeCount(0) == kNodes;
    }
    ~Loop() {
        CollFree();
        AiFreeRoad();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    bool ok = false;
};

// Ten racers: three pairs nose to tail (racer contacts), two against the
// outer wall, two against the inner one.
void PlaceField(RacerState out[kRcrMax]) {
    RaceContext* c = RaceGetContext();
    *c = RaceContext{};
    c->racerCount = kRcrMax;
    c->humanCount = 1;
    GameInfoSet(0, 0, 0, 0);
    struct Slot {
        float angle, radius, steering;
    } slots[kRcrMax] = {
        {0.10f, kRadius, 0.2f},           {0.112f, kRadius, -0.2f},
        {1.20f, kRadius - 60, 0.1f},      {1.212f, kRadius - 60, 0.3f},
        {2.50f, kRadius + 60, -0.1f},     {2.512f, kRadius + 60, 0.0f},
        {3.40f, kRadius + 185, -0.5f},    {4.10f, kRadius + 185, -0.5f},
        {4.90f, kRadius - 185, 0.5f},     {5.60f, kRadius - 185, 0.5f},
    };
    for (int i = 0; i < kRcrMax; ++i) {
        c->entry[i].rank = i + 1;
        c->entry[i].mechId = i % 9;
        RacerState* r = RcrGetState(i);
        *r = RacerState{};
        r->computer = i == 0 ? 0 : 1;
        float p[3];
        At(slots[i].angle, slots[i].radius, p);
        // Racers on the walls lean into them.
        const float lean = slots[i].radius > kRadius + 100 ? -0.3f
                           : slots[i].radius < kRadius - 100 ? 0.3f
                                                             : 0.0f;
        const float dir[3] = {-std::sin(slots[i].angle + lean), 0, std::cos(slots[i].angle + lean)};
        RcrApplyParams(c->entry[i].mechId, 0, p, dir, r);
        r->released = 1;
        r->energy = 1;
        r->speed = 120;
        r->throttle = 1;
        r->rawNode[0] = int(slots[i].angle / (2 * kPi) * kNodes) % kNodes;
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < 3; ++j) r->history[k][j] = p[j] - dir[j] * 20.0f * k;
        }
        MotFollowGroundLand(r);
        out[i] = *r;
    }
}

const float kSteering[kRcrMax] = {0.2f, -0.2f, 0.1f, 0.3f, -0.1f, 0.0f, -0.5f, -0.5f, 0.5f, 0.5f};

void BM_MotionSubStep(benchmark::State& state) {
    Loop loop;
    if (!loop.ok) {
        state.SkipWithError("course files not written");
        return;
    }
    RacerState start[kRcrMax];
    PlaceField(start);
    for (auto _ : state) {
        // Every iteration starts from the same field, so every one meets the
        // same contacts.
        for (int i = 0; i < kRcrMax; ++i) *RcrGetState(i) = start[i];
        for (int i = 0; i < kRcrMax; ++i) {
            RacerState* r = RcrGetState(i);
            r->contact = 0;
            MotMoveRacer(i, r, i + 1, kSteering[i]);
        }
        for (int i = 0; i < kRcrMax; ++i) MotFollowGroundLand(RcrGetState(i));
        benchmark::DoNotOptimize(RcrGetState(0)->pos[0]);
        if (PlaceholderCalls().size() > 2000) PlaceholderClearCalls();
    }
    int contacts = 0;
    for (int i = 0; i < kRcrMax; ++i) contacts += RcrGetState(i)->contact;
    state.counters["contacts"] = contacts;
}
BENCHMARK(BM_MotionSubStep)->Unit(benchmark::kMicrosecond);

}  // namespace
