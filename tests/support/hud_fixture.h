// The race HUD on the harness's offscreen window: the generated HUD art in
// the test's data folder and a race context set up by the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "k3/combat/hud.h"
#include "k3/race/ctl.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/menu.h"
#include "tests/support/lock_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_fixture.h"
#include "tools/lib/hudart.h"
#include "tools/lib/menuart.h"

class HudFixture : public SuiteWindowTest {
protected:
    void SetUp() override {
        SuiteWindowTest::SetUp();
        if (HasFatalFailure()) return;
        LockTestClear();
    }
    void TearDown() override { HudExit(); }

    // The HUD art and the pilot icons, as k3-mkdata writes them. Rendering
    // them is slow, so a program renders them once and copies the files.
    void WriteArt() {
        static TempDir art;
        static bool written = false;
        if (!written) {
            std::string error;
            ASSERT_TRUE(ToolWriteHudArt(art.path(), nullptr, &error)) << error;
            std::vector<ToolImage> images;
            ASSERT_TRUE(ToolMakeHudArt(kHudRowDigits, &images, &error)) << error;
            ASSERT_TRUE(ToolWriteTexturePack(art / "_R2D_1.tex", images));
            for (int m = 0; m < kHudMechs; ++m) {
                ASSERT_TRUE(ToolMakeMenuArt(kMenuSlotIcons + m, &images, &error)) << error;
                ASSERT_TRUE(ToolWriteTexturePack(art / (std::string(HudTextureTable[m]) + ".tex"), images));
            }
            written = true;
        }
        std::error_code ec;
        std::filesystem::copy(art.path(), dir_.path() + "/Data/TEX",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              ec);
        ASSERT_FALSE(ec) << ec.message();
    }

    // A race of racers in mode with racer 0 at the origin facing -z and racer
    // 1 1000 ahead; HudInit.
    RaceContext* Race(int mode, int racers, int humans = 1, int kind = 0, int combat = 0) {
        RaceContext* c = RaceGetContext();
        *c = RaceContext{};
        c->kind = kind;
        c->racerCount = racers;
        c->humanCount = humans;
        c->combat = uint8_t(combat);
        c->raceTimer = 100;
        c->demoNumber = -1;
        c->entries = c->entry;
        c->racers = RcrGetState(0);
        for (ControlRecord& r : controls_) r = ControlRecord{};
        controls_[0].hudShown = 1;
        c->controls = controls_;
        for (int i = 0; i < kRaceMaxRacers; ++i) {
            *RcrGetState(i) = RacerState{};
            RcrGetState(i)->heading[2] = -1.0f;
            c->entry[i].mechId = i % kHudMechs;
            c->entry[i].rank = i + 1;
        }
        RcrGetState(1)->pos[2] = -1000.0f;
        GameInfoSet(0, 0, 0, mode);
        GameInfoSet(24, 0, 0, 5401);
        HudInit(c);
        return c;
    }

    ControlRecord controls_[kRaceMaxRacers];
};
