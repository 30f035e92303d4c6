// The race HUD and the ground effects on screen: races drawn by the harness
// at 640 x 480 with the course, mech, effect and HUD art, read back from the
// frame. The readouts are read glyph by glyph against the generated digit
// sheet, the meters by their tints; the same frame drawn again without the
// HUD, and then without shadows and smoke, shows what each of them drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gwlib/src/gfx.h"
#include "k3/combat/hud.h"
#include "k3/combat/lock.h"
#include "k3/combat/shadow.h"
#include "k3/combat/smoke.h"
#include "k3/combat/spark.h"
#include "k3/combat/wpn.h"
#include "k3/race/course.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "platform/plat.h"
#include "tests/support/lock_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/harness/harness.h"
#include "tools/lib/hudart.h"

namespace {

constexpr uint32_t kStartTicks = 5000;
// The first drawn frame shows timer -270: the last frame read shows timer 30,
// when the start judge has faded out.
constexpr int kFrames = 300;

// A view in window pixels, origin bottom left; the HUD's 640 x 480 screen
// (y down) is stretched over it.
struct View {
    int x, y, w, h;
};
constexpr View kFull = {0, 0, 640, 480};
constexpr View kUpper = {0, 240, 640, 240};  // racer 0's in a split screen
constexpr View kLower = {0, 0, 640, 240};    // racer 1's

struct Rgb {
    int r, g, b;
};
Rgb Split(uint32_t c) { return {int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)}; }
int Lum(uint32_t c) {
    const Rgb p = Split(c);
    return (p.r + p.g + p.b) / 3;
}
bool Blue(uint32_t c) {
    const Rgb p = Split(c);
    return p.b >= 100 && p.r <= 70 && p.g <= 70;
}
bool Red(uint32_t c) {
    const Rgb p = Split(c);
    return p.r >= 100 && p.g <= 70 && p.b <= 70;
}
bool Green(uint32_t c) {
    const Rgb p = Split(c);
    return p.g >= 100 && p.r <= 70 && p.b <= 70;
}
bool Cyan(uint32_t c) {
    const Rgb p = Split(c);
    return p.g >= 100 && p.b >= 100 && p.r <= 70;
}
bool Yellow(uint32_t c) {
    const Rgb p = Split(c);
    return p.r >= 200 && p.g >= 200 && p.b <= 60;
}
bool RadarGrey(uint32_t c) {
    const Rgb p = Split(c);
    return std::abs(p.r - 77) <= 3 && std::abs(p.g - 77) <= 3 && std::abs(p.b - 77) <= 3;
}
bool Changed(uint32_t a, uint32_t b) {
    const Rgb p = Split(a), q = Split(b);
    return std::abs(p.r - q.r) > 8 || std::abs(p.g - q.g) > 8 || std::abs(p.b - q.b) > 8;
}

// Every window pixel of view v whose centre falls in rectangle r of the HUD's
// screen, with where in r it falls (0..1 across and down).
template <typename F>
void EachPixel(const View& v, const SpriteRect& r, F f) {
    for (int py = v.y; py < v.y + v.h; ++py) {
        const float sy = (float(v.y + v.h) - (float(py) + 0.5f)) * 480.0f / float(v.h);
        if (sy < r.y || sy >= r.y + r.h) continue;
        for (int px = v.x; px < v.x + v.w; ++px) {
            const float sx = (float(px) + 0.5f - float(v.x)) * 640.0f / float(v.w);
            if (sx >= r.x && sx < r.x + r.w) f(px, py, (sx - r.x) / r.w, (sy - r.y) / r.h);
        }
    }
}
template <typename F>
int Count(const HarnessImage& im, const View& v, const SpriteRect& r, F pass) {
    int n = 0;
    EachPixel(v, r, [&](int x, int y, float, float) { n += pass(im.At(x, y)); });
    return n;
}
int Area(const View& v, const SpriteRect& r) {
    int n = 0;
    EachPixel(v, r, [&](int, int, float, float) { ++n; });
    return n;
}

