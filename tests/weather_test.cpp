// Weather: the stage table, the particle rings of each human viewport, their
// ages and slot reuse, and the rain streaks drawn on the offscreen driver.
#include "k3/combat/weather.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gwlib/src/gfx.h"
#include "gwlib/src/tex.h"
#include "k3/race/ctl.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "tests/support/harness_fixture.h"
#include "tools/lib/envart.h"

namespace {

// With no live particle min stays at 1 << 30 and max at 0, so a range check on an empty ring fails
// instead of passing by accident.
struct Ages {
    int live = 0, min = 1 << 30, max = 0;
};
// An age of 0 marks a free slot and is left out of all three figures. The slot range is half-open,
// which lets a test look at one part of the ring.
Ages AgesOf(int viewport, int first = 0, int last = kWeatherParticles) {
    Ages a;
    for (int i = first; i < last; ++i) {
        const int32_t age = WeatherGetParticle(viewport, i)->age;
        if (age == 0) continue;
        ++a.live;
        a.min = std::min(a.min, int(age));
        a.max = std::max(a.max, int(age));
    }
    return a;
}
// Copies the particles by value, because the getter points into the live ring and a later step
// would change what was saved.
std::vector<WeatherParticle> Snapshot(int viewport) {
    std::vector<WeatherParticle> out;
    for (int i = 0; i < kWeatherParticles; ++i) out.push_back(*WeatherGetParticle(viewport, i));
    return out;
}
// Compares ages and the exact bytes of the positions; drift and flag are not looked at. Both
// vectors must have the same length, which holds for two snapshots.
bool Same(const std::vector<WeatherParticle>& a, const std::vector<WeatherParticle>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].age != b[i].age || std::memcmp(a[i].pos, b[i].pos, sizeof a[i].pos) != 0)
            return false;
    return true;
}

class WeatherTest : public HarnessFixture<> {
protected:
    void SetUp() override {
        HarnessFixture::SetUp();
        // The art goes into the directory the base fixture set up, so this has to follow its SetUp
        // and precede any race, which loads its textures from there.
        ASSERT_TRUE(ToolWriteEnvArt(dir_ / "Data/TEX", nullptr, nullptr));
    }
    void TearDown() override {
        // The race ends before the base fixture is torn down. Tests that have already ended theirs
        // reach this too, so ending twice must be harmless.
        RaceEnd();
        HarnessFixture::TearDown();
    }
    // A live race on the stage, its weather set up again from the context so
    // that any stage value reaches it.
    void Start(int stage, int humans = 1, bool drawn = false) {
        HarnessSetup s;
        s.racerCount = 2;
        s.humanCount = humans;
        s.headless = !drawn;
        HarnessApplyGameInfo(s);
        HarnessStartRace(s, 0);
        // Starting the race has already set up weather for its own stage. That is dropped first,
        // then the stage is overwritten in the context, and the new set-up reads it from there.
        WeatherExit();
        RaceGetContext()->stage = stage;
        WeatherInit(RaceGetContext());
    }
    static RaceContext* Ctx() { return RaceGetContext(); }
    // Grey pixels of the frame: the streaks over a black clear.
    static int GreyPixels() {
        std::vector<uint8_t> px(640 * 480 * 4);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        int n = 0;
        // A pixel counts when its three colour channels are equal and above 8, so the black clear
        // and any tinted pixel are left out.
        for (size_t i = 0; i < px.size(); i += 4)
            n += px[i] > 8 && px[i] == px[i + 1] && px[i] == px[i + 2];
        return n;
    }
    static void ClearBlack() {
        GfxSetClearColor(0, 0, 0, 1);
        GfxClear();
    }
};

