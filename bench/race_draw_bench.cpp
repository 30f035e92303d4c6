// What the race costs on screen: the whole race frame at 640 x 480 (clear,
// the views pass with the HUD, present) on course 0 with its sky, ten racers
// and two humans in split screen, each part timed to glFinish; beside it the
// empty frame (clear and glFinish). The budget is one frame at 30 a second.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "gwlib/src/gfx.h"
#include "k3/race/race.h"
#include "platform/plat.h"
#include "tools/harness/harness.h"

namespace {

constexpr double kBudgetMs = 1000.0 / 30.0;

// The data set with every model in a temporary working directory, and the
// harness window set up for drawing.
struct Session {
    Session() {
        dir = std::filesystem::temp_directory_path() / ("k3drawbench-" + std::to_string(::getpid()));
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

// Ten racers, two humans driven round the course by the bot.
struct Race {
    Race() {
        setup.mode = 1;
        setup.courseId = 0;
        setup.racerCount = 10;
        setup.humanCount = 2;
        setup.level = 2;
        setup.headless = false;  // loads the textures
        Start();
    }
    void Start() {
        HarnessApplyGameInfo(setup);
        HarnessStartRace(setup, 0);
        HarnessSetHeadless(true);
        frame = 0;
        while (frame < 330) Step();  // past the countdown and the start swing
    }
    // One frame of the race, not drawn.
    void Step() {
        HarnessPads pads;
        HarnessBotPad(0, frame, {}, &pads);
        HarnessBotPad(1, frame, {}, &pads);
        int32_t code = 0;
        ++frame;
        if (!HarnessFrame(pads, &code)) Start();
    }
    HarnessSetup setup;
    int frame = 0;
};

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Each iteration steps the race (untimed) and draws the frame it reached.
void BM_RaceFrameTwoHumansTenRacers(benchmark::State& state) {
    Session session;
    if (!session.ok) {
        state.SkipWithError("no data set or window");
        return;
    }
    Race race;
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
    Session session;
    if (!session.ok) {
        state.SkipWithError("no data set or window");
        return;
    }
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