// A texel of the digit sheet that is surely white ink (1), its dark rim (-1)
// or clear (2), its neighbours alike; 0 for the edges between.
int TexelKind(const ToolImage& sheet, int x, int y) {
    int kind = 3;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int tx = x + dx, ty = y + dy;
            if (tx < 0 || ty < 0 || tx >= int(sheet.width) || ty >= int(sheet.height)) return 0;
            const uint8_t* p = &sheet.pixels[(size_t(ty) * sheet.width + size_t(tx)) * 4];
            const int lum = (p[0] + p[1] + p[2]) / 3;
            const int k = p[3] > 230 && lum > 215 ? 1 : p[3] > 128 && lum < 50 ? -1 : p[3] < 10 ? 2 : 0;
            if (k == 0 || (kind != 3 && k != kind)) return 0;
            kind = k;
        }
    return kind;
}

// How well glyph g of a style matches the frame in rectangle dst: 1 less the
// misses per sure ink texel, a miss being an ink texel not drawn light, a rim
// texel not drawn dark or a clear texel drawn white (what shows through the
// clear ones is unknown, but it is not the readout's white).
float GlyphScore(const HarnessImage& im, const View& v, const SpriteRect& dst, int style, int g,
                 const ToolImage& sheet) {
    const SpriteRect src = HudGlyphRect(style, g);
    int ink = 0, misses = 0;
    EachPixel(v, dst, [&](int x, int y, float u, float w) {
        const int kind = TexelKind(sheet, int(src.x + u * src.w), int(src.y + w * src.h));
        const uint32_t c = im.At(x, y);
        const Rgb p = Split(c);
        ink += kind == 1;
        misses += kind == 1    ? Lum(c) < 170
                  : kind == -1 ? Lum(c) > 110
                  : kind == 2  ? std::min({p.r, p.g, p.b}) >= 240
                               : false;
    });
    return ink >= 10 ? 1.0f - float(misses) / float(ink) : 0.0f;
}

// The digit the frame shows in dst ('?' when no glyph matches well), by the
// best of the ten glyphs, which must also beat the runner-up clearly.
char ReadDigit(const HarnessImage& im, const View& v, const SpriteRect& dst, int style,
               const ToolImage& sheet) {
    int best = -1;
    float top = 0.0f, next = 0.0f;
    for (int g = 0; g < 10; ++g) {
        const float s = GlyphScore(im, v, dst, style, g, sheet);
        if (s > top) {
            next = top;
            top = s;
            best = g;
        } else if (s > next) {
            next = s;
        }
    }
    return best >= 0 && top >= 0.85f && top - next >= 0.05f ? char('0' + best) : '?';
}

// The speed readout as drawn: three glyphs from x 470, 28.8 apart, 38.4 wide
// and 28.8 high (43.2 in a split screen, 20 higher up).
std::string ReadSpeed(const HarnessImage& im, const View& v, bool split, const ToolImage& sheet) {
    std::string s;
    for (int i = 0; i < 3; ++i) {
        const SpriteRect cell = {470.0f + 28.8f * float(i), split ? 420.0f : 440.0f, 38.4f,
                                 split ? 43.2f : 28.8f};
        s += ReadDigit(im, v, cell, 4, sheet);
    }
    return s;
}
constexpr SpriteRect kLapCell = {280, 15, 51.2f, 38.4f};
constexpr SpriteRect kLapTotalCell = {316, 35, 35.2f, 26.4f};

std::string SpeedText(int racer) {
    char text[4];
    HudFormatSpeed(RcrGetState(racer)->speed, text);
    return text;
}
char LapText(int racer) {
    const int laps = CourseGetLapCount(RaceGetContext()->courseId);
    return char('0' + std::clamp(RcrGetState(racer)->lap, 1, laps));
}

// The race frame drawn again from the same state (no step), read back.
HarnessImage Redraw() {
    GfxClear();
    RaceDrawViews();
    HarnessImage im = HarnessReadFrame();
    GfxEndFrame();
    return im;
}

class RaceHudTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        written_ = HarnessWriteData(dir_->path(), kHarnessDrawnData | kHarnessHudArt);
        std::vector<ToolImage> images;
        if (ToolMakeHudArt(kHudRowDigits, &images, nullptr)) sheet_ = std::make_unique<ToolImage>(images[0]);
    }
    static void TearDownTestSuite() {
        sheet_.reset();
        dir_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(written_);
        ASSERT_TRUE(sheet_);
        PlatUseManualClock(true, kStartTicks);
        window_ = HarnessOpen(true);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        RaceEnd();
        HarnessClose(window_);
        PlatUseManualClock(false);
    }

    // A drawn race on course 0, the humans driven round line 0; before the
    // last frame, which is read back, the test may set what the HUD is to show.
    static HarnessImage Race(int mode, int racers, int humans,
                             const std::function<void()>& beforeLast = nullptr) {
        HarnessSetup s;
        s.mode = mode;
        s.racerCount = racers;
        s.humanCount = humans;
        s.headless = false;
        HarnessApplyGameInfo(s);
        HarnessStartRace(s, 0);
        HarnessImage shot;
        for (int f = 0; f < kFrames; ++f) {
            HarnessPads pads;
            for (int n = 0; n < s.humanCount; ++n) HarnessBotPad(n, f, {}, &pads);
            if (f + 1 == kFrames && beforeLast) beforeLast();
            int32_t code = 0;
            EXPECT_TRUE(HarnessFrame(pads, &code, f + 1 == kFrames ? &shot : nullptr)) << "frame " << f;
        }
        return shot;
    }

    static std::unique_ptr<TempDir> dir_;
    static bool written_;
    static std::unique_ptr<ToolImage> sheet_;
    WorkingDir cwd_{dir_->path()};
    PlatWindow* window_ = nullptr;
};
std::unique_ptr<TempDir> RaceHudTest::dir_;
bool RaceHudTest::written_ = false;
std::unique_ptr<ToolImage> RaceHudTest::sheet_;

// Pixels of a meter row that show the bar's tint, over [x0, x1) of the screen.
int BarPixels(const HarnessImage& im, float y, float x0, float x1, bool (*tint)(uint32_t)) {
    return Count(im, kFull, {x0, y, x1 - x0, 1}, tint);
}
// The bar of racer 1 grows right from x; racer 0's, mirrored, ends at x and
// grows left. Both are seen only over [x0, x1) (the lap panel covers the middle).
int Expected(float from, float width, bool growsRight, float x0, float x1) {
    const float a = growsRight ? from : from - width, b = growsRight ? from + width : from;
    return int(std::max(0.0f, std::min(b, x1) - std::max(a, x0)) + 0.5f);
}

}  // namespace

