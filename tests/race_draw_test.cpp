// The race on screen, end to end: generated course 0 with its sky and the
// generated mechs, two humans in split screen, drawn by the harness on the
// offscreen driver and read back. The same race is run again without the mech
// packs, so what differs between the two frames is what the mechs drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "platform/plat.h"
#include "tests/support/temp_dir.h"
#include "tools/harness/harness.h"

namespace {

constexpr uint32_t kStartTicks = 5000;
constexpr int kFrames = 360;  // the first drawn frame shows timer -270
// Racer 0 on the magenta machine, racer 1 on the yellow one: no course surface
// has either colour, and neither machine carries the other's.
constexpr int kMechOf0 = 6, kMechOf1 = 1;

struct Rgb {
    int r, g, b;
};
Rgb Split(uint32_t c) { return {int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)}; }
bool Magenta(uint32_t c) {
    const Rgb p = Split(c);
    return p.r > p.g + 60 && p.b > p.g + 30;
}
bool Yellow(uint32_t c) {
    const Rgb p = Split(c);
    return p.r > p.b + 60 && p.g > p.b + 40;
}
// The generated road: an even grey, dark asphalt or light paint, darker still
// under a racer's shadow; never the clear colour, nor the green, red and blue
// of verge, kerb, wall and sky.
bool Road(uint32_t c) {
    const Rgb p = Split(c);
    const int lo = std::min({p.r, p.g, p.b}), hi = std::max({p.r, p.g, p.b});
    return hi - lo <= 16 && hi >= 12;
}

// The last frame of a run, and where each human's feet and middle fell in
// its own view.
struct Shot {
    HarnessImage frame;
    float foot[2][2] = {};
    float middle[2][2] = {};
    bool projected = false;
    uint64_t digest = 0;
    int32_t timer = 0;
};

// Viewport n of the two-human layout: x, y (bottom), width, height.
struct Rect {
    int x, y, w, h;
};
constexpr Rect kViewport[2] = {{0, 240, 640, 240}, {0, 0, 640, 240}};

// Pixels of the block around (cx, cy), inside the viewport, that pass.
template <typename F>
int CountAround(const Rect& v, float cx, float cy, int half, F pass) {
    int n = 0;
    const int x0 = std::max(v.x, int(cx) - half), x1 = std::min(v.x + v.w, int(cx) + half);
    const int y0 = std::max(v.y, int(cy) - half), y1 = std::min(v.y + v.h, int(cy) + half);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += pass(x, y);
    return n;
}

class RaceDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        written_ = HarnessWriteData(dir_->path(), kHarnessDrawnData);
    }
    static void TearDownTestSuite() {
        with_.reset();
        without_.reset();
        dir_.reset();
    }
    void SetUp() override { ASSERT_TRUE(written_); }

    // Each run is a few hundred drawn frames: once a program, on first use.
    static const Shot& WithMechs() {
        if (!with_) with_ = std::make_unique<Shot>(Run());
        return *with_;
    }
    static const Shot& WithoutMechs() {
        WithMechs();
        if (!without_) {
            for (int m = 0; m < kMdlMechs; ++m)
                std::filesystem::remove(*dir_ / (std::string("Data/MOD/") + MechModelTable[m][0] + ".mod"));
            without_ = std::make_unique<Shot>(Run());
        }
        return *without_;
    }
    static Shot Run() {
        WorkingDir cwd(dir_->path());
        PlatUseManualClock(true, kStartTicks);
        PlatWindow* window = HarnessOpen(true);
        Shot shot;
        if (window) shot = Race();
        HarnessClose(window);
        PlatUseManualClock(false);
        return shot;
    }
    // The frame was read back and both humans were in front of their eyes.
    static void ExpectShot(const Shot& s) {
        EXPECT_EQ(s.frame.width, 640);
        EXPECT_EQ(s.frame.height, 480);
        EXPECT_TRUE(s.projected) << "a racer was behind its eye";
    }

    // Two humans and two computers on course 0, the humans driven round
    // line 0; the last frame read back before the present.
    static Shot Race() {
        HarnessSetup s;
        s.courseId = 0;
        s.racerCount = 4;
        s.humanCount = 2;
        s.mechs[0] = kMechOf0;
        s.mechs[1] = kMechOf1;
        s.mechs[2] = 3;  // green and blue: neither colour
        s.mechs[3] = 5;
        s.headless = false;
        HarnessApplyGameInfo(s);
        HarnessStartRace(s, 0);
        Shot shot;
        for (int f = 0; f < kFrames; ++f) {
            HarnessPads pads;
            HarnessBotPad(0, f, {}, &pads);
            HarnessBotPad(1, f, {}, &pads);
            int32_t code = 0;
            if (!HarnessFrame(pads, &code, f + 1 == kFrames ? &shot.frame : nullptr)) return shot;
        }
        shot.projected = true;
        for (int n = 0; n < 2; ++n) {
            const RacerState* r = RcrGetState(n);
            const float middle[3] = {r->pos[0], r->pos[1] + 25.0f, r->pos[2]};
            shot.projected = shot.projected && HarnessProject(n, r->pos, &shot.foot[n][0], &shot.foot[n][1]) &&
                             HarnessProject(n, middle, &shot.middle[n][0], &shot.middle[n][1]);
        }
        shot.digest = HarnessDigest();
        shot.timer = RaceGetContext()->raceTimer;
        return shot;
    }

    static std::unique_ptr<TempDir> dir_;
    static bool written_;
    static std::unique_ptr<Shot> with_, without_;
};
std::unique_ptr<TempDir> RaceDrawTest::dir_;
bool RaceDrawTest::written_ = false;
std::unique_ptr<Shot> RaceDrawTest::with_, RaceDrawTest::without_;

}  // namespace

