/*
 * Feeds key and focus events to the fixture's window and checks what the key calls report. The
 * fixture calls KeyInit afresh for every test; tests bind key codes to buttons 1 to 32, and
 * KeyRead shows button n as bit n - 1. The pressed and released words compare a read with the one
 * before it, so the number and order of reads matter.
 */
#include "gwlib/src/key.h"

#include "tests/support/input_fixture.h"

namespace {
class KeyTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        ASSERT_EQ(KeyInit(window_, kKeyMode), 0);
    }
    void TearDown() override {
        // KeyInit was given the base fixture's window, so the key module lets go before the base
        // tears down.
        KeyExit();
        InputTest::TearDown();
    }
};
}  // namespace

TEST_F(KeyTest, InitChecksWindowAndMode) {
    ASSERT_EQ(KeyBind('A', 1), 0);
    EXPECT_EQ(KeyInit(nullptr, kKeyMode), -3);
    EXPECT_EQ(KeyInit(window_, 2), -3);
    EXPECT_EQ(KeyBind('A', 2), -8) << "a refused init must keep the bindings";
    EXPECT_EQ(KeyInit(window_, kKeyMode), 0);
    EXPECT_EQ(KeyBind('A', 2), 0) << "init clears the bindings";
}

TEST_F(KeyTest, BindErrors) {
    struct {
        int key, button, expect;
    } cases[] = {
        {'A', 0, -3}, {'A', 33, -3}, {'A', 1, 0}, {'A', 2, -8}, {'B', 1, -8}, {'B', 32, 0},
    };
    for (auto c : cases) EXPECT_EQ(KeyBind(c.key, c.button), c.expect) << c.key << "/" << c.button;
}

TEST_F(KeyTest, FullTableWinsOverOtherErrors) {
    for (int i = 0; i < 32; ++i) ASSERT_EQ(KeyBind(0x30 + i, i + 1), 0);
    // Button 99 alone would give -3 and a repeated key -8, but with all 32 buttons taken the
    // full-table check answers first.
    EXPECT_EQ(KeyBind(0x70, 99), -5);
    EXPECT_EQ(KeyBind(0x30, 1), -5);
}

TEST_F(KeyTest, EdgeWordsOverSeveralReads) {
    ASSERT_EQ(KeyBind(PLAT_VK_UP, 19), 0);
    ASSERT_EQ(KeyBind('C', 15), 0);
    // Button 19 is 1 << 18 = 0x40000 and button 15 is 1 << 14 = 0x4000.
    const uint32_t up = 0x40000, c = 0x4000;

    KeyState* s = KeyRead();
    EXPECT_EQ(s->held, 0u);
    EXPECT_EQ(s->notHeld, 0xFFFFFFFFu);

    Key(PLAT_VK_UP, true);
    struct {
        uint32_t held, pressed, released;
    } expect[] = {{up, up, 0}, {up, 0, 0}, {up, 0, 0}};
    for (auto e : expect) {
        s = KeyRead();
        EXPECT_EQ(s->held, e.held);
        EXPECT_EQ(s->pressed, e.pressed);
        EXPECT_EQ(s->released, e.released);
        EXPECT_EQ(s->notHeld, ~e.held);
    }
    Key('C', true);
    Key(PLAT_VK_UP, false);
    s = KeyRead();
    EXPECT_EQ(s->held, c);
    EXPECT_EQ(s->pressed, c);
    EXPECT_EQ(s->released, up);
    s = KeyRead();
    EXPECT_EQ(s->released, 0u);
    // An unbound key changes nothing.
    Key('Z', true);
    EXPECT_EQ(KeyRead()->held, c);
}

TEST_F(KeyTest, FocusLossClearsAndReturnReportsPressedAgain) {
    ASSERT_EQ(KeyBind(PLAT_VK_SPACE, 5), 0);
    Key(PLAT_VK_SPACE, true);
    EXPECT_EQ(KeyRead()->pressed, 0x10u);
    EXPECT_EQ(KeyRead()->pressed, 0u);

    Focus(false);
    KeyState* s = KeyRead();
    EXPECT_EQ(s->held, 0u);
    EXPECT_EQ(s->notHeld, 0xFFFFFFFFu);
    EXPECT_EQ(s->pressed, 0u);

    Focus(true);
    s = KeyRead();
    // The key was not let go, but the read without focus held nothing, so this one counts it as a
    // new press.
    EXPECT_EQ(s->held, 0x10u);
    EXPECT_EQ(s->pressed, 0x10u);
}

TEST_F(KeyTest, ExitForgetsWindow) {
    ASSERT_EQ(KeyBind('W', 11), 0);
    Key('W', true);
    EXPECT_EQ(KeyRead()->held, 0x400u);
    KeyExit();
    EXPECT_EQ(KeyRead()->held, 0u);
    EXPECT_EQ(KeyBind('W', 11), 0) << "exit clears the bindings";
}