// Combat mode 3, one human among four, a single view: the speed and lap
// readouts read back as the race's values, the energy, charge and hit meters
// of both racers as wide as their values where the gauge layout puts them,
// the radar box and own blip. Drawn again without the HUD, the frame changes
// in every panel and hardly anywhere else; drawn once more without shadows
// and smoke, the road under racer 0 turns lighter and the puffs behind the
// racers ahead vanish.
TEST_F(RaceHudTest, SingleViewCombatHudAndGroundEffects) {
    constexpr int kRacers = 4;
    const HarnessImage shot = Race(3, kRacers, 1, [] {
        RcrGetState(0)->energy = -0.3f;
        RcrGetState(1)->energy = 0.4f;
        LockTestSetCharge(0, 0.5f);
        LockTestSetCharge(1, 0.25f);
    });
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    ASSERT_EQ(RaceGetContext()->raceTimer, 30);
    const RaceContext& ctx = *RaceGetContext();
    ASSERT_TRUE(ctx.combat);

    // Readouts.
    EXPECT_EQ(ReadSpeed(shot, kFull, false, *sheet_), SpeedText(0));
    EXPECT_NE(SpeedText(0), "000") << "racer 0 should be running";
    EXPECT_EQ(ReadDigit(shot, kFull, kLapCell, 5, *sheet_), LapText(0));
    EXPECT_EQ(ReadDigit(shot, kFull, kLapTotalCell, 3, *sheet_), '3');

    // Meters: racer 1 from its x to the right, racer 0 mirrored, ending at
    // its x + full width; the tint where the bar is, red behind it.
    struct Meter {
        const char* name;
        float y, x0, x1, full;
        float seenTo;  // racer 1's bar: before its name label on the charge row
        float value[2];
        bool (*tint)(uint32_t);
    };
    float energy[2], charge[2], hits[2];
    for (int i = 0; i < 2; ++i) {
        energy[i] = std::clamp((1.0f + RcrGetState(i)->energy) / 2.0f, 0.0f, 1.0f);
        charge[i] = LockGetChargeRatio(i);
        ASSERT_LT(charge[i], 1.0f) << "a full charge pulses in white";
        hits[i] = float(WpnGetHitCountLimit() - WpnGetHitCount(i)) / float(WpnGetHitCountLimit());
    }
    EXPECT_LT(energy[0], 0.5f);
    EXPECT_GT(charge[0], 0.3f);
    const Meter meters[] = {
        {"energy", 41, 69, 349, 222, 571, {energy[0], energy[1]}, Blue},
        {"charge", 61, 163, 341, 136, 471, {charge[0], charge[1]}, Cyan},
        {"hits", 81, 177, 327, 136, 463, {hits[0], hits[1]}, Green},
    };
    for (const Meter& m : meters) {
        SCOPED_TRACE(m.name);
        // Racer 0 seen left of the lap panel, racer 1 right of it.
        const float end0 = m.x0 + m.full, l0 = m.x0, r0 = std::min(end0, 260.0f);
        const float l1 = 380.0f, r1 = m.seenTo;
        const int bar0 = Expected(end0, m.full * m.value[0], false, l0, r0);
        const int bar1 = Expected(m.x1, m.full * m.value[1], true, l1, r1);
        EXPECT_NEAR(BarPixels(shot, m.y, l0, r0, m.tint), bar0, 2) << "racer 0";
        EXPECT_NEAR(BarPixels(shot, m.y, l0, r0, Red), int(r0 - l0) - bar0, 2) << "racer 0";
        EXPECT_NEAR(BarPixels(shot, m.y, l1, r1, m.tint), bar1, 2) << "racer 1";
        EXPECT_NEAR(BarPixels(shot, m.y, l1, r1, Red), int(r1 - l1) - bar1, 2) << "racer 1";
    }

    // Radar: the grey box at the right edge, the own blip in its middle.
    const SpriteRect radar = {553, 108, 78, 200}, ownBlip = {589, 202, 6, 12};
    EXPECT_GT(Count(shot, kFull, radar, RadarGrey), Area(kFull, radar) * 7 / 10);
    EXPECT_GT(Count(shot, kFull, ownBlip, Yellow), Area(kFull, ownBlip) / 2);
    // No divider with one view.
    EXPECT_LT(Count(shot, kFull, {0, 235, 640, 10}, Yellow), 640);

    // The same state drawn without the HUD (and without the sparks, which
    // every pass steps).
    SparkInit();
    HudInit(nullptr);
    const HarnessImage bare = Redraw();
    struct Panel {
        const char* name;
        SpriteRect r;
    };
    std::vector<Panel> panels = {
        {"left gauge frame", {56, 29, 256, 48}}, {"right gauge frame", {328, 29, 256, 48}},
        {"icon 0", {0, 10, 64, 64}},             {"icon 1", {576, 10, 64, 64}},
        {"hit meters", {177, 77, 286, 8}},       {"lap panel", {260, 17, 120, 80}},
        {"radar", radar},                        {"speed", {470, 440, 160, 29}},
    };
    std::vector<bool> hud(640 * 480, false);
    auto mark = [&](const SpriteRect& r) {
        const SpriteRect grown = {r.x - 3, r.y - 3, r.w + 6, r.h + 6};
        EachPixel(kFull, grown, [&](int x, int y, float, float) { hud[size_t(y) * 640 + size_t(x)] = true; });
    };
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.name);
        int changed = 0;
        EachPixel(kFull, p.r, [&](int x, int y, float, float) { changed += Changed(shot.At(x, y), bare.At(x, y)); });
        EXPECT_GT(changed, Area(kFull, p.r) * 3 / 10);
        mark(p.r);
    }
    // What else the HUD may draw: the names, the radar arrows and the lock
    // outline, a running cut-in, the wrong-way warning.
    mark({50, 55, 112, 16});
    mark({472, 55, 112, 16});
    mark({583, 76, 18, 260});
    if (HudGetCutIn(0)->state) mark({0, 290, 240, 170});
    if (HudGetCutIn(1)->state) mark({420, 90, 220, 170});
    if (RcrGetState(0)->wrongWay) mark({208, 240, 224, 32});
    int outside = 0, outsideChanged = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (!hud[size_t(y) * 640 + size_t(x)]) {
                ++outside;
                outsideChanged += Changed(shot.At(x, y), bare.At(x, y));
            }
    EXPECT_LT(outsideChanged, outside * 3 / 100) << "the HUD drew outside its panels (or the sparks did)";

    // The young puffs behind the racers ahead, where racer 0's view shows them.
    std::vector<std::pair<float, float>> puffs;
    for (int r = 1; r < kRacers; ++r)
        for (int k = 0; k < kSmokePuffs; ++k) {
            const SmokePuff* p = SmokeGetPuff(r, k);
            if (p->age == 0 || p->age > 11) continue;
            const float at[3] = {p->sprite.x, p->sprite.y, p->sprite.z};
            float x = 0, y = 0;
            if (HarnessProject(0, at, &x, &y) && x >= 2 && y >= 2 && x < 638 && y < 478) puffs.emplace_back(x, y);
        }

    // Once more without shadows and smoke: shadows read no racers, the puffs
    // are cleared.
    static RaceContext none{};
    ShadowInit(&none);
    SmokeClear();
    const HarnessImage plain = Redraw();
    ShadowInit(RaceGetContext());

    // Racer 0's shadow on the road just behind its feet: darker with it.
    const RacerState& r0 = *RcrGetState(0);
    const float len = r0.body[0].length * 1.35f;
    const float side[2] = {-r0.heading[2] * r0.body[0].radius * 1.7f, r0.heading[0] * r0.body[0].radius * 1.7f};
    int shadowSeen = 0, shadowDark = 0;
    for (float back : {0.15f, 0.3f, 0.45f})
        for (float across : {-0.35f, 0.0f, 0.35f}) {
            const float at[3] = {r0.pos[0] - back * len * r0.heading[0] + across * side[0], r0.pos[1] + 2.5f,
                                 r0.pos[2] - back * len * r0.heading[2] + across * side[1]};
            float x = 0, y = 0;
            if (!HarnessProject(0, at, &x, &y) || x < 0 || y < 0 || x >= 640 || y >= 480) continue;
            ++shadowSeen;
            const uint32_t with = bare.At(int(x), int(y)), without = plain.At(int(x), int(y));
            shadowDark += Lum(with) * 10 < Lum(without) * 8;
        }
    EXPECT_GE(shadowSeen, 4) << "racer 0's shadow is off screen";
    EXPECT_GE(shadowDark * 4, shadowSeen * 3) << shadowDark << " of " << shadowSeen << " points darker";

    // Lighter with them.
    int puffsLight = 0;
    for (const auto& [x, y] : puffs) {
        int with = 0, without = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                with += Lum(bare.At(int(x) + dx, int(y) + dy));
                without += Lum(plain.At(int(x) + dx, int(y) + dy));
            }
        puffsLight += with >= without + 25 * 10;
    }
    const int puffsSeen = int(puffs.size());
    EXPECT_GE(puffsSeen, 2) << "no racer ahead smokes on screen";
    EXPECT_GE(puffsLight * 2, puffsSeen) << puffsLight << " of " << puffsSeen << " puffs seen";
}

