/*
 * Key events injected through the fixture are read back as pad records, so the tests check the
 * path from keyboard state to bit masks, edges and analog values. Edges come from comparing one
 * read with the one before, so the order of key changes and reads matters. The last test covers
 * slot flags and options, which need no key input.
 */
#include "k3/shell/pf_pad.h"

#include <cstring>

#include "k3/shell/app.h"
#include "gwlib/src/key.h"
#include "tests/support/input_fixture.h"

namespace {
// The keyboard bound as the system set-up binds it.
class PadTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        BindGameKeys();
    }
    void TearDown() override {
        KeyExit();
        InputTest::TearDown();
    }
    // Fills the whole record, padding included, with one byte pattern, so a memcmp against a
    // second marked record shows whether a call wrote anything.
    static PadRecord Marked() {
        PadRecord r;
        std::memset(&r, 0x5A, sizeof r);
        return r;
    }
};
}  // namespace

TEST_F(PadTest, KeyboardFeedsPadZeroOnlyWithoutJoysticks) {
    Key('C', true);
    Key(PLAT_VK_LEFT, true);
    PadRecord p0 = Marked(), p1 = Marked();
    const PadRecord untouched = Marked();
    PfReadPad(&p0, 0);
    PfReadPad(&p1, 1);
    EXPECT_EQ(p0.held, 0x4000u | 0x10000u);
    EXPECT_EQ(p0.pressed, 0x4000u | 0x10000u);
    EXPECT_EQ(p0.released, 0u);
    EXPECT_EQ(p0.stickX, 0);
    EXPECT_EQ(p0.stickY, 0);
    EXPECT_EQ(p0.analogA, 0);
    EXPECT_EQ(p0.analogB, 0);
    EXPECT_EQ(std::memcmp(&p1, &untouched, sizeof p1), 0) << "pad 1 is not written";
    EXPECT_FALSE(PfIsFirstPadPresent());
    EXPECT_FALSE(PfIsAnyStickMoved());
}

TEST_F(PadTest, AnalogButtonsFollowTheirMasks) {
    PadRecord p{};
    Key('Z', true);  // virtual-key 0x5A: mask 0x80
    PfReadPad(&p, 0);
    EXPECT_EQ(p.held & 0x80u, 0x80u);
    EXPECT_EQ(p.analogA, 255);
    EXPECT_EQ(p.analogB, 0);
    Key('X', true);
    PfReadPad(&p, 0);
    EXPECT_EQ(p.analogB, 255);
    // X stays down, so the released mask holds 0x80 alone and analogB keeps 255 while analogA
    // drops to 0.
    Key('Z', false);
    PfReadPad(&p, 0);
    EXPECT_EQ(p.released, 0x80u);
    EXPECT_EQ(p.analogA, 0);
    EXPECT_EQ(p.analogB, 255);
    // No key changed since the last read, so the release edge is gone after one read.
    PfReadPad(&p, 0);
    EXPECT_EQ(p.released, 0u);
}

TEST_F(PadTest, BadArgumentsAreIgnored) {
    PfReadPad(nullptr, 0);
    PadRecord p = Marked();
    const PadRecord untouched = Marked();
    PfReadPad(&p, 2);
    PfReadPad(&p, -1);
    EXPECT_EQ(std::memcmp(&p, &untouched, sizeof p), 0);
    EXPECT_FALSE(PfIsPadConnected(4));
    EXPECT_FALSE(PfIsPadActive(-1));
}

TEST_F(PadTest, FrameFlagsAndOptions) {
    EXPECT_TRUE(PfBeginPadFrame());
    for (int i = 0; i < kPadSlots; ++i) {
        EXPECT_TRUE(PfIsPadConnected(i));
        EXPECT_TRUE(PfIsPadActive(i));
    }
    EXPECT_EQ(PfSetPadActive(2, 0), 2);
    EXPECT_FALSE(PfIsPadActive(2));
    // Starting a frame turns slot 2 on again, so switching a slot off lasts until the next frame
    // begins.
    PfBeginPadFrame();
    EXPECT_TRUE(PfIsPadActive(2));
    EXPECT_EQ(PfGetPadComboOption(), 0);
    EXPECT_EQ(PfSetPadOption(7), 7);
    EXPECT_EQ(PfGetPadOption(), 7);
}
