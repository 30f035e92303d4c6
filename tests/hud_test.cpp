// The race HUD drawn on the offscreen driver with the generated HUD art:
// readouts, gauges, radar, rival pointer, cut-ins, start judge, split screen,
// GL state and missing textures.
#include "k3/combat/hud.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gwlib/src/gfx.h"
#include "k3/combat/lock.h"
#include "k3/race/ctl.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/menu.h"
#include "k3/shell/sound.h"
#include "platform/plat.h"
#include "tests/support/hud_fixture.h"
#include "tests/support/lock_fixture.h"
#include "tools/harness/harness.h"
#include "tools/lib/hudart.h"

namespace {

struct Rgb {
    int r, g, b;
};
Rgb Split(uint32_t v) { return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)}; }

class HudTest : public HudFixture {
protected:
    static void Clear() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Clears, draws one pass and reads the frame.
    void Draw() {
        Clear();
        HudDraw();
        shot_ = HarnessReadFrame();
    }
    // The pixel at virtual (x, y), y down.
    Rgb At(int x, int y) const { return Split(shot_.At(x, 479 - y)); }
    // Pixels in the block (y down) that are clearly red.
    int Reds(int x, int y, int w, int h) const {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                const Rgb p = At(i, j);
                n += p.r > 180 && p.g < 80 && p.b < 80;
            }
        return n;
    }
    // Pixels in the block (y down) that are not black.
    int Lit(int x, int y, int w, int h) const {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                const Rgb p = At(i, j);
                n += p.r + p.g + p.b > 60;
            }
        return n;
    }

    HarnessImage shot_;
};

TEST(HudFormat, BoundedReadouts) {
    struct {
        float speed;
        const char* text;
    } speeds[] = {{100.0f, "188"}, {0.0f, "000"}, {-5.0f, "000"}, {1e9f, "999"}, {NAN, "000"}};
    for (const auto& c : speeds) {
        char out[4];
        EXPECT_EQ(HudFormatSpeed(c.speed, out), 3);
        EXPECT_STREQ(out, c.text) << c.speed;
    }
    struct {
        double t;
        const char* text;
    } times[] = {{75.5, "01,15,49"},
                 {0.0, "00,00,00"},
                 {-3.0, "00,00,00"},
                 {(2147483647.0 - 1.0) / 30.0, "99,59,00"},
                 {NAN, "00,00,00"}};
    for (const auto& c : times) {
        char out[9];
        EXPECT_EQ(HudFormatTime(c.t, out), 8);
        EXPECT_STREQ(out, c.text) << c.t;
    }
}

// The generated art: power-of-two sheets that hold every rectangle the HUD
// cuts, a picture per mech, and no icon rows (the menu art writes them).
TEST(HudArt, SheetsHoldEveryPieceAndDifferPerMech) {
    auto pow2 = [](uint32_t v) { return v > 0 && (v & (v - 1)) == 0; };
    std::string error;
    std::vector<ToolImage> images;
    EXPECT_FALSE(ToolMakeHudArt(0, &images, &error));
    EXPECT_FALSE(ToolMakeHudArt(kHudTexRows, &images, &error));
    std::vector<std::vector<uint8_t>> pictures;
    uint32_t sizes[kHudTexRows][2] = {};
    for (int row = kHudRowAttack; row < kHudTexRows; ++row) {
        ASSERT_TRUE(ToolMakeHudArt(row, &images, &error)) << error;
        ASSERT_EQ(images.size(), 1u);
        const ToolImage& im = images[0];
        EXPECT_TRUE(pow2(im.width) && pow2(im.height)) << HudTextureTable[row];
        sizes[row][0] = im.width;
        sizes[row][1] = im.height;
        if (row < kHudRowDigits) pictures.push_back(im.pixels);
    }
    for (const HudPiece& p : HudPieces) {
        EXPECT_LE(p.src.x + p.src.w, float(sizes[p.row][0])) << HudTextureTable[p.row];
        EXPECT_LE(p.src.y + p.src.h, float(sizes[p.row][1])) << HudTextureTable[p.row];
    }
    for (int style = 0; style < 6; ++style) {
        const SpriteRect last = HudGlyphRect(style, kHudGlyphs - 1);
        EXPECT_LE(last.y + last.h, float(sizes[kHudRowDigits][1])) << style;
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j) EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
    EXPECT_EQ(sizes[kHudRowDigits][1], 512u);
}