// Past the countdown, the same race with and without the mech packs: they
// change what is drawn, not where anybody is. Course, dome and racers cover
// the window (the black the race clears to hardly shows); each human stands on
// the road in its own view (the frame without mechs shows road under its
// feet); around each human the mechs change the frame, and in the sky's top
// band they change nothing.
TEST_F(RaceDrawTest, CourseAndRacersWithAndWithoutMechPacks) {
    const Shot& with = WithMechs();
    const Shot& without = WithoutMechs();
    ExpectShot(with);
    ExpectShot(without);
    ASSERT_FALSE(::testing::Test::HasFailure());
    EXPECT_GT(with.timer, 60);
    EXPECT_EQ(with.timer, without.timer);
    EXPECT_EQ(with.digest, without.digest);
    for (int n = 0; n < 2; ++n)
        for (int k = 0; k < 2; ++k) EXPECT_EQ(with.foot[n][k], without.foot[n][k]);

    for (const Shot* s : {&with, &without}) {
        int black = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) black += s->frame.At(x, y) == 0;
        EXPECT_LT(black, 640 * 480 / 100) << (s == &with ? "with mechs" : "without mechs");
    }

    auto differs = [&](int x, int y) { return with.frame.At(x, y) != without.frame.At(x, y); };
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE("racer " + std::to_string(n));
        const Rect& v = kViewport[n];
        const float fx = without.foot[n][0], fy = without.foot[n][1];
        ASSERT_TRUE(fx >= v.x && fx < v.x + v.w && fy >= v.y && fy < v.y + v.h)
            << "the feet at " << fx << ", " << fy << " are outside the viewport";
        const int road = CountAround(v, fx, fy, 3, [&](int x, int y) { return Road(without.frame.At(x, y)); });
        EXPECT_EQ(road, 36) << "pixel under the feet " << std::hex << without.frame.At(int(fx), int(fy));
        EXPECT_GT(CountAround(v, with.middle[n][0], with.middle[n][1], 60, differs), 1000);
        const Rect top = {0, v.y + v.h - 40, 640, 40};
        EXPECT_EQ(CountAround(top, 320, float(top.y + 20), 320, differs), 0);
    }
}

// Split screen: viewport 1 (the upper half) shows racer 0 in its machine's
// colour, viewport 2 racer 1 in its own.
TEST_F(RaceDrawTest, SplitScreenShowsEachHumanInItsOwnColour) {
    const Shot& with = WithMechs();
    ExpectShot(with);
    ASSERT_FALSE(::testing::Test::HasFailure());
    struct Case {
        int racer;
        bool (*own)(uint32_t);
        bool (*other)(uint32_t);
    };
    for (const Case& c : {Case{0, Magenta, Yellow}, Case{1, Yellow, Magenta}}) {
        const Rect& v = kViewport[c.racer];
        const float x = with.middle[c.racer][0], y = with.middle[c.racer][1];
        auto count = [&](bool (*pass)(uint32_t)) {
            return CountAround(v, x, y, 60, [&](int px, int py) { return pass(with.frame.At(px, py)); });
        };
        const int own = count(c.own), other = count(c.other);
        EXPECT_GT(own, 400) << "racer " << c.racer;
        EXPECT_LT(other * 10, own) << "racer " << c.racer;
    }
}
