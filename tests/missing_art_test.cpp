// Races drawn in split screen with the textures of every race effect and HUD
// panel deleted: they run to the end of the run under the sanitizers, and
// every effect and panel still draws, untextured, as its primitive calls show.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "gwlib/src/prim.h"
#include "gwlib/src/tex.h"
#include "k3/combat/fx.h"
#include "k3/combat/hud.h"
#include "k3/combat/shadow.h"
#include "k3/combat/smoke.h"
#include "k3/combat/spark.h"
#include "k3/combat/water.h"
#include "k3/combat/weather.h"
#include "k3/combat/wpn.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "tests/support/harness_fixture.h"

namespace {

// What a primitive call belongs to, told by what each effect sends.
enum Kind { kSparks, kRain, kWater, kShadows, kSmoke, kMarkers, kTrails, kHud, kKinds };
constexpr const char* kKindNames[kKinds] = {"sparks", "rain",    "water",  "shadows",
                                            "smoke",  "markers", "trails", "HUD"};

bool Rgba(const PrimRecord& r, int v, float cr, float cg, float cb) {
    return r.rgba.size() >= size_t(4 * v + 4) && r.rgba[size_t(4 * v)] == cr &&
           r.rgba[size_t(4 * v + 1)] == cg && r.rgba[size_t(4 * v + 2)] == cb;
}

// A camera-facing quad: the modelview keeps no rotation.
bool Facing(const PrimRecord& r) {
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            if (r.modelview[c * 4 + row] != (c == row ? 1.0f : 0.0f)) return false;
    return true;
}

int KindOf(const PrimRecord& r) {
    const bool lines = r.mode == uint32_t(GL_LINES), polygon = r.mode == uint32_t(GL_POLYGON);
    if (r.twoD) {
        if (r.mode == uint32_t(GL_LINE_LOOP) && r.flags == 22 && r.count() == 3 &&
            Rgba(r, 0, 1, 1, 1))
            return kMarkers;
        if (polygon && r.flags == 16 && r.count() == 4 && Rgba(r, 0, 0.925f, 0.925f, 0.5f))
            return kTrails;
        if (polygon && (r.flags & kPrimNoDepth)) return kHud;
        return -1;
    }
    if (lines && r.flags == 16 && r.count() == 2 && Rgba(r, 0, 0.925f, 0.925f, 0.5f) &&
        r.rgba[3] == 1.0f)
        return kSparks;
    // An empty list is the rain of a pass with every drop below the racer.
    if (lines && r.flags == kPrimNoAlphaTest &&
        (r.count() == 0 || (Rgba(r, 0, 0.75f, 0.75f, 0.75f) && r.rgba[3] == 0.125f)))
        return kRain;
    if (!polygon || r.count() != 4) return -1;
    if (r.xyz[0] == -500.0f && r.xyz[2] == 3500.0f && r.flags == (kPrimTextured | kPrimNoAlphaTest))
        return kWater;
    if (r.flags != (kPrimTextured | kPrimNoAlphaTest) || r.uv.size() != 8 || !Rgba(r, 0, 1, 1, 1))
        return -1;
    // The shadow halves meet at u 0.5.
    const bool leftHalf = r.uv[4] == 0.5f && r.uv[6] == 0.5f,
               rightHalf = r.uv[0] == 0.5f && r.uv[2] == 0.5f;
    if (r.rgba[3] == 0.8f && (leftHalf || rightHalf) && !Facing(r)) return kShadows;
    // A puff k steps old is 73.5 + 13.5 k wide and 30 less high.
    const float w = r.xyz[3] - r.xyz[0], h = r.xyz[1] - r.xyz[7];
    const float steps = (w - 73.5f) / 13.5f;
    if (Facing(r) && steps >= 0 && std::fabs(steps - std::round(steps)) < 1e-3f &&
        std::fabs(w - h - 30.0f) < 1e-3f)
        return kSmoke;
    return -1;
}

struct Tally {
    std::array<int, kKinds> calls{};
    std::array<int, kKinds> textured{};  // calls of the kind with a texture bound
    int dividers = 0;                    // the yellow bar of the split screen
    void Add(const std::vector<PrimRecord>& log) {
        for (const PrimRecord& r : log) {
            const int k = KindOf(r);
            if (k < 0) continue;
            ++calls[size_t(k)];
            textured[size_t(k)] += r.texture != 0;
            if (k == kHud && Rgba(r, 0, 1, 1, 0) && r.rgba[3] == 1.0f && r.xyz[0] == 0.0f &&
                r.xyz[6] == 640.0f)
                ++dividers;
        }
    }
};

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The texture files of the effects and of every HUD row, pilot icons and
// digit sheet included.
std::set<std::string> ArtNames() {
    std::set<std::string> names = {"watar", "_k2_shadow", "wvk2", "snow", "effect2"};
    for (const char* row : HudTextureTable) names.insert(Lower(row));
    return names;
}

struct ArtCase {
    const char* what;
    int mode, course, racers, stage;
};
void PrintTo(const ArtCase& c, std::ostream* os) { *os << c.what; }

constexpr ArtCase kArtCases[] = {
    {"WaterCourseCombat", 3, 10, 4, 0},
    {"RainStageBattle", 4, 0, 2, 6},
};

class MissingArtTest : public HarnessFixture<::testing::TestWithParam<ArtCase>> {
protected:
    void TearDown() override {
        PrimSetRecorder(nullptr);
        HarnessFixture::TearDown();
    }
    // The drawn data set without the art: every name is there to delete.
    void WriteDataWithoutArt() {
        ASSERT_TRUE(HarnessWriteData(dir_.path(), kHarnessDrawnData | kHarnessHudArt));
        const std::set<std::string> names = ArtNames();
        std::set<std::string> left = names;
        for (const auto& e : std::filesystem::directory_iterator(dir_ / "Data/TEX")) {
            const std::string stem = Lower(e.path().stem().string());
            if (!names.count(stem)) continue;
            std::filesystem::remove(e.path());
            left.erase(stem);
        }
        for (const std::string& name : left)
            ADD_FAILURE() << "no texture file \"" << name << "\" was written";
    }
};

TEST_P(MissingArtTest, SplitScreenRaceDrawsEveryEffectUntextured) {
    const ArtCase& c = GetParam();
    WriteDataWithoutArt();
    HarnessClose(window_);
    PlatUseManualClock(true, 5000);
    window_ = HarnessOpen(true);
    ASSERT_NE(window_, nullptr);

    HarnessSetup s;
    s.mode = c.mode;
    s.courseId = c.course;
    s.racerCount = c.racers;
    s.humanCount = 2;
    s.stage = c.stage;
    s.mechs[0] = 0;  // the blade mechs leave trails
    s.mechs[1] = 8;
    s.headless = false;
    HarnessApplyGameInfo(s);
    HarnessStartRace(s, 0);
    const RaceContext* ctx = RaceGetContext();
    ASSERT_EQ(ctx->combat, 1);
    ASSERT_EQ(ctx->courseId, c.course);

    // Every load found nothing.
    ASSERT_NE(ShadowGetTexSet(), nullptr);
    EXPECT_EQ(ShadowGetTexSet()->count, 0);
    EXPECT_EQ(SmokeGetTexture(), nullptr);
    ASSERT_NE(WpnGetEffectSet(), nullptr);
    EXPECT_EQ(WpnGetEffectSet()->count, 0);
    if (c.course == 10) {
        ASSERT_NE(WaterGetTexSet(), nullptr);
        EXPECT_EQ(WaterGetTexSet()->count, 0);
    }
    if (c.stage != 0) {
        ASSERT_NE(WeatherGetTexSet(), nullptr);
        EXPECT_EQ(WeatherGetTexSet()->textures[0], nullptr);
    }
    for (int row = 0; row < kHudTexRows; ++row) {
        const TextureSet* t = HudGetTexSet(row);
        EXPECT_TRUE(!t || t->count == 0 || !t->textures[0]) << "HUD row " << row;
    }

    HarnessBotStyle first;
    first.fireHoldEvery = 40;
    first.specialEvery = 50;
    HarnessBotStyle second = first;
    second.sideStepEvery = 37;
    second.specialEvery = 70;
    std::vector<PrimRecord> log;
    Tally tally;
    PrimSetRecorder(&log);
    constexpr int kFrames = 330;  // the start and 195 frames of racing
    const HarnessRun run = HarnessRunRace(
        [&](int f, HarnessPads* p) {
            // Every drawn frame's calls, tallied and dropped before the next.
            tally.Add(log);
            log.clear();
            HarnessBotPad(0, f, first, p);
            HarnessBotPad(1, f, second, p);
            // Blade moves (ribbons, cut-ins) and scrapes at set times.
            const int32_t t = RaceGetContext()->raceTimer;
            if (t != 40 && t != 200) return;
            for (int racer : {0, 1}) {
                MdlRequestClip(racer, kMdlActionClip);
                const float* at = RaceGetContext()->racers[racer].pos;
                SparkSpawn(at[0], at[1] + 10.0f, at[2], 0, 0, 0);
            }
        },
        kFrames);
    tally.Add(log);
    PrimSetRecorder(nullptr);
    EXPECT_EQ(run.frames, kFrames) << "the race ran every frame";
    EXPECT_GT(run.endTimer, 0);
    for (int racer : {0, 1})
        EXPECT_GT(FxGetRequestCount(racer, 0), 0) << "racer " << racer << " fired";
    EXPECT_GT(FxGetDrawCount(), 0);

    for (int k = 0; k < kKinds; ++k) {
        const std::string what = kKindNames[k];
        if ((k == kWater && c.course != 10) || (k == kRain && c.stage == 0)) {
            EXPECT_EQ(tally.calls[size_t(k)], 0) << what << " where it has no place";
            continue;
        }
        if (k == kRain) {
            // Its list in every pass; the chase views look on drops already
            // below the racer, so it may be empty.
            EXPECT_EQ(tally.calls[size_t(k)], 2 * kFrames) << what;
        } else {
            EXPECT_GT(tally.calls[size_t(k)], 0) << what << " drew nothing";
        }
        EXPECT_EQ(tally.textured[size_t(k)], 0) << what << " drew with a texture bound";
    }
    // The bar between the views, in a race of two racers only.
    if (c.racers == 2)
        EXPECT_GT(tally.dividers, 0);
    else
        EXPECT_EQ(tally.dividers, 0);
}

INSTANTIATE_TEST_SUITE_P(Races, MissingArtTest, ::testing::ValuesIn(kArtCases),
                         [](const ::testing::TestParamInfo<ArtCase>& i) {
                             return std::string(i.param.what);
                         });

}  // namespace