TEST_F(HudTest, TexturesLoadedByModeAndKeptByAReplay) {
    WriteArt();
    Race(4, 2);
    for (int row : {36, 37, 38, 39, 40, 41, 42, 0, 1, 12, 13, 24, 25})
        EXPECT_NE(HudGetTexSet(row), nullptr) << row;
    EXPECT_EQ(HudGetTexSet(2), nullptr);
    const TextureSet* digits = HudGetTexSet(kHudRowDigits);
    // A replay starts again without an exit: the loaded sets stay.
    Race(4, 2, 1, 1);
    EXPECT_EQ(HudGetTexSet(kHudRowDigits), digits);
    HudExit();
    for (int row = 0; row < kHudTexRows; ++row) EXPECT_EQ(HudGetTexSet(row), nullptr) << row;
}

TEST_F(HudTest, PulsesTurnWithoutMoving) {
    WriteArt();
    Race(1, 3);
    // p0 starts rising at 1.0: the first call turns, the next falls by 0.3.
    std::vector<float> p0, p3;
    for (int i = 0; i < 22; ++i) {
        HudDraw();
        p0.push_back(HudGetPulse(0));
        p3.push_back(HudGetPulse(3));
    }
    EXPECT_FLOAT_EQ(p0[0], 1.0f);
    EXPECT_FLOAT_EQ(p0[1], 0.7f);
    EXPECT_NEAR(p0[4], -0.2f, 1e-6);
    EXPECT_NEAR(p0[5], -0.2f, 1e-6) << "the turn at the bottom";
    EXPECT_NEAR(p0[6], 0.1f, 1e-6);
    EXPECT_NEAR(p3[0], std::fabs(std::cos(9.0 * M_PI / 180.0)), 1e-6);
    EXPECT_NEAR(p3[19], 1.0f, 1e-6) << "180 degrees wraps to 0";
}

TEST_F(HudTest, ReadoutsGaugesAndRadar) {
    WriteArt();
    RaceContext* c = Race(3, 3, 1, 0, 1);
    RcrGetState(0)->speed = 100.0f;
    RcrGetState(0)->lap = 2;
    LockTestSetCharge(0, 0.0f);
    LockTestSetCharge(1, 1.0f);
    Draw();
    // Speed: three digits from 470 at y 440 and the label after them.
    EXPECT_GT(Lit(470, 440, 86, 40), 100);
    EXPECT_GT(Lit(561, 444, 69, 25), 50);
    // Lap value at (280, 15).
    EXPECT_GT(Lit(280, 15, 51, 38), 60);
    // Charge: racer 1 full (pulsing white), racer 0 empty over red.
    const Rgb full = At(425, 61), empty = At(205, 61);
    EXPECT_GT(full.g, 150);
    EXPECT_GT(full.b, 150);
    EXPECT_GT(empty.r, 150);
    EXPECT_LT(empty.g, 60);
    // Hit meters full: green.
    EXPECT_GT(At(421, 81).g, 150);
    EXPECT_LT(At(421, 81).r, 60);
    EXPECT_GT(At(221, 81).g, 150);
    // Radar: the box, the own blip, the rival 1000 ahead 40 px up.
    const Rgb box = At(560, 120);
    EXPECT_NEAR(box.r, 77, 2);
    const Rgb own = At(591, 207), rival = At(591, 167);
    EXPECT_GT(own.r, 200);
    EXPECT_GT(own.g, 200);
    EXPECT_GT(rival.r, 200);
    EXPECT_LT(rival.g, 60);
    // A rival out of range draws no blip, but a lock-on target keeps the outline.
    RcrGetState(1)->pos[2] = -10000.0f;
    LockTestSetTarget(0, true);
    Draw();
    EXPECT_EQ(Reds(553, 108, 78, 200), 0) << "no blip in the box";
    LockTestSetTarget(0, false);
    // Decided: the combat panels are gone, the result banner shows.
    c->decided = 1;
    GameInfoSet(19, 0, 0, 1);
    Draw();
    EXPECT_EQ(Lit(553, 108, 78, 200), 0);
    EXPECT_GT(Lit(192, 200, 256, 64), 1000);
}

