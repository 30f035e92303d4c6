// What the race simulation costs: a ten-racer frame after the release, and a
// two-racer replay, both headless on a generated course.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "k3/race/race.h"
#include "platform/plat.h"
#include "tools/harness/harness.h"

namespace {

// The data set in a temporary working directory and the harness window.
struct Session {
    Session() {
        dir = std::filesystem::temp_directory_path() / ("k3racebench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        HarnessWriteData(dir.string());
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        PlatUseManualClock(true, 1000);
        window = HarnessOpen();
    }
    ~Session() {
        HarnessClose(window);
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir, old;
    PlatWindow* window = nullptr;
};

HarnessSetup TenRacers() {
    HarnessSetup s;
    s.mode = 1;
    s.courseId = 0;
    s.racerCount = 10;
    s.humanCount = 1;
    s.level = 2;
    return s;
}

// One frame: pads, both sub-steps of every racer, ground following, drivers.
void BM_RaceFrameTenRacers(benchmark::State& state) {
    Session session;
    const HarnessSetup s = TenRacers();
    HarnessApplyGameInfo(s);
    HarnessStartRace(s, 0);
    int frame = 0;
    auto step = [&] {
        HarnessPads pads;
        HarnessBotPad(0, frame, {}, &pads);
        int32_t code = 0;
        if (!HarnessFrame(pads, &code)) {
            HarnessStartRace(s, 0);
            frame = 0;
        }
        ++frame;
    };
    while (frame < 300) step();  // past the release
    for (auto _ : state) step();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaceFrameTenRacers)->Unit(benchmark::kMicrosecond);

// A whole replay of a two-racer race, counted in replayed frames.
void BM_ReplayTwoRacers(benchmark::State& state) {
    Session session;
    HarnessSetup s = TenRacers();
    s.racerCount = 2;
    HarnessApplyGameInfo(s);
    HarnessStartRace(s, 0);
    const HarnessRun live = HarnessRunRace(
        [](int f, HarnessPads* p) { HarnessBotPad(0, f, {}, p); }, 3000);
    int64_t frames = 0;
    for (auto _ : state) {
        HarnessStartRace(s, 1);
        const HarnessRun replay = HarnessRunRace(nullptr, live.frames);
        frames += replay.frames;
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_ReplayTwoRacers)->Unit(benchmark::kMillisecond);

}  // namespace