// Two humans, two racers, mode 1: each half of the split screen shows its own
// racer's speed and lap, and the yellow divider runs along the top edge of the
// lower view only.
TEST_F(RaceHudTest, SplitScreenShowsEachRacersReadoutsAndTheDivider) {
    const HarnessImage shot = Race(1, 2, 2);
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(RaceGetContext()->raceTimer, 30);
    struct Half {
        int racer;
        View view;
    };
    for (const Half& h : {Half{0, kUpper}, Half{1, kLower}}) {
        SCOPED_TRACE("racer " + std::to_string(h.racer));
        EXPECT_EQ(ReadSpeed(shot, h.view, true, *sheet_), SpeedText(h.racer));
        EXPECT_EQ(ReadDigit(shot, h.view, kLapCell, 5, *sheet_), LapText(h.racer));
        EXPECT_EQ(ReadDigit(shot, h.view, kLapTotalCell, 3, *sheet_), '3');
    }
    EXPECT_NE(SpeedText(0), SpeedText(1)) << "the halves should differ in what they show";
    // The bar (0, -5, 640, 10) of the lower view: its lower half shows, as
    // the window rows just under the middle.
    EXPECT_GT(Count(shot, kLower, {0, 0, 640, 5}, Yellow), 640 * 2 * 95 / 100);
    EXPECT_LT(Count(shot, kUpper, {0, 0, 640, 5}, Yellow), 640 / 10);
}