TEST_F(HudTest, LapTimesAndTimeToBeat) {
    WriteArt();
    RaceContext* c = Race(2, 1);
    GameInfoSet(24, 0, 0, 2147483647);
    c->raceTimer = 2265;  // 75.5 s
    RcrGetState(0)->lap = 2;
    Draw();
    EXPECT_FLOAT_EQ(HudGetLapMark(2), 75.5f);
    // Row 0 at y 120, lap 2's row below it, the time to beat at 100: at most 8
    // glyphs, 100 units wide.
    EXPECT_GT(Lit(20, 120, 100, 13), 40);
    EXPECT_GT(Lit(20, 142, 100, 13), 40);
    EXPECT_GT(Lit(20, 100, 100, 13), 40);
    EXPECT_EQ(Lit(125, 100, 60, 13), 0);
    // A lap past the marks records and shows nothing.
    RcrGetState(0)->lap = 1000;
    Draw();
    EXPECT_EQ(HudGetPreviousLap(), 1000);
}

TEST_F(HudTest, CutInOpensHoldsAndCloses) {
    WriteArt();
    Race(1, 3);
    HudStartCutIn(0, 1);
    HudStartCutIn(0, 0);  // ignored while it runs
    HudStartCutIn(7, 0);  // a racer index past 1 is side 1
    EXPECT_EQ(HudGetCutIn(0)->state, 1);
    EXPECT_EQ(HudGetCutIn(1)->state, 2);
    for (int i = 0; i < 9; ++i) HudDraw();
    const HudCutIn* c = HudGetCutIn(0);
    EXPECT_EQ(c->counter, 9);
    EXPECT_NEAR(c->x, 52.0f, 1e-3);
    EXPECT_NEAR(c->y, 317.0f, 1e-3);
    EXPECT_NEAR(c->w, 128.0f, 1e-3);
    EXPECT_NEAR(c->h, 128.0f, 1e-3);
    Draw();
    EXPECT_GT(Lit(60, 325, 110, 110), 8000) << "the picture in its square";
    for (int i = 10; i < 107; ++i) HudDraw();
    EXPECT_EQ(HudGetCutIn(0)->state, 1);
    HudDraw();
    EXPECT_EQ(HudGetCutIn(0)->state, 0) << "idle on the call that reaches 108";
    Draw();
    EXPECT_EQ(Lit(40, 300, 160, 160), 0);
}

TEST_F(HudTest, StartJudgeSequence) {
    WriteArt();
    RaceContext* c = Race(1, 3);
    SysClearSeRequestLog();
    struct Step {
        int timer;
        int lamps[3];
        int pose;
    } want[] = {{-90, {1, 0, 0}, 0}, {-60, {1, 1, 0}, 0}, {-30, {1, 1, 1}, 0}, {-1, {1, 1, 1}, 1},
                {0, {2, 2, 2}, 2},   {1, {2, 2, 2}, 3},   {3, {2, 2, 2}, 2},   {4, {2, 2, 2}, 3}};
    size_t next = 0;
    int sounds = 0;
    for (int t = -120; t <= 60; ++t) {
        c->raceTimer = t;
        if (t == -50) {
            Draw();
            const Rgb lamp = At(209 + 44, 280 + 44);
            EXPECT_GT(lamp.r, 150) << "lamp 1 lit red";
            EXPECT_LT(lamp.g, 120);
            EXPECT_GT(Lit(192, 280 - 59 - 113, 256, 100), 1000) << "the judge";
        } else {
            HudDraw();
        }
        if (next < std::size(want) && want[next].timer == t) {
            const HudJudge* j = HudGetJudge();
            for (int i = 0; i < 3; ++i) EXPECT_EQ(j->lamps[i], want[next].lamps[i]) << t;
            EXPECT_EQ(j->pose, want[next].pose) << t;
            ++next;
        }
    }
    for (const SeRequest& r : SysGetSeRequestLog()) sounds += r.command == 1 && r.id == 47;
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(HudGetTexSet(kHudRowJudgeText), nullptr);
    EXPECT_EQ(HudGetTexSet(kHudRowJudgeMan), nullptr);
    EXPECT_NE(HudGetTexSet(kHudRowDigits), nullptr);
}

