// The set-up the drawn race benches share: the data set with every model in
// a temporary working directory, the harness window opened for drawing and
// the manual clock, all undone when the session ends; and the race on course
// 0 that the bot drives.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/plat.h"
#include "tools/harness/harness.h"

namespace bench {

// One frame at 30 a second.
inline constexpr double kBudgetMs = 1000.0 / 30.0;

struct RaceSession {
    // tag names the temporary folder, so benches running at once keep apart;
    // data picks the harness's files (the HUD art is extra).
    explicit RaceSession(const std::string& tag, unsigned data = kHarnessDrawnData) {
        dir = std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ok = HarnessWriteData(dir.string(), data);
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        PlatUseManualClock(true, 1000);
        window = HarnessOpen(true);
        ok = ok && window;
    }
    // Marks the benchmark skipped when the data set or window is missing.
    bool Usable(benchmark::State& state) const {
        if (!ok) state.SkipWithError("no data set or window");
        return ok;
    }
    ~RaceSession() {
        HarnessClose(window);
        PlatUseManualClock(false);
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    RaceSession(const RaceSession&) = delete;
    RaceSession& operator=(const RaceSession&) = delete;
    std::filesystem::path dir, old;
    PlatWindow* window = nullptr;
    bool ok = false;
};

// Ten racers on course 0 with the humans driven round it by the bot; loaded
// drawn (textures), stepped headless. prepare runs between the game settings
// and the start; held0 is held on human 0's pad besides the bot's keys; stage
// picks the weather.
struct BotRace {
    BotRace(int mode, int humans, void (*prepareFn)(const HarnessSetup&) = nullptr, uint32_t held0Keys = 0,
            int stage = 0)
        : prepare(prepareFn), held0(held0Keys) {
        setup.mode = mode;
        setup.stage = stage;
        setup.courseId = 0;
        setup.racerCount = 10;
        setup.humanCount = humans;
        setup.level = 2;
        setup.headless = false;  // loads the textures
        Start();
    }
    void Start() {
        HarnessApplyGameInfo(setup);
        if (prepare) prepare(setup);
        HarnessStartRace(setup, 0);
        HarnessSetHeadless(true);
        frame = 0;
        while (frame < 330) Step();  // past the countdown and the start swing
    }
    // One frame of the race, not drawn; a finished race starts again.
    void Step() {
        HarnessPads pads;
        for (int h = 0; h < setup.humanCount; ++h) HarnessBotPad(h, frame, {}, &pads);
        pads.held[0] |= held0;
        int32_t code = 0;
        ++frame;
        if (!HarnessFrame(pads, &code)) Start();
    }
    HarnessSetup setup;
    int frame = 0;
    void (*prepare)(const HarnessSetup&);
    uint32_t held0;
};

inline double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace bench
