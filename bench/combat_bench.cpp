// What combat costs: a ten-racer combat frame on course 0 with every racer
// holding its primary and firing its special whenever the gauge is full.
// Counters: the race step with the combat in it, the combat share of it
// (FxUpdate + LockUpdate) and the combat draws of one view, timed to
// glFinish. The budget is one frame at 30 a second.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>

#include "bench/support/race_session.h"
#include "gwlib/src/gfx.h"
#include "k3/combat/fx.h"
#include "k3/combat/lock.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/menu.h"
#include "tools/harness/harness.h"

namespace {

using bench::kBudgetMs;
using bench::Ms;

// Every racer's special is its mech's, as the selection sets it.
void GiveSpecials(const HarnessSetup& setup) {
    for (int i = 0; i < 10; ++i) GameInfoSet(10, i, 0, MenuSpecialIds[setup.mechs[i]]);
}

// Every racer holds its primary and fires its special when full.
void Fire() {
    for (int i = 0; i < 10; ++i) {
        FxFire(0, i, 0);
        if (LockGetChargeRatio(i) >= 1.0f) FxFire(0, i, 1);
    }
}

// Each iteration: the fire requests and a game frame (untimed), then one
// race step, one combat update and the combat draws of racer 0's view, each
// timed. The extra step and update run on the state the frame left.
void BM_CombatFrameTenRacers(benchmark::State& state) {
    bench::RaceSession session("k3combatbench");
    if (!session.Usable(state)) return;
    // Combat mode 3, one human driven by the bot with the fire key held.
    bench::BotRace race(3, 1, GiveSpecials, kHarnessFire);
    double stepMs = 0, combatMs = 0, drawMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fire();
        race.Step();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        RaceStep();
        const auto t1 = std::chrono::steady_clock::now();
        FxUpdate();
        LockUpdate();
        const auto t2 = std::chrono::steady_clock::now();
        GfxClear();
        RcamSetViewport(1, 1);
        RcamApplyView(0);
        glFinish();
        const auto t3 = std::chrono::steady_clock::now();
        FxDraw();
        glFinish();
        const auto t4 = std::chrono::steady_clock::now();
        stepMs += Ms(t0, t1);
        combatMs += Ms(t1, t2);
        drawMs += Ms(t3, t4);
    }
    const double n = double(state.iterations());
    state.counters["race_step_ms"] = stepMs / n;
    state.counters["combat_ms"] = combatMs / n;
    state.counters["fx_draw_ms"] = drawMs / n;
    state.counters["step_budget_share"] = stepMs / n / kBudgetMs;
    state.counters["combat_budget_share"] = combatMs / n / kBudgetMs;
}
BENCHMARK(BM_CombatFrameTenRacers)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
