// Sparks: six burst slots, the burst's life and flight, additive streaks on
// the offscreen driver, and races that run the same however often the
// bursts are drawn.
#include "k3/combat/spark.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "gwlib/src/mth.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/harness_fixture.h"
#include "tools/harness/harness.h"

namespace {

// A seed whose first random value passes the test.
uint32_t SeedWhoseFirst(const std::function<bool(int)>& want) {
    for (uint32_t seed = 0;; ++seed) {
        PfSeedRandom(seed);
        if (want(PfRandom())) return seed;
    }
}

float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Stepping draws the burst: every case runs with a context.
class SparkTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        SparkInit();
        PfResetCamera();
        PfSetPerspective(40, 2, 65535);
        PfSetCameraEye(0, 0, 300);
        PfSetCameraTarget(0, 0, 0);
    }
    void TearDown() override {
        SparkInit();
        GlTest::TearDown();
    }
    static int Active() {
        int n = 0;
        for (int i = 0; i < kSparkBursts; ++i) n += SparkGetBurst(i)->active;
        return n;
    }
};

TEST_F(SparkTest, ASeventhBurstIsDropped) {
    for (int i = 0; i < 7; ++i) SparkSpawn(float(i), 2.0f * float(i), 3, 9, 9, 9);
    EXPECT_EQ(Active(), 6);
    for (int i = 0; i < kSparkBursts; ++i) {
        const SparkBurst& b = *SparkGetBurst(i);
        EXPECT_EQ(b.origin[0], float(i)) << "slot " << i;
        EXPECT_EQ(b.origin[1], 2.0f * float(i));
        EXPECT_EQ(b.origin[2], 3.0f) << "the direction is not used";
    }
    // A freed slot is the first taken again.
    SparkInit();
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(SparkGetBurst(0)->life, 0);
    SparkStartBurst(3, 1, 1, 1);
    SparkSpawn(7, 7, 7, 0, 0, 0);
    EXPECT_EQ(SparkGetBurst(0)->origin[0], 7.0f);
    EXPECT_EQ(Active(), 2);
}

TEST_F(SparkTest, ABurstStartsAtItsOriginWithUnitDirections) {
    PfSeedRandom(77);
    SparkSpawn(10, 20, 30, 0, 0, 0);
    const SparkBurst& b = *SparkGetBurst(0);
    EXPECT_EQ(b.active, 1);
    EXPECT_GE(b.life, 30);
    EXPECT_LE(b.life, 61);
    for (const SparkStreak& s : b.streak) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(s.pos[k], b.origin[k]);
            EXPECT_EQ(s.prev[k], b.origin[k]);
        }
        EXPECT_NEAR(Length(s.dir), 1.0f, 1e-5f);
        EXPECT_GE(s.speed, 50.0f);
        EXPECT_LE(s.speed, 100.0f);
    }
    // The generator's order: life, then x, y, z and speed of each streak.
    PfSeedRandom(77);
    const int life = PfRandInt(30, 60);
    float d[3];
    for (float& v : d) v = PfRandFloat(-1, 1);
    MthNormalize3(d);
    const float speed = PfRandFloat(50, 100);
    EXPECT_EQ(b.life, life);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(b.streak[0].dir[k], d[k]);
    EXPECT_EQ(b.streak[0].speed, speed);
}

// Life L: stepped and drawn L times, freed at call L + 1. The generator's
// top value gives life 61, which nothing indexes with.
TEST_F(SparkTest, LifeCountsTheDrawnPasses) {
    struct Case {
        const char* what;
        std::function<bool(int)> first;
        int32_t life;
    } cases[] = {
        {"lowest", [](int v) { return v * 31 / 32767 == 0; }, 30},
        {"highest", [](int v) { return v == 32767; }, 61},
    };
    for (const Case& c : cases) {
        SparkInit();
        PfSeedRandom(SeedWhoseFirst(c.first));
        SparkSpawn(0, 0, 0, 0, 0, 0);
        ASSERT_EQ(SparkGetBurst(0)->life, c.life) << c.what;
        for (int32_t call = 1; call <= c.life; ++call) {
            SparkUpdateDraw();
            ASSERT_EQ(SparkGetBurst(0)->active, 1) << c.what << ": call " << call;
        }
        SparkUpdateDraw();
        EXPECT_EQ(SparkGetBurst(0)->active, 0) << c.what << ": call " << c.life + 1;
        EXPECT_EQ(SparkUpdateBurst(0), 0) << c.what;
    }
}

TEST_F(SparkTest, StreaksSlowAndFall) {
    SparkSpawn(0, 0, 0, 0, 0, 0);
    SparkBurst start = *SparkGetBurst(0);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(SparkUpdateBurst(0), 1);
    const SparkBurst& b = *SparkGetBurst(0);
    EXPECT_EQ(b.life, start.life - 10);
    for (int s = 0; s < kSparkStreaks; ++s) {
        // The same steps by hand, in the same float order.
        SparkStreak w = start.streak[s];
        for (int i = 0; i < 10; ++i) {
            for (int k = 0; k < 3; ++k) {
                w.prev[k] = w.pos[k];
                w.pos[k] = w.pos[k] + w.dir[k] * w.speed;
            }
            w.speed = w.speed * 0.85f;
            w.dir[1] = w.dir[1] - 0.2f;
        }
        const SparkStreak& got = b.streak[s];
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(got.pos[k], w.pos[k]) << s;
            EXPECT_EQ(got.prev[k], w.prev[k]) << s;
        }
        EXPECT_EQ(got.speed, w.speed);
        EXPECT_LE(got.speed, 100.0f * std::pow(0.85f, 10.0f) + 1e-4f);
        EXPECT_GE(got.speed, 50.0f * std::pow(0.85f, 10.0f) - 1e-4f);
        EXPECT_NEAR(got.dir[1], start.streak[s].dir[1] - 2.0f, 1e-5f);
        EXPECT_EQ(got.dir[0], start.streak[s].dir[0]) << "only y bends";
    }
}

