#include "tools/harness/demomaker.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "k3/race/ghost.h"
#include "k3/race/race.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/st.h"
#include "platform/plat.h"

namespace fs = std::filesystem;

// The maker opens a GL context, and Mesa keeps a few allocations until exit:
// not ours to report from a sanitized k3-mkdata. Weak, so a program's own
// choice (the tests' main) wins.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// Frames a live race may take; every demo ends long before (time limit or
// finish), and what the file cannot keep fails anyway.
constexpr int kLiveFrames = 8000;
constexpr int kFireEvery = 60;
constexpr uint32_t kDemoSeed = 0x6B33;  // same files from the same build
constexpr const char* kStampName = "demos.build";

HarnessSetup StartSetup() {
    HarnessSetup s;
    s.headless = true;
    return s;
}

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// The run must fit the samples the file keeps, or its playback drifts.
bool FitsTheFile(const char* what, std::string* error) {
    for (int c = 0; c < 2; ++c)
        if (GhostGetCount(c) > kGhostFileSamples)
            return Fail(error, std::string(what) + ": channel " + std::to_string(c) + " holds " +
                                   std::to_string(GhostGetCount(c)) + " samples, the file keeps " +
                                   std::to_string(kGhostFileSamples));
    return true;
}

// FNV-1a of the running program: it links the game, so a change of the game
// (or of the data it writes) changes it.
std::string BuildId() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    if (!in) return {};
    HarnessHash h;
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) h.Bytes(buf, size_t(in.gcount()));
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h.h));
    return out;
}

// Restores the working directory on every way out.
struct CwdGuard {
    fs::path old;
    std::error_code ec;
    explicit CwdGuard(const fs::path& to) : old(fs::current_path(ec)) { fs::current_path(to, ec); }
    ~CwdGuard() {
        std::error_code ignored;
        if (!old.empty()) fs::current_path(old, ignored);
    }
};

}  // namespace

std::string DemoMakerPath(int number) {
    return "./Data/demo/demo_" + std::to_string(number) + ".dat";
}

void DemoMakerBot(int frame, HarnessPads* pads) {
    HarnessBotStyle style;
    style.landDriver = true;
    if (RaceGetContext()->combat) style.fireHoldEvery = kFireEvery;
    for (int n = 0; n < 2; ++n) HarnessBotPad(n, frame, style, pads);
}

bool DemoMakerRecordGhost(std::string* error) {
    // As the selection sets up a record run of mech 0 on course entry 0 with
    // no record.
    HarnessSetup s = StartSetup();
    s.mode = 2;
    s.courseId = 0;
    s.racerCount = 1;
    s.humanCount = 1;
    s.level = 1;
    s.mechs[0] = 0;
    HarnessApplyGameInfo(s);
    GameInfoSet(10, 0, 0, 100);
    HarnessStartRace(s, 0);
    const HarnessRun run = HarnessRunRace(DemoMakerBot, kLiveFrames);
    if (!run.ended || !RaceGetContext()->entry[0].finished) return Fail(error, "ghost_demo: the record run did not finish");
    if (!FitsTheFile("ghost_demo", error)) return false;
    if (!GhostWriteFile(kDemoMakerGhostPath)) return Fail(error, "ghost_demo: cannot write the file");
    return true;
}

bool DemoMakerRecord(int number, HarnessRun* live, std::string* error) {
    const std::string name = "demo " + std::to_string(number);
    if (number < 1 || number > kStDemoCount) return Fail(error, name + ": no such demo");
    GameInfoReset();
    StSetMenu2GameInfo_Demo(number);
    if (number == 2 && GhostGetCount(1) == 0) return Fail(error, name + ": no ghost to race");
    // As the dispatcher ends every race: the last one's weapons would carry on.
    RaceEnd();
    HarnessStartRace(StartSetup(), 0);
    *live = HarnessRunRace(DemoMakerBot, kLiveFrames);
    if (!live->ended) return Fail(error, name + ": the race did not end");
    // Demo 2 has no time limit: unfinished, the title would wait for the
    // playback's own limit.
    if (number == 2 && !RaceGetContext()->entry[0].finished) return Fail(error, name + ": the run did not finish");
    if (!FitsTheFile(name.c_str(), error)) return false;
    if (!GhostWriteFile(DemoMakerPath(number).c_str())) return Fail(error, name + ": cannot write the file");
    return true;
}