TEST_F(WeatherTest, StageTableRowsAndClamp) {
    // Stage is the value asked for and row the table row it must end up on: 15 is clamped to 12
    // and -4 to 0.
    struct Case {
        int stage, row;
        int32_t kind;
        uint8_t dome, part;
        int live;  // per viewport after the set-up
    } cases[] = {
        {0, 0, kWeatherNone, 0, 0, 0}, {1, 1, kWeatherNone, 1, 0, 0},
        {6, 6, 0, 0, 0, 900},          {7, 7, 1, 0, 0, 450},
        {9, 9, kWeatherNone, 0, 1, 0}, {10, 10, 2, 0, 0, 890},
        {12, 12, 2, 0, 0, 890},        {15, 12, 2, 0, 0, 890},
        {-4, 0, kWeatherNone, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Start(c.stage, 2);
        EXPECT_EQ(WeatherGetStage(), c.row) << c.stage;
        EXPECT_EQ(WeatherGetDomeFlag(), c.dome) << c.stage;
        EXPECT_EQ(WeatherGetPartFlag(), c.part) << c.stage;
        // Kind and textures are checked only where there is weather; the other rows must have no
        // texture set and a ring that stays still.
        if (c.kind != kWeatherNone) {
            EXPECT_EQ(WeatherGetKind(), c.kind) << c.stage;
            ASSERT_NE(WeatherGetTexSet(), nullptr) << c.stage;
            EXPECT_EQ(WeatherGetTexSet()->count, 1);
            EXPECT_NE(WeatherGetTexSet()->textures[0], nullptr) << "snow.tex";
            for (int v = 0; v < 2; ++v) EXPECT_EQ(AgesOf(v).live, c.live) << c.stage << " view " << v;
        } else {
            EXPECT_EQ(WeatherGetTexSet(), nullptr) << "no weather loads nothing: " << c.stage;
            // Nothing spawns or ages on a stage without weather.
            const std::vector<WeatherParticle> before = Snapshot(0);
            // Whole race frames are run, not bare weather steps, so this also covers the race's
            // own call into the weather.
            for (int i = 0; i < 5; ++i) ASSERT_TRUE(HarnessFrame({}, nullptr));
            EXPECT_TRUE(Same(Snapshot(0), before)) << c.stage;
        }
        RaceEnd();
        EXPECT_EQ(WeatherGetTexSet(), nullptr) << "freed at the race end: " << c.stage;
    }
}

TEST_F(WeatherTest, RaceStepsTheWeatherOfEveryHuman) {
    for (int humans : {1, 2}) {
        HarnessSetup s;
        s.humanCount = humans;
        HarnessApplyGameInfo(s);
        HarnessStartRace(s, 0);
        // The count is shared by all viewports and starts afresh with each race: 180 lead-in steps
        // make 180 for one human and 360 for two. One more frame adds one step per human, giving
        // 181 and 362.
        EXPECT_EQ(WeatherGetUpdateCount(), 180 * humans) << "the lead-in's steps";
        ASSERT_TRUE(HarnessFrame({}, nullptr));
        EXPECT_EQ(WeatherGetUpdateCount(), 181 * humans);
        RaceEnd();
    }
}

TEST_F(WeatherTest, RainRingsHoldAgesTwoTo31AndReuseEverySlotAfter30Steps) {
    Start(6, 2);
    for (int v = 0; v < 2; ++v) {
        const Ages a = AgesOf(v);
        EXPECT_EQ(a.live, 900);
        // A step leaves the batch it has just spawned at age 2. After thirty steps of 30 particles
        // all 900 slots are full, the newest batch at 2 and the oldest at 2 + 29 = 31.
        EXPECT_EQ(a.min, 2);
        EXPECT_EQ(a.max, 31);
        EXPECT_EQ(WeatherGetCounter(v), 0);
    }
    // Thirty particles of each age: one batch a step.
    for (int age = 2; age <= 31; ++age) {
        int n = 0;
        for (int i = 0; i < kWeatherParticles; ++i) n += WeatherGetParticle(0, i)->age == age;
        EXPECT_EQ(n, 30) << age;
    }
    // The oldest batch (slots 0..29) is spawned again by the next step.
    const WeatherParticle old = *WeatherGetParticle(0, 0);
    EXPECT_EQ(old.age, 31);
    // Only viewport 0 is stepped next, so this copy of viewport 1 must still match afterwards.
    const std::vector<WeatherParticle> other = Snapshot(1);
    WeatherStep(0);
    const WeatherParticle& now = *WeatherGetParticle(0, 0);
    // This reads the live slot after the step, while old is a copy from before it; with two
    // references the position comparison below would compare the slot with itself.
    EXPECT_EQ(now.age, 2);
    EXPECT_EQ(now.flag, 0);
    EXPECT_NE(std::memcmp(now.pos, old.pos, sizeof old.pos), 0);
    // Batch k fills slots 30k to 30k + 29. Slot 30 was at 30 and moves to 31, and slot 899, in the
    // newest batch, goes from 2 to 3.
    EXPECT_EQ(WeatherGetParticle(0, 30)->age, 31);
    EXPECT_EQ(WeatherGetParticle(0, 899)->age, 3);
    EXPECT_EQ(AgesOf(0).max, 31);
    EXPECT_EQ(WeatherGetCounter(0), 1);
    EXPECT_TRUE(Same(Snapshot(1), other)) << "viewports step apart";
    // Spawned in a ring of 400 around the camera's centre, 160 above it.
    float eye[3] = {0, 0, 0}, dir[3];
    RcamGetEyeAndDir(0, eye, dir);
    float speed = 0, vel[3] = {0, 0, 0};
    RcamGetVelocity(0, &speed, vel);
    // The distance checks below measure from the eye, which is the ring's centre only while the
    // camera has no speed, so a moving camera has to stop the test here.
    ASSERT_EQ(speed, 0.0f) << "a camera at rest: the centre is the eye";
    for (int i = 0; i < 30; ++i) {
        const WeatherParticle& p = *WeatherGetParticle(0, i);
        const float dx = p.pos[0] - eye[0], dz = p.pos[2] - eye[2];
        // Compares squared lengths, 400 * 400 = 160000, with 1 added for float rounding.
        EXPECT_LE(dx * dx + dz * dz, 400.0f * 400.0f + 1.0f) << i;
        // The particles are already at age 2 but still hold their spawn height: the fall is not
        // stored in the position, it is worked out from the age when drawing.
        EXPECT_FLOAT_EQ(p.pos[1], eye[1] + 160.0f) << i;
        EXPECT_LE(p.drift[0] * p.drift[0] + p.drift[1] * p.drift[1], 0.3f * 0.3f + 1e-6f);
    }

    // A reset (the replay's start) gives the same picture.
    WeatherResetParticles();
    const Ages a = AgesOf(0);
    EXPECT_EQ(a.live, 900);
    EXPECT_EQ(a.min, 2);
    EXPECT_EQ(a.max, 31);
}

TEST_F(WeatherTest, LightRainUsesHalfTheSlots) {
    Start(7);
    const Ages used = AgesOf(0, 0, 450);
    EXPECT_EQ(used.live, 450);
    EXPECT_EQ(used.min, 2);
    EXPECT_EQ(used.max, 31);
    // The upper 450 slots are never filled on this stage, so they keep age 0.
    EXPECT_EQ(AgesOf(0, 450).live, 0);
}

TEST_F(WeatherTest, SnowReusesSlotsEvery90StepsAndFreesPast90) {
    Start(10);
    Ages a = AgesOf(0);
    // Snow spawns 10 particles a step over 90 steps. The first batch would reach 2 + 89 = 91,
    // which is past 90, so its slots are freed and 900 - 10 = 890 remain.
    EXPECT_EQ(a.live, 890) << "the first batch passed 90 in the prewarm's last step";
    EXPECT_EQ(a.min, 2);
    EXPECT_EQ(a.max, 90);
    EXPECT_EQ(WeatherGetParticle(0, 0)->age, 0);
    EXPECT_EQ(WeatherGetParticle(0, 10)->age, 90);
    float eye[3] = {0, 0, 0}, dir[3];
    RcamGetEyeAndDir(0, eye, dir);
    // Slot 11 belongs to the batch at age 90 and still holds its spawn height, 80 above the eye
    // for snow.
    EXPECT_FLOAT_EQ(WeatherGetParticle(0, 11)->pos[1], eye[1] + 80.0f);
    WeatherStep(0);
    EXPECT_EQ(WeatherGetParticle(0, 0)->age, 2) << "spawned again";
    // One step refills slots 0 to 9 and frees slots 10 to 19, so the live count stays at 890.
    EXPECT_EQ(WeatherGetParticle(0, 10)->age, 0) << "freed at the step past 90";
    a = AgesOf(0);
    EXPECT_EQ(a.live, 890);
    for (int i = 0; i < 89; ++i) WeatherStep(0);
    // With the single step above, these 89 make 90, a full round that brings the counter back to
    // 0.
    EXPECT_EQ(WeatherGetCounter(0), 0);
    EXPECT_EQ(AgesOf(0).live, 890);
}

TEST_F(WeatherTest, SnowIsSpawnedButNotDrawnAndNeedsNoTexture) {
    // The file has to go before the race starts, since the textures are loaded then. The set still
    // exists afterwards, with a null entry.
    ASSERT_EQ(std::remove((dir_ / "Data/TEX/snow.tex").c_str()), 0);
    Start(11, 1, true);
    ASSERT_NE(WeatherGetTexSet(), nullptr);
    EXPECT_EQ(WeatherGetTexSet()->textures[0], nullptr);
    EXPECT_EQ(AgesOf(0).live, 890);
    // With the racer this far down, no drop could be rejected for being below it, so the missing
    // streaks must come from the kind of weather.
    Ctx()->racers[0].pos[1] = -1e6f;
    ClearBlack();
    RcamApplyView(0);
    WeatherDraw(0);
    EXPECT_EQ(WeatherGetStreakCount(), 0);
    EXPECT_EQ(GreyPixels(), 0);
}

TEST_F(WeatherTest, RainStreaksAboveTheRacerAreDrawn) {
    Start(6, 1, true);
    WeatherStep(0);  // the first slots young, near the eye
    RacerState& r = Ctx()->racers[0];
    const float ground = r.pos[1];
    ClearBlack();
    RcamApplyView(0);
    WeatherDraw(0);
    // Every drop has fallen below the racer two steps after its spawn.
    EXPECT_EQ(WeatherGetStreakCount(), 0);
    EXPECT_EQ(GreyPixels(), 0);

    // With the ground far below, every live particle makes a streak; the
    // line call draws the first 32.
    struct Case {
        float ground;
        const char* what;
    } cases[] = {{-1e6f, "all"}, {0, "the median"}};
    std::vector<float> fallen;
    for (int i = 0; i < kWeatherParticles; ++i) {
        const WeatherParticle& p = *WeatherGetParticle(0, i);
        // Works out each drop's current height from its unchanged spawn height and its age, for
        // comparison with the racer's height.
        fallen.push_back(p.pos[1] - 200.0f * float(p.age));
    }
    std::vector<float> sorted = fallen;
    std::sort(sorted.begin(), sorted.end());
    // At least half of the 900 heights are at or above sorted[450], so this ground level lets some
    // drops through and holds others back.
    cases[1].ground = sorted[450];
    for (const Case& c : cases) {
        r.pos[1] = c.ground;
        int want = 0;
        // A drop level with the ground still counts. The median is itself one of the heights, so a
        // strict comparison would give a different number.
        for (float y : fallen) want += y >= c.ground;
        // The view stays as applied: the camera would follow the racer down.
        ClearBlack();
        // The draw changes GL state for its lines and must put it back, so both switches are read
        // before it and compared after.
        const GLboolean texturing = glIsEnabled(GL_TEXTURE_2D), blend = glIsEnabled(GL_BLEND);
        WeatherDraw(0);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), texturing);
        EXPECT_EQ(glIsEnabled(GL_BLEND), blend);
        EXPECT_EQ(WeatherGetStreakCount(), want) << c.what;
        if (c.ground < -1e5f) {
            EXPECT_EQ(want, 900);
            EXPECT_GT(GreyPixels(), 50) << "grey streaks";
        } else {
            EXPECT_LT(want, 900);
            EXPECT_GT(want, 0);
        }
    }
    r.pos[1] = ground;
}