TEST_F(SparkTest, SlotsOutsideTheSixDoNothing) {
    for (int slot : {-1, 6, 100}) {
        SparkStartBurst(slot, 1, 2, 3);
        EXPECT_EQ(SparkUpdateBurst(slot), 0) << slot;
        SparkDrawBurst(slot);
        EXPECT_EQ(SparkGetBurst(slot), nullptr);
    }
    EXPECT_EQ(Active(), 0);
}

// Over a grey background the streaks only add light; the blend function is
// back to the usual one afterwards.
TEST_F(SparkTest, StreaksAddLightAndTheBlendIsRestored) {
    glClearColor(0.4f, 0.4f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    PfSeedRandom(5);
    SparkSpawn(0, 0, 0, 0, 0, 0);
    SparkSpawn(0, 20, 0, 0, 0, 0);
    SparkUpdateDraw();
    SparkUpdateDraw();
    std::vector<unsigned char> px(size_t(width_) * size_t(height_) * 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int lit = 0, darker = 0, saturated = 0, blueish = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        const int r = px[i], g = px[i + 1], b = px[i + 2];
        lit += r > 103 || g > 103 || b > 103;
        darker += r < 101 || g < 101 || b < 101;
        saturated += r == 255;
        blueish += b > 102 + 60;  // the head's blue 0.5 added
    }
    EXPECT_GT(lit, 200);
    EXPECT_EQ(darker, 0) << "additive: no streak darkens what is behind it";
    EXPECT_GT(saturated, 20);
    EXPECT_GT(blueish, 20);
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // A burst past its life draws nothing more.
    SparkInit();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SparkUpdateDraw();
    EXPECT_EQ(CountPixels(0, 0, width_, height_, 0x666666), width_ * height_);
}

// Bursts take random values at the start and at every draw, at rates that
// differ between a live race and its replay; the race itself reads none.
using SparkRaceTest = HarnessFixture<>;

TEST_F(SparkRaceTest, DrawingTheBurstsMoreOftenChangesNoRacer) {
    HarnessSetup s;
    s.mode = 1;
    s.racerCount = 8;
    s.humanCount = 2;
    const HarnessBotStyle style{};
    constexpr int kFrames = 700;
    auto run = [&](int extraDraws, int* burstFrames) {
        HarnessApplyGameInfo(s);
        HarnessStartRace(s, 0);
        return HarnessRunRace(
            [&](int f, HarnessPads* p) {
                HarnessBotPad(0, f, style, p);
                HarnessBotPad(1, f, style, p);
                for (int i = 0; i < kSparkBursts; ++i) *burstFrames += SparkGetBurst(i)->active;
                for (int i = 0; i < extraDraws; ++i) SparkUpdateDraw();
            },
            kFrames);
    };
    int quiet = 0, busy = 0;
    const HarnessRun a = run(0, &quiet);
    const HarnessRun b = run(3, &busy);
    EXPECT_GT(busy, 0) << "no contact threw sparks";
    ASSERT_EQ(a.digests.size(), b.digests.size());
    for (size_t i = 0; i < a.digests.size(); ++i)
        ASSERT_EQ(a.digests[i], b.digests[i]) << "frame " << i;
    EXPECT_GT(a.digests.size(), 300u);
}

// Drawn: the live race in two viewports steps the bursts twice as often as
// its replay in one, and the replay still follows it frame by frame.
TEST_F(SparkRaceTest, ASplitScreenRaceAndItsReplayAgreeWhileSparksFly) {
    HarnessSetup s;
    s.mode = 1;
    s.racerCount = 8;
    s.humanCount = 2;
    s.headless = false;
    const HarnessBotStyle style{};
    constexpr int kFrames = 600;
    int bursts = 0;
    auto watch = [&](int f, HarnessPads* p) {
        if (p) {
            HarnessBotPad(0, f, style, p);
            HarnessBotPad(1, f, style, p);
        }
        for (int i = 0; i < kSparkBursts; ++i) bursts += SparkGetBurst(i)->active;
    };
    HarnessApplyGameInfo(s);
    HarnessStartRace(s, 0);
    const HarnessRun live = HarnessRunRace(watch, kFrames);
    EXPECT_GT(bursts, 0) << "no contact threw sparks";
    HarnessStartRace(s, 1);
    const HarnessRun replay = HarnessRunRace(nullptr, kFrames);
    std::map<int32_t, uint64_t> byTimer(replay.digests.begin(), replay.digests.end());
    int compared = 0;
    for (const auto& [timer, digest] : live.digests) {
        const auto it = byTimer.find(timer);
        if (it == byTimer.end()) continue;  // past the replay's last frame
        ASSERT_EQ(it->second, digest) << "timer " << timer;
        ++compared;
    }
    EXPECT_GT(compared, 300);
}

}  // namespace
