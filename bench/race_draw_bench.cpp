// What the race costs on screen: the whole race frame at 640 x 480 (clear,
// the views pass with the HUD, present) on course 0 with its sky, ten racers
// and two humans in split screen, each part timed to glFinish; beside it the
// empty frame (clear and glFinish). The budget is one frame at 30 a second.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>

#include "bench/support/race_session.h"
#include "gwlib/src/gfx.h"
#include "k3/race/race.h"
#include "tools/harness/harness.h"

namespace {

using bench::kBudgetMs;
using bench::Ms;

// Each iteration steps the race (untimed) and draws the frame it reached.
void BM_RaceFrameTwoHumansTenRacers(benchmark::State& state) {
    bench::RaceSession session("k3drawbench");
    if (!session.Usable(state)) return;
    bench::BotRace race(1, 2);  // two humans in split screen
    double clearMs = 0, viewsMs = 0, presentMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        race.Step();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        GfxClear();
        glFinish();
        const auto t1 = std::chrono::steady_clock::now();
        RaceDrawViews();
        glFinish();
        const auto t2 = std::chrono::steady_clock::now();
        GfxEndFrame();
        glFinish();
        const auto t3 = std::chrono::steady_clock::now();
        clearMs += Ms(t0, t1);
        viewsMs += Ms(t1, t2);
        presentMs += Ms(t2, t3);
    }
    const double n = double(state.iterations());
    const double frameMs = (clearMs + viewsMs + presentMs) / n;
    state.counters["frame_ms"] = frameMs;
    state.counters["clear_ms"] = clearMs / n;
    state.counters["views_ms"] = viewsMs / n;
    state.counters["present_ms"] = presentMs / n;
    state.counters["views_share"] = viewsMs / n / frameMs;
    state.counters["budget_share"] = frameMs / kBudgetMs;
}
BENCHMARK(BM_RaceFrameTwoHumansTenRacers)->Unit(benchmark::kMillisecond)->MinTime(5.0);

// The empty frame: clear and glFinish, on the same window.
void BM_EmptyFrame(benchmark::State& state) {
    bench::RaceSession session("k3drawbench");
    if (!session.Usable(state)) return;
    double emptyMs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        GfxClear();
        glFinish();
        emptyMs += Ms(t0, std::chrono::steady_clock::now());
    }
    const double n = double(state.iterations());
    state.counters["empty_ms"] = emptyMs / n;
    state.counters["budget_share"] = emptyMs / n / kBudgetMs;
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

}  // namespace