TEST_F(WeatherTest, ViewChangeInARecordedRunPrewarmsAndSkipsThePass) {
    Start(6, 1, true);
    Ctx()->racers[0].pos[1] = -1e6f;
    ControlRecord& c = Ctx()->controls[0];
    // A live race draws at once after a change.
    c.viewMode = c.viewMode == 1 ? 2 : 1;
    WeatherDraw(0);
    EXPECT_EQ(WeatherGetStreakCount(), 900);
    // From here the context counts as a recorded run, where a change of view refills the ring and
    // draws nothing in that pass.
    Ctx()->kind = 1;
    const std::vector<WeatherParticle> before = Snapshot(0);
    c.viewMode = c.viewMode == 1 ? 2 : 1;
    ClearBlack();
    RcamApplyView(0);
    WeatherDraw(0);
    EXPECT_EQ(WeatherGetStreakCount(), 0);
    EXPECT_EQ(GreyPixels(), 0);
    // The refill restores the same spread of ages, so the difference shows in the newly chosen
    // positions. Thirty steps are one full round, which is why the counter reads 0 again.
    EXPECT_FALSE(Same(Snapshot(0), before)) << "30 steps refilled the ring";
    EXPECT_EQ(WeatherGetCounter(0), 0);
    // The view mode has not changed since the last pass, so this one draws as usual.
    WeatherDraw(0);
    EXPECT_EQ(WeatherGetStreakCount(), 900) << "the next pass draws";
    Ctx()->kind = 0;
}

