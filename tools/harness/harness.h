// Race harness: sets up races from GameInfo values, runs them frame by frame
// in the dispatcher's order with pads fed through the pad layer's feed, drawn
// or headless, and digests every racer and entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PlatWindow;

struct HarnessSetup {
    int mode = 1;          // GameInfo key 0
    int courseId = 0;      // written as the three course digits
    int racerCount = 2;
    int humanCount = 1;
    int level = 0;
    int stage = 0;
    int mechs[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    int demoNumber = -1;
    int targetTime = 5401;  // key 24
    int courseClass = -1;   // test-only override of the class RaceStart sets
    bool headless = true;
};

// Pad input of one frame: pads 0 and 1.
struct HarnessPads {
    int16_t stickX[2] = {0, 0};
    int16_t stickY[2] = {0, 0};
    uint32_t held[2] = {0, 0};
    // Analog words fed as they are; else from the held word, as keys give them.
    bool analog[2] = {false, false};
    int16_t analogA[2] = {0, 0};
    int16_t analogB[2] = {0, 0};
};

// Buttons of the default bindings.
inline constexpr uint32_t kHarnessUp = 0x40000, kHarnessDown = 0x20000, kHarnessLeft = 0x10000,
                          kHarnessRight = 0x8000, kHarnessThrottle = 0x40, kHarnessBrake = 0x80,
                          kHarnessStart = 0x10, kHarnessView = 0x200, kHarnessAction = 0x400,
                          kHarnessFire = 0x4000, kHarnessSpecial = 0x2000;

// What HarnessWriteData adds to the collision and road files: the course
// and dome packs with their textures, the mech packs with theirs, the
// textures of the race effects (weapons, water, shadows, smoke, snow), the
// HUD's art with the pilot icons and digit sheet it shares with the menus.
// Headless races need none; a drawn race shows only what is written.
inline constexpr unsigned kHarnessCourseModels = 1, kHarnessMechModels = 2, kHarnessEffectArt = 4,
                          kHarnessHudArt = 8,
                          kHarnessDrawnData = kHarnessCourseModels | kHarnessMechModels | kHarnessEffectArt;

// Writes the generated data set below root (Data and its folders, every
// course's collision and road files, and the extra files asked for). False when
// anything failed.
bool HarnessWriteData(const std::string& root, unsigned extra = 0);

// Opens the offscreen window and GL context and runs the system set-up; the
// loaders need a context. Drawn, it also creates the scene light as the
// game's start does. Close undoes it.
PlatWindow* HarnessOpen(bool drawn = false);
void HarnessClose(PlatWindow* window);

// Writes the setup into GameInfo (after a reset of it).
void HarnessApplyGameInfo(const HarnessSetup& setup);
// Headless switch, class override and pad feed on; RaceStart(kind). A drawn
// race first chooses the texture folder, as the front end leaves it.
void HarnessStartRace(const HarnessSetup& setup, int kind);
// Turns drawing off or on for the frames that follow (a race started drawn
// keeps its textures): benchmarks step a drawn race without drawing it.
void HarnessSetHeadless(bool headless);

// The colour buffer of the window as RGB bytes, rows from the bottom (GL's
// origin).
struct HarnessImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const;  // 0xRRGGBB, 0 outside
};
// Reads the colour buffer being drawn.
HarnessImage HarnessReadFrame();

// One game frame in the dispatcher's order: pads, the race frame, the menu
// read; drawn, between the clear and the present, and read into shot (when
// given) before the present. False when the race is over (endCode written).
bool HarnessFrame(const HarnessPads& pads, int32_t* endCode, HarnessImage* shot = nullptr);
// Where a world point fell in the last view of camera n (a human racer's),
// in window pixels, origin bottom left, within the viewport the views pass
// gives it; false behind the eye. Reads what the view left, changes nothing.
bool HarnessProject(int camera, const float point[3], float* x, float* y);

// What the bot does besides driving its racer round line 0.
struct HarnessBotStyle {
    int brakeEvery = 0;       // frames between short brakes (0: never)
    int sideStepEvery = 0;    // frames between side steps
    int viewEvery = 0;        // frames between view presses
    int pauseAt = -1;         // frame at which start is pressed (pause) ...
    int pauseFrames = 0;      // ... and pressed again after this many frames
    int fireHoldEvery = 0;    // primary fire held for half of every such span
    int specialEvery = 0;     // special fire presses
    bool analog = false;      // steer with the stick instead of the keys
    // Drive as the land computer driver would: its throttle as analog B
    // (x 255, at most 255), its steering as stick x (x 127). The styles
    // above still add their buttons.
    bool landDriver = false;
};
// Pad input for human racer n at frame f: it reads only the race state (the
// land driver's note in the racer record is put back as it was).
void HarnessBotPad(int n, int frame, const HarnessBotStyle& style, HarnessPads* pads);

// FNV-1a over the bit patterns of the values fed: the digests below, and
// whatever else a check wants to compare bit for bit.
struct HarnessHash {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    template <typename T>
    void Add(const T& v) {
        Bytes(&v, sizeof v);
    }
    template <typename T, size_t N>
    void Add(const T (&a)[N]) {
        for (const T& v : a) Add(v);
    }
};

// Digest of every racer below the racer count (field by field, bit patterns;
// history rings by age from their index) and every entry's rank, laps,
// finished and quarter state.
uint64_t HarnessDigest();
// One racer's share of it: racer record and entry.
uint64_t HarnessDigestRacer(int racer);
// The whole digest from the racers' shares, in racer order.
uint64_t HarnessCombine(const std::vector<uint64_t>& racers);
// Position, speed, node and lap of a racer, for messages.
std::string HarnessDescribe(int racer);

// One recorded run: digest after every frame that was not paused, keyed by
// the race timer after the frame.
struct HarnessRun {
    std::vector<std::pair<int32_t, uint64_t>> digests;
    std::vector<std::vector<uint64_t>> racerDigests;  // per digest, per racer
    int32_t endCode = 0;
    int32_t endTimer = 0;
    int frames = 0;
    bool ended = false;  // the race ended (else maxFrames ran out)
};
// Runs a started race until it ends or maxFrames pass.
HarnessRun HarnessRunRace(const std::function<void(int frame, HarnessPads*)>& drive,
                          int maxFrames);
// Every frame of the live run up to untilTimer against the replay's frame at
// the same race timer. False at the first timer the replay never reached or
// whose digest differs, *why saying which ("never reached timer T", "differs
// at timer T, racers i j"); *compared counts the frames that agreed.
bool HarnessSameFrames(const HarnessRun& live, const HarnessRun& replay, int32_t untilTimer,
                       int* compared, std::string* why);
