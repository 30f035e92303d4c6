// A window on SDL's offscreen driver with input focus, and helpers that
// deliver key events the way the window system would.
#pragma once

#include <gtest/gtest.h>

#include "gwlib/src/key.h"
#include "platform/plat.h"

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(PlatInit(), 0);
        window_ = PlatCreateWindow("input", PLAT_WINDOW_FRAMED, 64, 48);
        ASSERT_NE(window_, nullptr);
        PlatShowWindow(window_);
        Focus(true);
    }
    void TearDown() override {
        PlatDestroyWindow(window_);
        PlatShutdown();
    }
    // Takes every waiting event, as the frame loop does between frames.
    static void Pump() {
        PlatEvent ev;
        while (PlatPeekEvent(&ev)) {
        }
    }
    void Key(int vk, bool down) {
        PlatPushKey(window_, vk, down);
        Pump();
    }
    // The keyboard opened and bound as the system set-up binds it.
    void BindGameKeys() {
        ASSERT_EQ(KeyInit(window_, kKeyMode), 0);
        const int binds[][2] = {{38, 19}, {40, 18}, {37, 17}, {39, 16}, {13, 6}, {32, 5},
                                {67, 15}, {86, 14}, {87, 11}, {81, 10}, {90, 8}, {88, 7}};
        for (auto& b : binds) ASSERT_EQ(KeyBind(b[0], b[1]), 0);
    }
    void Focus(bool on) {
        PlatPushFocus(window_, on);
        Pump();
    }

    PlatWindow* window_ = nullptr;
};