TEST_F(WeatherTest, ViewportsOutsideTheHumansAreIgnored) {
    // Viewport 1 keeps the rain of a race of two humans, every drop above
    // its racer: drawn, it would give streaks.
    Start(6, 2);
    // Viewport 1 was filled while there were two humans and is shut out only now, so it holds
    // particles that a missing check would step and draw.
    Ctx()->humanCount = 1;
    Ctx()->racers[1].pos[1] = -1e6f;
    ASSERT_EQ(AgesOf(1).live, 900);
    const std::vector<WeatherParticle> before = Snapshot(1);
    // -1 lies below the range, 1 is excluded only by the lowered human count, and 2 and 9 lie past
    // the viewports themselves.
    for (int v : {-1, 1, 2, 9}) {
        WeatherUpdate(v);
        WeatherDraw(v);
        EXPECT_EQ(WeatherGetStreakCount(), 0) << v;
    }
    EXPECT_TRUE(Same(Snapshot(1), before));
    // The getter goes by the size of the storage and not by the human count: viewport 1 could
    // still be read above, while viewport 2 and slots outside 0 to 899 give null.
    EXPECT_EQ(WeatherGetParticle(2, 0), nullptr);
    EXPECT_EQ(WeatherGetParticle(0, 900), nullptr);
    EXPECT_EQ(WeatherGetParticle(0, -1), nullptr);
    RaceEnd();
    RaceEnd();  // a second end with nothing loaded
    EXPECT_EQ(WeatherGetTexSet(), nullptr);
}

}  // namespace