bool DemoMakerPlayBack(int number, const HarnessRun& live, HarnessRun* replay, std::string* error) {
    const std::string name = "demo " + std::to_string(number);
    // The title sets the demo up, the dispatcher reads the file and starts.
    GameInfoReset();
    StSetMenu2GameInfo_Demo(number);
    if (GhostReadFile(DemoMakerPath(number).c_str()) != 1) return Fail(error, name + ": the file does not read");
    RaceEnd();
    HarnessStartRace(StartSetup(), 1);
    *replay = HarnessRunRace(nullptr, live.frames + 600);
    if (replay->digests.empty() || live.digests.empty()) return Fail(error, name + ": nothing ran");
    std::string why;
    if (!HarnessSameFrames(live, *replay, INT32_MAX, nullptr, &why))
        return Fail(error, name + ": the playback " + why);
    // Checked after the frames: a playback that drifts may never end.
    if (!replay->ended) return Fail(error, name + ": the playback did not end");
    if (replay->endTimer != live.endTimer)
        return Fail(error, name + ": the playback ends at timer " + std::to_string(replay->endTimer) +
                               ", the race at " + std::to_string(live.endTimer));
    return true;
}

bool DemoMakerWriteAll(const std::string& root, std::vector<std::string>* written,
                       std::string* error) {
    std::error_code ec;
    fs::create_directories(fs::path(root) / "Data" / "demo", ec);
    CwdGuard cwd(root);
    if (cwd.ec) return Fail(error, "cannot enter " + root);
    // The race start seeds the generator from the clock: a clock of our own
    // makes the same demos on every run.
    PlatUseManualClock(true, kDemoSeed);
    PlatWindow* window = HarnessOpen();
    if (!window) {
        PlatUseManualClock(false);
        return Fail(error, "cannot open the offscreen window");
    }
    PfSeedRandom(kDemoSeed);
    bool ok = DemoMakerRecordGhost(error);
    if (ok && written) written->push_back(std::string(kDemoMakerGhostPath).substr(2));
    for (int n = 1; ok && n <= kStDemoCount; ++n) {
        HarnessRun live, replay;
        ok = DemoMakerRecord(n, &live, error) && DemoMakerPlayBack(n, live, &replay, error);
        if (ok && written) written->push_back(DemoMakerPath(n).substr(2));
    }
    HarnessClose(window);
    PlatUseManualClock(false);
    return ok;
}

bool DemoMakerRunForMkdata(const std::string& root, const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "--no-demos") {
            std::printf("k3-mkdata: attract demos skipped\n");
            return true;
        }
    const fs::path dir = fs::path(root) / "Data" / "demo";
    const fs::path stamp = dir / kStampName;
    const std::string build = BuildId();
    bool fresh = !build.empty();
    if (fresh) {
        std::ifstream in(stamp);
        const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fresh = old == build + "\n";
    }
    fresh = fresh && fs::is_regular_file(fs::path(root) / kDemoMakerGhostPath);
    for (int n = 1; n <= kStDemoCount; ++n)
        fresh = fresh && fs::is_regular_file(fs::path(root) / DemoMakerPath(n));
    if (fresh) {
        std::printf("k3-mkdata: attract demos up to date\n");
        return true;
    }
    // Headless whatever the display: the races are run, not shown.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::error_code ec;
    fs::remove(stamp, ec);
    std::vector<std::string> written;
    std::string error;
    if (!DemoMakerWriteAll(root, &written, &error)) {
        std::fprintf(stderr, "k3-mkdata: attract demos: %s\n", error.c_str());
        return false;
    }
    for (const std::string& name : written) std::printf("k3-mkdata: wrote %s\n", name.c_str());
    std::ofstream out(stamp);
    out << build << "\n";
    return true;
}
