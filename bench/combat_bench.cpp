// What combat costs: a ten-racer combat frame on course 0 with every racer
// holding its primary and firing its special whenever the gauge is full.
// Counters: the race step with the combat in it, the combat share of it
// (FxUpdate + LockUpdate) and the combat draws of one view, timed to
// glFinish. The budget is one frame at 30 a second.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "gwlib/src/gfx.h"
#include "k3/combat/fx.h"
#include "k3/combat/lock.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/shell/gameinfo.h"
#include "platform/plat.h"
#include "tools/harness/harness.h"

namespace {

constexpr double kBudgetMs = 1000.0 / 30.0;
// The special weapon id the selection gives each mech 0..9.
constexpr int32_t kSpecialOfMech[10] = {100, 0, 101, 0, 2, 1, 1, 0, 999, 2};

// The data set with every model in a temporary working directory, and the
// harness window set up for drawing.
struct Session {
    Session() {
        dir = std::filesystem::temp_directory_path() / ("k3combatbench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ok = HarnessWriteData(dir.string(), kHarnessDrawnData);
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        PlatUseManualClock(true, 1000);
        window = HarnessOpen(true);
        ok = ok && window;
    }
    ~Session() {
        HarnessClose(window);
        PlatUseManualClock(false);
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir, old;
    PlatWindow* window = nullptr;
    bool ok = false;
};

// Combat mode 3, ten racers with their mechs' specials, one human driven
// round the course by the bot; loaded drawn, stepped headless.
struct CombatRace {
    CombatRace() {
        setup.mode = 3;
        setup.courseId = 0;
        setup.racerCount = 10;
        setup.humanCount = 1;
        setup.level = 2;
        setup.headless = false;  // loads the textures
        Start();
    }
    void Start() {
        HarnessApplyGameInfo(setup);
        for (int i = 0; i < 10; ++i) GameInfoSet(10, i, 0, kSpecialOfMech[setup.mechs[i]]);
        HarnessStartRace(setup, 0);
        HarnessSetHeadless(true);
        frame = 0;
        while (frame < 330) Frame();  // past the countdown and the start swing
    }
    void Frame() {
        HarnessPads pads;
        HarnessBotPad(0, frame, {}, &pads);
        pads.held[0] |= kHarnessFire;
        int32_t code = 0;
        ++frame;
        if (!HarnessFrame(pads, &code)) Start();
    }
    // Every racer holds its primary and fires its special when full.
    static void Fire() {
        for (int i = 0; i < 10; ++i) {
            FxFire(0, i, 0);
            if (LockGetChargeRatio(i) >= 1.0f) FxFire(0, i, 1);
        }
    }
    HarnessSetup setup;
    int frame = 0;
};

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Each iteration: the fire requests and a game frame (untimed), then one
// race step, one combat update and the combat draws of racer 0's view, each
// timed. The extra step and update run on the state the frame left.
void BM_CombatFrameTenRacers(benchmark::State& state) {
    Session session;
    if (!session.ok) {
        state.SkipWithError("no data set or window");
        return;
    }
    CombatRace race;
    double stepMs = 0, combatMs = 0, drawMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CombatRace::Fire();
        race.Frame();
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
