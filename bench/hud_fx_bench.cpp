// What the HUD and the race effects cost on screen: one frame of them alone
// at 640 x 480 in split screen (two humans, ten racers on course 0), in rain
// (stage 6), with every racer fast enough to smoke and six spark bursts
// alive, timed to glFinish. Beside it in the same iteration: the empty frame
// (clear and glFinish), subtracted from it, and the whole race frame (clear,
// the views pass, present), so the HUD and effects show as a share of it.
// Their budget is 15% of one frame at 30 a second (5 ms).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "bench/support/race_session.h"
#include "gwlib/src/gfx.h"
#include "k3/combat/fx.h"
#include "k3/combat/hud.h"
#include "k3/combat/lock.h"
#include "k3/combat/shadow.h"
#include "k3/combat/smoke.h"
#include "k3/combat/spark.h"
#include "k3/combat/trail.h"
#include "k3/combat/water.h"
#include "k3/combat/weather.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "tools/harness/harness.h"

namespace {

using bench::kBudgetMs;
using bench::Ms;

constexpr double kHudFxBudgetMs = 0.15 * kBudgetMs;
constexpr int kRainStage = 6;
constexpr float kSmokeSpeed = 5.5f;

// The kinds of call in one viewport's pass, in its order.
enum Part {
    kPartSparks,
    kPartWater,
    kPartRain,
    kPartWeapons,
    kPartShadow,
    kPartSmoke,
    kPartLock,
    kPartTrail,
    kPartHud,
    kParts,
};
constexpr const char* kPartNames[kParts] = {"sparks_ms", "water_ms", "rain_ms",  "weapons_ms", "shadow_ms",
                                            "smoke_ms",  "lock_ms",  "trail_ms", "hud_ms"};

// The views pass of a live race without the course and the mechs: each
// human's viewport (1 before 0) with its camera, the sparks stepped after
// every racer the pass draws, then the effects and the HUD in the pass's
// order; after(part) runs when each kind of call is done. Which course parts
// are visible is worked out only while the course draws, so every racer near
// enough for a model level counts as drawn: the dearer case for the sparks.
template <typename After>
void DrawHudAndEffects(After&& after) {
    const RaceContext* c = RaceGetContext();
    const int mode = GameInfoGet(0, 0, 0);
    const int views = mode == 8 ? 1 : c->humanCount;
    const int count = std::clamp(c->racerCount, 0, kRaceMaxRacers);
    for (int v = views - 1; v >= 0; --v) {
        RcamSetViewport((mode == 2 || mode == 8) ? 1 : c->humanCount, v + 1);
        RcamApplyView(v);
        for (int r = 0; r < count; ++r) {
            if (mode == 8 && c->raceTimer < 0 && r >= 1) continue;
            const RacerState* s = RcrGetState(r);
            if (r != v && RcamGetLodLevel(v, s->pos, s->heading) == 6) continue;
            SparkUpdateDraw();
        }
        after(kPartSparks);
        if (c->courseId == 10) WaterDraw();
        after(kPartWater);
        WeatherDraw(v);
        after(kPartRain);
        if (c->combat) FxDraw();
        after(kPartWeapons);
        ShadowDraw();
        after(kPartShadow);
        SmokeDraw();
        after(kPartSmoke);
        if (c->combat && !c->paused && !c->decided) LockDraw(v);
        after(kPartLock);
        TrailDraw(0, v);
        TrailDraw(1, v);
        after(kPartTrail);
        HudDraw();
        after(kPartHud);
    }
    RcamSetViewport(1, 1);
}

// Fresh bursts, alternately at the two humans, so each viewport has some in
// front of its camera; a frame steps them at most 20 times, less than the
// shortest life.
int ArmSparks(int bursts) {
    SparkInit();
    for (int i = 0; i < bursts; ++i) {
        const float* p = RcrGetState(i % 2)->pos;
        SparkSpawn(p[0], p[1], p[2], 0.0f, 0.0f, 0.0f);
    }
    int live = 0;
    for (int i = 0; i < kSparkBursts; ++i) live += SparkGetBurst(i)->active;
    return live;
}

int CountSmoking() {
    const RaceContext* c = RaceGetContext();
    int n = 0;
    for (int r = 0; r < std::min(c->racerCount, kSmokeRacers); ++r)
        n += std::fabs(RcrGetState(r)->speed) > kSmokeSpeed && SmokeCountLive(r) > 0;
    return n;
}

int CountRain(int viewport) {
    int n = 0;
    for (int i = 0; i < kWeatherParticles; ++i) n += WeatherGetParticle(viewport, i)->age != 0;
    return n;
}

// Each iteration steps the race and arms the sparks (untimed), then draws the
// empty frame, the HUD and effects frame and the whole frame of the step it
// reached. The iteration's time is the HUD and effects frame, clear included.
// The argument is the bursts alive: six is the case the budget is for; none
// shows what the rest costs.
void BM_HudFxFrameSplitScreenRain(benchmark::State& state) {
    bench::RaceSession session("k3hudfxbench", kHarnessDrawnData | kHarnessHudArt);
    if (!session.Usable(state)) return;
    bench::BotRace race(1, 2, nullptr, 0, kRainStage);  // two humans in split screen
    if (WeatherGetStage() != kRainStage || RaceGetKind() != 0) {
        state.SkipWithError("the race is not a live race in rain");
        return;
    }
    if (const GLubyte* renderer = glGetString(GL_RENDERER))
        state.SetLabel(reinterpret_cast<const char*>(renderer));
    double emptyMs = 0, hudFrameMs = 0, wholeMs = 0;
    double smoking = 0, bursts = 0, rain = 0, puffs = 0, hudSteps = 0, wholeSteps = 0;
    for (auto _ : state) {
        race.Step();
        bursts += ArmSparks(int(state.range(0)));
        smoking += CountSmoking();
        rain += CountRain(0) + CountRain(1);

        const int life0 = SparkGetBurst(0)->life;  // 0 without bursts
        const auto t0 = std::chrono::steady_clock::now();
        GfxClear();
        glFinish();
        const auto t1 = std::chrono::steady_clock::now();
        GfxClear();
        DrawHudAndEffects([](Part) {});
        glFinish();
        const auto t2 = std::chrono::steady_clock::now();
        for (const SmokePuff* p = SmokeGetDrawList(); p; p = p->next) ++puffs;
        hudSteps += life0 - SparkGetBurst(0)->life;

        // The whole frame sees the same step with bursts as fresh.
        ArmSparks(int(state.range(0)));
        const int life1 = SparkGetBurst(0)->life;
        const auto t3 = std::chrono::steady_clock::now();
        GfxClear();
        glFinish();
        RaceDrawViews();
        glFinish();
        GfxEndFrame();
        glFinish();
        const auto t4 = std::chrono::steady_clock::now();
        wholeSteps += life1 - SparkGetBurst(0)->life;

        emptyMs += Ms(t0, t1);
        hudFrameMs += Ms(t1, t2);
        wholeMs += Ms(t3, t4);
        state.SetIterationTime(Ms(t1, t2) / 1000.0);
    }
    const double n = double(state.iterations());
    const double hudFxMs = (hudFrameMs - emptyMs) / n;
    state.counters["hud_fx_ms"] = hudFxMs;
    state.counters["empty_ms"] = emptyMs / n;
    state.counters["hud_frame_ms"] = hudFrameMs / n;
    state.counters["whole_ms"] = wholeMs / n;
    state.counters["whole_share"] = hudFxMs / (wholeMs / n);
    state.counters["budget_share"] = hudFxMs / kBudgetMs;
    state.counters["of_hud_budget"] = hudFxMs / kHudFxBudgetMs;
    state.counters["smoking"] = smoking / n;
    state.counters["bursts"] = bursts / n;
    state.counters["rain_live"] = rain / n / 2.0;
    state.counters["puffs_drawn"] = puffs / n;
    // Spark steps a frame: ours count every racer near enough as drawn.
    state.counters["spark_steps"] = hudSteps / n;
    state.counters["spark_steps_whole"] = wholeSteps / n;
}
BENCHMARK(BM_HudFxFrameSplitScreenRain)
    ->ArgName("bursts")
    ->Arg(kSparkBursts)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

// Where the HUD and effects frame goes: the same pass with glFinish after
// each kind of call, summed over both viewports. The finishes cost a little
// of their own, so the parts add to a bit more than the frame.
void BM_HudFxParts(benchmark::State& state) {
    bench::RaceSession session("k3hudfxbench", kHarnessDrawnData | kHarnessHudArt);
    if (!session.Usable(state)) return;
    bench::BotRace race(1, 2, nullptr, 0, kRainStage);
    double ms[kParts] = {};
    for (auto _ : state) {
        race.Step();
        ArmSparks(kSparkBursts);
        GfxClear();
        glFinish();
        const auto t0 = std::chrono::steady_clock::now();
        auto last = t0;
        DrawHudAndEffects([&](Part part) {
            glFinish();
            const auto t = std::chrono::steady_clock::now();
            ms[part] += Ms(last, t);
            last = t;
        });
        state.SetIterationTime(Ms(t0, last) / 1000.0);
    }
    const double n = double(state.iterations());
    for (int p = 0; p < kParts; ++p) state.counters[kPartNames[p]] = ms[p] / n;
}
BENCHMARK(BM_HudFxParts)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

}  // namespace
