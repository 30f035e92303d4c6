// What one motion sub-step of a full field costs: ten racers moved with wall
// and racer contacts, plus a whole frame's ground following, on a generated
// course.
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
#include "tools/harness/harness.h"
#include "tools/lib/coursegen.h"

namespace {

// The generated data set, course 0 loaded.
struct Course {
    Course() {
        dir = std::filesystem::temp_directory_path() / ("k3motbench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string cwd = std::filesystem::current_path().string();
        ok = HarnessWriteData(dir.string());
        std::filesystem::current_path(dir);
        CollLoad(0);
        AiLoadRoad(0);
        std::filesystem::current_path(cwd);
        ok = ok && AiGetNodeCount(0) > 100;
        halfWidth = ToolCourseLayouts()[0].halfWidth;
    }
    ~Course() {
        CollFree();
        AiFreeRoad();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    bool ok = false;
    float halfWidth = 0;
};

// Ten racers along line 0: three pairs nose to tail (racer contacts), two
// against the wall on each side.
void PlaceField(const Course& course, RacerState out[kRcrMax]) {
    RaceContext* c = RaceGetContext();
    *c = RaceContext{};
    c->racerCount = kRcrMax;
    c->humanCount = 1;
    GameInfoSet(0, 0, 0, 0);
    const float w = course.halfWidth;
    struct Slot {
        int node;
        float ahead, side, lean;  // along the node direction, to its left, turned towards the side
    } slots[kRcrMax] = {
        {10, 0, 0, 0},         {10, 12, 0, 0},         {40, 0, -60, 0},     {40, 12, -60, 0},
        {70, 0, 60, 0},        {70, 12, 60, 0},        {90, 0, w - 15, 0.3f}, {110, 0, w - 15, 0.3f},
        {130, 0, 15 - w, -0.3f}, {150, 0, 15 - w, -0.3f},
    };
    for (int i = 0; i < kRcrMax; ++i) {
        c->entry[i].rank = i + 1;
        c->entry[i].mechId = i % 9;
        RacerState* r = RcrGetState(i);
        *r = RacerState{};
        r->computer = i == 0 ? 0 : 1;
        float p[3] = {0, 0, 0}, d[3] = {0, 0, 1};
        AiGetNodePos(0, slots[i].node, p);
        AiGetNodeDir(0, slots[i].node, d);
        // Left of the direction (dx, dz) is (dz, -dx) in this game's turning sense.
        p[0] += d[0] * slots[i].ahead + d[2] * slots[i].side;
        p[2] += d[2] * slots[i].ahead - d[0] * slots[i].side;
        const float a = slots[i].lean;
        const float dir[3] = {d[0] * std::cos(a) + d[2] * std::sin(a), 0,
                              d[2] * std::cos(a) - d[0] * std::sin(a)};
        RcrApplyParams(c->entry[i].mechId, 0, p, dir, r);
        r->released = 1;
        r->energy = 1;
        r->speed = 120;
        r->throttle = 1;
        r->rawNode[0] = slots[i].node;
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j) r->history[k][j] = p[j] - dir[j] * 20.0f * k;
        MotFollowGroundLand(r);
        out[i] = *r;
    }
}

const float kSteering[kRcrMax] = {0.2f, -0.2f, 0.1f, 0.3f, -0.1f, 0.0f, -0.5f, -0.5f, 0.5f, 0.5f};

void BM_MotionSubStep(benchmark::State& state) {
    Course course;
    if (!course.ok) {
        state.SkipWithError("course files not written");
        return;
    }
    RacerState start[kRcrMax];
    PlaceField(course, start);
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
    }
    int contacts = 0;
    for (int i = 0; i < kRcrMax; ++i) contacts += RcrGetState(i)->contact;
    state.counters["contacts"] = contacts;
}
BENCHMARK(BM_MotionSubStep)->Unit(benchmark::kMicrosecond);

}  // namespace