TEST_F(HudTest, SplitScreenAndRecordedRuns) {
    WriteArt();
    RaceContext* c = Race(1, 2, 2);
    Draw();
    EXPECT_EQ(HudGetViewedRacer(), 1);
    EXPECT_GT(At(320, 2).r, 200);
    EXPECT_GT(At(320, 2).g, 200) << "the yellow divider";
    EXPECT_GT(Lit(470, 420, 86, 30), 50) << "the speed 20 higher";
    Draw();
    EXPECT_EQ(HudGetViewedRacer(), 0);
    EXPECT_EQ(Lit(0, 0, 640, 5), 0) << "no divider in the upper view";
    // A recorded run draws the watched racer every pass, with no divider.
    c->kind = 1;
    c->watched = 1;
    for (int i = 0; i < 3; ++i) {
        Draw();
        EXPECT_EQ(HudGetViewedRacer(), 1);
    }
    EXPECT_EQ(Lit(0, 0, 640, 5), 0);
    // Watch toggle off: only the cut-ins.
    controls_[0].hudShown = 0;
    HudStartCutIn(0, 1);
    for (int i = 0; i < 10; ++i) Draw();
    EXPECT_GT(Lit(60, 325, 110, 110), 8000);
    EXPECT_EQ(Lit(0, 0, 640, 100), 0);
}

TEST_F(HudTest, RivalPointerAndTimer) {
    WriteArt();
    RaceContext* c = Race(4, 2, 1, 0, 1);
    RcamInit(c);
    c->raceTimer = 30 * 85;
    Draw();
    // The rival ahead: the second sprite at x 320, 50 x 100, green.
    const Rgb p = At(345, 290);
    EXPECT_GT(p.g, 150);
    EXPECT_LT(p.r, 80);
    // The timer: a blank and 5 in red, its alpha pulsing with p5.
    int most = 0;
    for (int i = 0; i < 60; ++i) {
        Draw();
        most = std::max(most, Reds(301, 30, 50, 58));
        EXPECT_EQ(Reds(261, 30, 38, 58), 0);
    }
    EXPECT_GT(most, 100);
    // Both locked on: yellow or red with p0.
    LockTestSetTarget(0, true);
    LockTestSetTarget(1, true);
    Draw();
    EXPECT_GT(At(345, 290).r, 150);
}

TEST_F(HudTest, GlStateRestored) {
    WriteArt();
    RaceContext* c = Race(4, 2, 1, 0, 1);
    c->raceTimer = -50;
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
    HudStartCutIn(1, 0);
    HudDraw();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.2f);
    EXPECT_FLOAT_EQ(colour[3], 0.8f);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(HudTest, MissingTexturesDrawUntextured) {
    // No art at all: every panel still draws, untextured.
    for (int mode : {1, 2, 3, 4, 8}) {
        RaceContext* c = Race(mode, 2, 2, 0, mode >= 3);
        for (int row = 0; row < kHudTexRows; ++row) EXPECT_EQ(HudGetTexSet(row), nullptr);
        HudStartCutIn(0, 0);
        for (int t : {-100, -50, 10, 5000}) {
            c->raceTimer = t;
            Draw();
        }
        c->decided = 1;
        Draw();
        c->paused = 1;
        Draw();
        EXPECT_GT(Lit(240, 224, 160, 32), 4000) << "the pause banner as a white box, mode " << mode;
        HudExit();
    }
}

}  // namespace
