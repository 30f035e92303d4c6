/*
 * Checks the race's pad and keyboard handling: polled words, menu codes, pause ownership, steering
 * and throttle mapping, ghost recording and replay. The fixture builds a race context, then feeds
 * it through key events or a fed pad. A frame begins the pad frame and polls it; a control update
 * for a human, computer, replay or watcher then reads the words and writes the racer's control
 * record, which the tests compare. Pad feeds, game info, ghost samples and racer states are shared
 * between tests, so set-up and tear-down put them back. A new press needs a frame with the button
 * up before it.
 */
#include "k3/race/ctl.h"

#include "k3/combat/fx.h"
#include "k3/combat/lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gwlib/src/key.h"
#include "k3/race/ai.h"
#include "k3/race/ghost.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "k3/shell/app.h"
#include "k3/shell/game.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_pad.h"
#include "tests/support/input_fixture.h"

namespace {
// One bit per button in the held, pressed and released words. C, V, W, Q and Space together make
// 0x6610, the mask used further down: 0x4000 + 0x2000 + 0x400 + 0x200 + 0x10. X and Z lie outside
// it.
constexpr uint32_t kUp = 0x40000, kDown = 0x20000, kLeft = 0x10000, kRight = 0x8000;
constexpr uint32_t kC = 0x4000, kV = 0x2000, kW = 0x400, kQ = 0x200, kZ = 0x80, kX = 0x40,
                   kSpace = 0x10;

using Words = PadRecord;

// Not a plain getter: the first read of pad 0 also takes up a waiting pause request and reports it
// as a Space press, so a second call in the same frame can leave the request flag in a different
// state.
Words GetPad(int pad) {
    Words w;
    CtlGetPad(pad, &w.held, &w.pressed, &w.released, &w.stickX, &w.stickY, &w.analogA, &w.analogB);
    return w;
}

// A live race context of the race module with the keyboard bound as the system
// set-up binds it. Frames run the pad part of the dispatcher: the window handler
// for each key event, the pad frame, the poll.
class CtlTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        BindGameKeys();
        GameInfoReset();
        SetMode(1);
        PfSetPadFeed(0, false);
        PfSetPadFeed(1, false);
        PfSetPadComboOption(0);
        GameClearPauseRequest();
        Start(0, 2, 1);
        // Forget the menu readers' held codes of earlier tests.
        Frame();
        // Each menu reader remembers a held direction by itself, so each one has to be called on
        // this idle frame. Otherwise a test's first press could count as the continuation of an
        // old one.
        CtlReadMenuAnyPad();
        for (int pad = 0; pad < kPadSlots; ++pad) {
            CtlReadMenuPad(pad);
            CtlReadMenuRacePad(pad);
        }
    }
    void TearDown() override {
        PfSetPadFeed(0, false);
        PfSetPadFeed(1, false);
        GameInfoReset();
        GhostReset();
        KeyExit();
        InputTest::TearDown();
    }
    static void SetMode(int mode) { GameInfoSet(0, 0, 0, mode); }
    // A race of the kind with the racers released and the timer running.
    void Start(int kind, int racers, int humans, int demo = -1) {
        // The control records outlive the reset of the context below: the init test dirties them,
        // calls Start and still finds recordWord at 99. Values that CtlInit does not write
        // therefore carry over from the previous Start.
        ctx_ = RaceGetContext();
        *ctx_ = RaceContext{};
        ctx_->kind = kind;
        ctx_->racerCount = racers;
        ctx_->humanCount = humans;
        ctx_->demoNumber = demo;
        ctx_->raceTimer = 100;
        ctx_->entries = ctx_->entry;
        GameInfoSet(21, 0, 0, demo);
        for (int i = 0; i < kRaceMaxRacers; ++i) {
            *RcrGetState(i) = RacerState{};
            RcrGetState(i)->released = 1;
        }
        // The reversed order makes a racer's mapped value differ from its index (racer 0 gets 7,
        // racer 2 gets 5), so a test can tell a copied entry from a plain index.
        const uint32_t padMap[10] = {7, 6, 5, 4, 3, 2, 1, 0, 9, 8};
        CtlInit(ctx_, padMap);
        // A replay must keep the samples that an earlier live race recorded, so the ghost data is
        // cleared for the other kinds but just prepared for kind 1.
        if (kind == 1) GhostPrepareReplay();
        else GhostReset();
    }
    // The window's pause request, as Space in the window handler sets it.
    void RequestPause() {
        // The event goes straight to the handler without PlatPushKey, so the key binding sees no
        // Space press and the request is the sole source of the start press.
        PlatEvent ev{};
        ev.type = PLAT_EV_KEYDOWN;
        ev.window = window_;
        ev.key = PLAT_VK_SPACE;
        AppWndProc(window_, &ev);
    }
    ControlRecord& Ctl(int n) { return ctx_->controls[n]; }
    // Key events go through the window handler, as the frame loop sends them.
    void Key(int vk, bool down) {
        // The queue is drained at once. Key-up events are taken off it too, but just the key-down
        // ones are passed to the window handler.
        PlatPushKey(window_, vk, down);
        PlatEvent ev;
        while (PlatPeekEvent(&ev))
            if (ev.type == PLAT_EV_KEYDOWN) AppWndProc(window_, &ev);
    }
    // The key goes up after the frame, without another poll, so the caller can still read the
    // press from the pad words until the next Frame.
    void Tap(int vk) {
        Key(vk, true);
        Frame();
        Key(vk, false);
    }
    // The pad frame has to begin before the poll, which turns its input into this frame's words.
    // The result is the poll's own: false when the five-button combination ends the frame.
    static bool Frame() {
        PfBeginPadFrame();
        return CtlPollPads();
    }
    // One frame of the live race for the humans.
    void HumanFrame() {
        Frame();
        for (int i = 0; i < ctx_->humanCount; ++i) EXPECT_TRUE(CtlUpdateHuman(i));
    }

    RaceContext* ctx_ = nullptr;
};

TEST_F(CtlTest, InitSetsEachRacerByKind) {
    struct Case {
        int kind, demo;
        uint8_t hud;
        uint32_t view;
    };
    // Kind 0 starts in view 1, the others in view 6. The HUD is hidden in one case, a kind 1 race
    // without a demo number; demo 3 shows it again.
    const Case cases[] = {{0, -1, 1, 1}, {1, -1, 0, 6}, {1, 3, 1, 6}, {2, -1, 1, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " demo " << c.demo);
        // Fills the records with values CtlInit would not choose, so a field it skips shows up.
        // Racer 3 lies past the count of 3 and must keep its 0.75 brake.
        for (int i = 0; i < kRaceMaxRacers; ++i) {
            ControlRecord& r = Ctl(i);
            r.brake = 0.75f;
            r.recordWord = 99;
            r.throttle = r.steering = 0.5f;
            r.action = r.pauseOwner = 1;
        }
        Start(c.kind, 3, 2, c.demo);
        EXPECT_EQ(ctx_->watched, 0);
        for (int i = 0; i < 3; ++i) {
            const ControlRecord& r = Ctl(i);
            EXPECT_EQ(r.controller, i < 2 ? uint32_t(i) : kCtlComputer);
            EXPECT_EQ(r.hudShown, c.hud);
            EXPECT_EQ(r.viewMode, c.view);
            EXPECT_EQ(r.padMap, uint32_t(7 - i));
            EXPECT_EQ(r.brake, 0.0f) << "a computer never writes one: it must not inherit one";
            EXPECT_EQ(r.throttle, 0.0f);
            EXPECT_EQ(r.steering, 0.0f);
            EXPECT_EQ(r.action, 0);
            EXPECT_EQ(r.pauseOwner, 0);
            EXPECT_EQ(r.recordWord, 99u) << "not set at race start";
        }
        EXPECT_EQ(Ctl(3).brake, 0.75f) << "racers past the count are left alone";
    }
}

TEST_F(CtlTest, KeyboardSteeringRampsInSinglePrecision) {
    Key(PLAT_VK_RIGHT, true);
    // Compared exactly, not within a tolerance, because the accumulated float error is part of the
    // expected result: 0.1 is added per frame in single precision, and the tenth step is capped at
    // 1.
    const float right[] = {0.100000001f, 0.200000003f, 0.300000012f, 0.400000006f, 0.5f,
                           0.600000024f, 0.700000048f, 0.800000072f, 0.900000095f, 1.0f, 1.0f};
    for (float want : right) {
        HumanFrame();
        ASSERT_EQ(Ctl(0).steering, want);
    }
    Key(PLAT_VK_RIGHT, false);
    Key(PLAT_VK_LEFT, true);
    // Reversing steps by 0.2 until zero is passed, then by 0.1.
    const float left[] = {0.800000012f,  0.600000024f,  0.400000036f,  0.200000033f,
                          2.98023224e-08f, -0.199999973f, -0.299999982f, -0.399999976f};
    for (float want : left) {
        HumanFrame();
        ASSERT_EQ(Ctl(0).steering, want);
    }
    Key(PLAT_VK_LEFT, false);
    // With no direction held the value returns by 0.1 a frame and stops at zero without
    // overshooting.
    const float centre[] = {-0.299999982f, -0.199999988f, -0.0999999866f, 0.0f, 0.0f};
    for (float want : centre) {
        HumanFrame();
        ASSERT_EQ(Ctl(0).steering, want);
    }
}

TEST_F(CtlTest, StickCapsSteeringOnItsSide) {
    PfSetPadFeed(0, true);
    PfFeedPad(0, 64, 0, 0);
    // Half deflection is 64 / 127, about 0.504. The ramp reaches 0.5 in five frames; the sixth
    // would give 0.6 and is cut to 0.504, where it stays.
    const float half = 64.0f / 127.0f;
    const float rise[] = {0.100000001f, 0.200000003f, 0.300000012f, 0.400000006f, 0.5f, half, half};
    for (float want : rise) {
        HumanFrame();
        ASSERT_EQ(Ctl(0).steering, want);
    }
    PfFeedPad(0, 127, 0, 0);
    HumanFrame();
    EXPECT_EQ(Ctl(0).steering, half + 0.1f) << "further right lets it continue";
    for (int i = 0; i < 6; ++i) HumanFrame();
    EXPECT_EQ(Ctl(0).steering, 1.0f);
    // The stick overrides the keys; full left is capped at -1.
    PfFeedPad(0, -128, 0, kRight);
    // Twenty frames are enough to cross the whole range: about five steps of 0.2 from 1 to zero,
    // then about ten of 0.1 down to the cap. -128 / 127 would be slightly below -1.
    for (int i = 0; i < 20; ++i) HumanFrame();
    EXPECT_EQ(Ctl(0).steering, -1.0f);
    PfFeedPad(0, -32, 0, 0);
    HumanFrame();
    // Easing the stick back takes effect in a single frame: the value jumps from -1 to the new cap
    // of about -0.252 instead of ramping.
    EXPECT_EQ(Ctl(0).steering, -32.0f / 127.0f);
}

TEST_F(CtlTest, StickAddsDirectionsPastItsThresholds) {
    struct Case {
        int16_t x, y;
        uint32_t dir;
    };
    // Values on both sides of each threshold. Left and up begin at -65, right and down at 64, so
    // the dead range of -64 to 63 is not symmetrical.
    const Case cases[] = {
        {-64, 0, 0},      {-65, 0, kLeft}, {63, 0, 0},       {64, 0, kRight},
        {-128, 0, kLeft}, {127, 0, kRight}, {0, -64, 0},     {0, -65, kUp},
        {0, 63, 0},       {0, 64, kDown},  {-65, 64, kLeft | kDown},
    };
    PfSetPadFeed(0, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.x << ", " << c.y);
        // An idle frame first, so that C and the direction count as new presses in each case,
        // whatever the case before held.
        PfFeedPad(0, 0, 0, 0);
        Frame();
        PfFeedPad(0, c.x, c.y, kC);
        Frame();
        Words w = GetPad(0);
        EXPECT_EQ(w.held, kC | c.dir);
        EXPECT_EQ(w.pressed, kC | c.dir);
        EXPECT_EQ(w.stickX, c.x);
        EXPECT_EQ(w.stickY, c.y);
        Frame();
        w = GetPad(0);
        EXPECT_EQ(w.held, kC | c.dir);
        EXPECT_EQ(w.pressed, 0u) << "held on: no new press";
        PfFeedPad(0, 0, 0, 0);
        Frame();
        EXPECT_EQ(GetPad(0).released, kC) << "the released word gets no directions";
    }
}

TEST_F(CtlTest, OnlyPadZeroReadsTheKeyboardWithoutJoysticks) {
    Key('C', true);
    Frame();
    EXPECT_EQ(GetPad(0).held, kC);
    EXPECT_EQ(GetPad(1).held, 0u);
    EXPECT_EQ(GetPad(2).held, 0u);
    EXPECT_EQ(GetPad(7).held, 0u) << "no such slot: idle";
    // An inactive pad is not read and stays cleared.
    PfSetPadActive(0, 0);
    // C is still down here, so the zero held word comes from the pad being inactive and not from a
    // released key.
    CtlPollPads();
    EXPECT_EQ(GetPad(0).held, 0u);
    EXPECT_EQ(CtlReadMenuRacePad(0), 0);
    Key('C', false);
}

TEST_F(CtlTest, MenuRepeatsAHeldDirection) {
    using Reader = int (*)();
    const Reader readers[] = {
        [] { return CtlReadMenuPad(0); },
        [] { return CtlReadMenuAnyPad(); },
        [] { return CtlReadMenuRacePad(0); },
    };
    for (Reader read : readers) {
        Key(PLAT_VK_DOWN, true);
        std::vector<int> at;
        for (int call = 0; call < 40; ++call) {
            Frame();
            const int code = read();
            if (code) {
                EXPECT_EQ(code, 2);
                at.push_back(call);
            }
        }
        // The first repeat comes 13 calls after the press, the second 9 later, and the rest 5
        // apart: 0, 13, 22, 27, 32, 37.
        EXPECT_EQ(at, (std::vector<int>{0, 13, 22, 27, 32, 37}));
        // A press answers at once over the held direction, which then starts afresh.
        Tap('C');
        // The loop's last repeat was at call 37, so the next was due at 42. The C press is call
        // 40; the direction then answers at 41 and is silent at 42, which shows that its count
        // started over.
        EXPECT_EQ(read(), 5);
        Frame();
        EXPECT_EQ(read(), 2);
        Frame();
        EXPECT_EQ(read(), 0);
        Key(PLAT_VK_DOWN, false);
        Frame();
        EXPECT_EQ(read(), 0);
    }
}

TEST_F(CtlTest, MenuCodesInTheirOrder) {
    struct Case {
        std::vector<int> keys;
        int code;
    };
    // The combined cases fix the priority: C, V, then Space; Z before X; buttons before
    // directions; up before down. Q, W and Return give no menu code.
    const Case cases[] = {
        {{PLAT_VK_UP}, 1},
        {{PLAT_VK_DOWN}, 2},
        {{PLAT_VK_LEFT}, 3},
        {{PLAT_VK_RIGHT}, 4},
        {{'C'}, 5},
        {{'V'}, 6},
        {{PLAT_VK_SPACE}, 7},
        {{'Z'}, 8},
        {{'X'}, 9},
        {{'Z', 'X', PLAT_VK_UP}, 8},
        {{'X', PLAT_VK_UP}, 9},
        {{PLAT_VK_UP, PLAT_VK_DOWN}, 1},
        {{'V', 'C', PLAT_VK_SPACE}, 5},
        {{'V', PLAT_VK_SPACE}, 6},
        {{'Q', 'W', PLAT_VK_RETURN}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        for (int k : c.keys) Key(k, true);
        Frame();
        EXPECT_EQ(CtlReadMenuPad(0), c.code);
        for (int k : c.keys) Key(k, false);
        Frame();
        // Reading the idle frame clears the remembered direction, so the next case is not taken
        // for a held repeat.
        CtlReadMenuPad(0);
        GameClearPauseRequest();  // Space also asks the window for a pause
    }
}

TEST_F(CtlTest, PauseRequestArrivesAsOneStartPress) {
    Key(PLAT_VK_SPACE, true);  // the binding's press and the window's request together
    Frame();
    EXPECT_EQ(GameGetPauseRequest(), 1);
    // Two sources, one bit: the bound key and the window's request merge into a single Space
    // press, which reading pad 0 uses up.
    EXPECT_EQ(GetPad(0).pressed, kSpace);
    EXPECT_EQ(GameGetPauseRequest(), 0) << "consumed by the first read";
    EXPECT_EQ(GetPad(1).pressed, 0u);
    Key(PLAT_VK_SPACE, false);

    // In the race: it pauses at the next human control, once.
    Key(PLAT_VK_SPACE, true);
    HumanFrame();
    EXPECT_EQ(ctx_->paused, 1);
    EXPECT_EQ(ctx_->pauseUser, 1);
    EXPECT_EQ(Ctl(0).pauseOwner, 1);
    Key(PLAT_VK_SPACE, false);
    HumanFrame();
    EXPECT_EQ(ctx_->paused, 1);
    // A request alone, held key or not, resumes it.
    RequestPause();
    HumanFrame();
    EXPECT_EQ(ctx_->paused, 0);
    EXPECT_EQ(Ctl(0).pauseOwner, 0);

    // The kind-2 start test sees it once.
    EXPECT_TRUE(CtlNoStartPressed());
    // A request is used up by the call that sees it, so the second call reports no start. The pad
    // press tested below differs: it stays in the words until the next poll.
    RequestPause();
    EXPECT_FALSE(CtlNoStartPressed());
    EXPECT_TRUE(CtlNoStartPressed());
    Tap(PLAT_VK_SPACE);
    // Drops the request that the tapped Space also raised, leaving the pad's own press as the
    // thing under test.
    GameClearPauseRequest();
    EXPECT_FALSE(CtlNoStartPressed());
    EXPECT_FALSE(CtlNoStartPressed()) << "a pad's press lasts its frame";
}

TEST_F(CtlTest, OnlyThePauseOwnerResumes) {
    Start(0, 2, 2);
    PfSetPadFeed(0, true);
    PfSetPadFeed(1, true);
    PfFeedPad(1, 0, 0, kSpace);
    HumanFrame();
    EXPECT_EQ(ctx_->paused, 1);
    EXPECT_EQ(Ctl(1).pauseOwner, 1);
    EXPECT_EQ(Ctl(0).pauseOwner, 0);
    // Start must be let go for a frame here, or the owner's later Space would be a held button and
    // not a press.
    PfFeedPad(1, 0, 0, 0);
    HumanFrame();
    // The other player's start does nothing while paused.
    PfFeedPad(0, 0, 0, kSpace);
    HumanFrame();
    EXPECT_EQ(ctx_->paused, 1);
    EXPECT_EQ(Ctl(0).pauseOwner, 0);
    // The update clears C, V, W, Q and Space from the pad's words even for the player who may not
    // resume.
    EXPECT_EQ(GetPad(0).pressed & 0x6610u, 0u) << "stripped all the same";
    PfFeedPad(0, 0, 0, 0);
    HumanFrame();
    // The owner's view and action together toggle the spare byte; only start resumes.
    PfFeedPad(1, 0, 0, kQ | kW);
    HumanFrame();
    EXPECT_EQ(ctx_->spareToggle, 1);
    EXPECT_EQ(ctx_->paused, 1);
    EXPECT_EQ(Ctl(1).viewMode, 1u) << "no view change while paused";
    PfFeedPad(1, 0, 0, kSpace);
    HumanFrame();
    EXPECT_EQ(ctx_->paused, 0);
    EXPECT_EQ(ctx_->spareToggle, 0);
    EXPECT_EQ(Ctl(1).pauseOwner, 0);
}

// Ghost samples have to stay in step with the mapped frames. Paused frames map nothing and record
// nothing; the resuming frame does both, with an idle sample in place of the real buttons.
TEST_F(CtlTest, PauseRecordsNothingAndItsEndAnIdleSample) {
    SetMode(1);
    PfSetPadFeed(0, true);
    PfFeedPad(0, 0, 0, kX | kRight);
    HumanFrame();
    HumanFrame();
    ASSERT_EQ(GhostGetCount(0), 2);
    EXPECT_EQ(GhostGetSample(0, 1)->held, kX | kRight);
    EXPECT_EQ(GhostGetSample(0, 1)->analogB, 255);
    PfFeedPad(0, 0, 0, kX | kRight | kSpace);
    HumanFrame();
    EXPECT_EQ(ctx_->paused, 1);
    EXPECT_EQ(GhostGetCount(0), 2) << "the pausing frame is not recorded";
    PfFeedPad(0, 0, 0, kX | kRight);
    for (int i = 0; i < 3; ++i) HumanFrame();
    EXPECT_EQ(GhostGetCount(0), 2);
    const float steering = Ctl(0).steering;
    PfFeedPad(0, 0, 0, kX | kRight | kSpace);
    HumanFrame();
    EXPECT_EQ(ctx_->paused, 0);
    ASSERT_EQ(GhostGetCount(0), 3);
    EXPECT_EQ(GhostGetSample(0, 2)->held, 0u);
    EXPECT_EQ(GhostGetSample(0, 2)->analogB, 0);
    EXPECT_EQ(Ctl(0).throttle, 0.0f) << "the idle sample is mapped";
    // X and right are held on the resuming frame, yet the idle sample counts as no direction, so
    // the steering moves one 0.1 step back towards centre.
    EXPECT_EQ(Ctl(0).steering, steering - 0.1f);
}

TEST_F(CtlTest, HumanButtonsByMode) {
    struct Case {
        int mode;
        bool ghostView;
    };
    // W has two meanings after the release: modes 2 and 8 switch the ghost view between 0 and 2,
    // modes 1 and 4 request a side step.
    for (const Case& c : {Case{1, false}, Case{2, true}, Case{8, true}, Case{4, false}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        SetMode(c.mode);
        Start(0, 2, 1);
        // The key goes up after the update but no frame has seen that yet. Without a HumanFrame
        // between two presses of the same key, the second would be no new press.
        const auto press = [this](int vk) {
            Key(vk, true);
            Frame();
            CtlUpdateHuman(0);
            Key(vk, false);
        };
        // View: 1, 2, 3, 0, 1, each resetting the camera's wanted distance.
        ctx_->racers = RcrGetState(0);
        RcamInit(ctx_);
        const uint32_t views[] = {2, 3, 0, 1};
        for (uint32_t want : views) {
            press('Q');
            EXPECT_EQ(Ctl(0).viewMode, want);
            float back = RcamChaseTable[0].back[want] * 10.0f;
            // In mode 4 the distance grows by 1.8 * 2 = 3.6 for views 1 and 2 and by 1.8 * 2.5 =
            // 4.5 for view 3; view 0 keeps the plain table value times 10.
            if (c.mode == 4 && want != 0) back *= 1.8f * (want == 3 ? 2.5f : 2.0f);
            EXPECT_FLOAT_EQ(RcamGetState(0).chase.wantedBack, back) << "view " << want;
            HumanFrame();
        }
        // Action before the release: no side step anywhere.
        ctx_->raceTimer = 0;
        press('W');
        EXPECT_EQ(Ctl(0).action, 1);
        EXPECT_EQ(RcrGetSideStepRequest(0), 0);
        HumanFrame();
        ctx_->raceTimer = 1;
        press('W');
        if (c.ghostView) {
            EXPECT_EQ(ctx_->ghostViewMode, 2);
            EXPECT_EQ(RcrGetSideStepRequest(0), 0);
            HumanFrame();
            press('W');
            EXPECT_EQ(ctx_->ghostViewMode, 0);
        } else {
            EXPECT_EQ(ctx_->ghostViewMode, 0);
            EXPECT_EQ(RcrGetSideStepRequest(0), 1);
            EXPECT_EQ(RcrGetSideStepCooldown(0), 20) << "the second request of the frame is refused";
        }
        HumanFrame();
        EXPECT_EQ(Ctl(0).action, 0);
    }
}

TEST_F(CtlTest, HumanControlStripsTheRaceButtons) {
    PfSetPadFeed(0, true);
    PfFeedPad(0, -100, 90, kC | kV | kW | kQ | kUp | kX);
    Frame();
    CtlUpdateHuman(0);
    const Words w = GetPad(0);
    // The stick at -100, 90 first adds left and down, giving up and down together. The strip then
    // removes C, V, W and Q but keeps the directions and X, and zeroes the stick after its
    // directions were derived.
    EXPECT_EQ(w.held, kUp | kX | kLeft | kDown);
    EXPECT_EQ(w.pressed, kUp | kX | kLeft | kDown);
    EXPECT_EQ(w.stickX, 0);
    EXPECT_EQ(w.stickY, 0);
    EXPECT_EQ(w.analogB, 255);
    const PadRecord* s = GhostGetSample(0, 0);
    EXPECT_EQ(s->held, kC | kV | kW | kQ | kUp | kX | kLeft | kDown) << "recorded before the strip";
    EXPECT_EQ(s->stickX, -100);
    EXPECT_EQ(s->stickY, 90);
}

TEST_F(CtlTest, ModeEightRecordsNoGhostChannel) {
    SetMode(8);
    Start(0, 2, 2);
    PfSetPadFeed(0, true);
    PfSetPadFeed(1, true);
    PfFeedPad(0, 0, 0, kX);
    PfFeedPad(1, 0, 0, kX);
    // Compared with its own earlier count, so the test does not depend on channel 1 being empty
    // after Start.
    const int32_t ghost = GhostGetCount(1);
    HumanFrame();
    EXPECT_EQ(GhostGetCount(0), 1);
    EXPECT_EQ(GhostGetCount(1), ghost);
}

TEST_F(CtlTest, AirborneCutsOnlyTheThrottle) {
    PfSetPadFeed(0, true);
    PfFeedPad(0, 0, 0, kX | kZ | kLeft);
    HumanFrame();
    EXPECT_EQ(Ctl(0).throttle, 1.0f);
    EXPECT_EQ(Ctl(0).brake, 1.0f);
    const float steering = Ctl(0).steering;
    // In the air the land mapping zeroes the throttle and returns without touching the rest. Brake
    // stays at 1 though Z is up, and neither right nor W has an effect until landing.
    RcrGetState(0)->airborne = 4;
    PfFeedPad(0, 0, 0, kRight | kW);
    HumanFrame();
    HumanFrame();
    EXPECT_EQ(Ctl(0).throttle, 0.0f);
    EXPECT_EQ(Ctl(0).brake, 1.0f);
    EXPECT_EQ(Ctl(0).steering, steering);
    EXPECT_EQ(Ctl(0).action, 0) << "left as it was";
    RcrGetState(0)->airborne = 0;
    PfFeedPad(0, 0, 0, kX);
    HumanFrame();
    EXPECT_EQ(Ctl(0).throttle, 1.0f);
    EXPECT_EQ(Ctl(0).brake, 0.0f);
}

TEST_F(CtlTest, RecordedAnalogValuesAreClampedToOne) {
    struct Case {
        int16_t analogA, analogB;
        float brake, throttle;
    };
    // The recorded 16-bit values are read as unsigned, divided by 255 and capped. So -1 becomes
    // 65535 / 255 = 257 and -32768 becomes about 128.5, both cut to 1; 256 goes just over and is
    // cut too.
    const Case cases[] = {
        {255, 0, 1.0f, 0.0f},
        {0, 255, 0.0f, 1.0f},
        {128, 64, 128.0f / 255.0f, 64.0f / 255.0f},
        {-1, -1, 1.0f, 1.0f},  // 65535: 257 unclamped
        {256, 300, 1.0f, 1.0f},
        {-32768, 1, 1.0f, 1.0f / 255.0f},
    };
    for (int cls = 0; cls < 3; ++cls) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "class " << cls << " analog " << c.analogA << ", "
                                            << c.analogB);
            Start(1, 1, 1);
            ctx_->courseClass = cls;
            // A marker value: the sea mapping does not write the brake, so 0.5 must still be there
            // afterwards.
            Ctl(0).brake = 0.5f;
            SetMode(2);
            GhostReset();
            // The sample has no button bits, just analog values. That is why class 2, whose
            // throttle comes from the C button, ends up with zero.
            GhostRecordPad(0, 0, 0, 0, 0, 0, c.analogA, c.analogB);
            CtlUpdateReplay(0);
            SetMode(1);
            if (cls == 2) {
                EXPECT_EQ(Ctl(0).throttle, 0.0f) << "the sky throttle is a button";
                continue;
            }
            EXPECT_EQ(Ctl(0).throttle, c.throttle);
            EXPECT_EQ(Ctl(0).brake, cls == 0 ? c.brake : 0.5f) << "no brake at sea";
        }
    }
}

TEST_F(CtlTest, SeaAndSkyMappings) {
    ctx_->courseClass = 1;
    // Sea: the stick is ignored, and in the air the steering is dropped.
    CtlMapSea(0, kRight, kW, 0, 255, -128, 0);
    EXPECT_EQ(Ctl(0).steering, 0.1f);
    EXPECT_EQ(Ctl(0).throttle, 1.0f);
    EXPECT_EQ(Ctl(0).action, 1);
    EXPECT_EQ(RcrGetSideStepRequest(0), 0) << "no side step at sea";
    RcrGetState(0)->airborne = 1;
    CtlMapSea(0, kRight, 0, 0, 255, 0, 0);
    EXPECT_EQ(Ctl(0).steering, 0.0f);
    EXPECT_EQ(Ctl(0).throttle, 1.0f);
    RcrGetState(0)->airborne = 0;
    // Sky: primary fire is the throttle, eased off by the steering.
    ctx_->courseClass = 2;
    Ctl(0).steering = 0.0f;
    // Each further frame of held right costs 0.2 of throttle, from 0.8 down to zero on the fifth.
    const float want[] = {0.8f, 0.6f, 0.39999998f, 0.19999999f, 0.0f};
    for (float w : want) {
        CtlMapSky(0, kC | kRight, 0, 0, 0, 0, 0);
        EXPECT_FLOAT_EQ(Ctl(0).throttle, w);
    }
    // Without C the throttle is zero, whatever the analog value of 255 says.
    CtlMapSky(0, kRight, kW, 0, 255, 0, 0);
    EXPECT_EQ(Ctl(0).throttle, 0.0f);
    EXPECT_EQ(Ctl(0).action, 1);
}

TEST_F(CtlTest, WeaponsOnlyInCombatRaces) {
    // The weapon slots count the requests that reach them.
    FxExit();
    // Weapon requests are counted in slots 0 and 1, primary releases in slot 2. The counts
    // accumulate over the test, so the expected numbers are running totals.
    const auto fires = [] { return FxGetRequestCount(0, 0) + FxGetRequestCount(0, 1); };
    const auto releases = [] { return FxGetRequestCount(0, 2); };
    PfSetPadFeed(0, true);
    PfFeedPad(0, 0, 0, kC | kV);
    HumanFrame();
    EXPECT_EQ(fires() + releases(), 0);
    ctx_->combat = 1;
    HumanFrame();  // primary held; the special is held on, not pressed
    EXPECT_EQ(fires(), 1);
    PfFeedPad(0, 0, 0, kV);
    HumanFrame();  // primary let go
    EXPECT_EQ(fires(), 1);
    PfFeedPad(0, 0, 0, kV | kC);
    HumanFrame();
    EXPECT_EQ(fires(), 2);
    PfFeedPad(0, 0, 0, 0);
    HumanFrame();
    PfFeedPad(0, 0, 0, kV);
    HumanFrame();
    // A special press fires when the lock-on allows it.
    EXPECT_EQ(fires(), LockCanFire() ? 3 : 2);
    // A release is requested on each combat frame without C, not just when it is let go: the V
    // frame, the idle frame and the last V frame make three.
    EXPECT_EQ(releases(), 3);
}

TEST_F(CtlTest, ComputerThrottleOnceDecided) {
    Start(0, 3, 1);
    // A racer not yet released gets fixed controls, steering zero and full throttle, which drops
    // to 0.3 once the race is decided.
    RcrGetState(2)->released = 0;
    Ctl(2).steering = 0.7f;
    CtlUpdateCpu(2);
    EXPECT_EQ(Ctl(2).throttle, 1.0f);
    EXPECT_EQ(Ctl(2).steering, 0.0f);
    ctx_->decided = 1;
    CtlUpdateCpu(2);
    EXPECT_EQ(Ctl(2).throttle, 0.3f);
    // A human finished: the driver takes over and leaves the human's brake.
    Ctl(0).brake = 1.0f;
    Ctl(0).throttle = 1.0f;
    for (int n = 0; n < 3; ++n) {
        RcrGetState(n)->released = 1;
        CtlUpdateCpu(n);
        EXPECT_GE(Ctl(n).throttle, 0.0f);
        EXPECT_LE(Ctl(n).throttle, 0.3f);
    }
    EXPECT_EQ(Ctl(0).brake, 1.0f);
    // Nothing while paused.
    ctx_->paused = 1;
    // An unreleased racer would be given 0.3 here, so the 0.9 surviving shows that the update
    // stops at the pause before it writes anything.
    RcrGetState(2)->released = 0;
    Ctl(2).throttle = 0.9f;
    CtlUpdateCpu(2);
    EXPECT_EQ(Ctl(2).throttle, 0.9f);
}

TEST_F(CtlTest, WatchControlsOfAReplay) {
    struct Case {
        int mode, demo;
        bool view, watch;
    };
    // Q may switch views in the modes without a demo number, and C may move the watched racer in
    // mode 1. W and Start work in all four cases.
    const Case cases[] = {{1, -1, true, true}, {2, -1, true, false}, {8, -1, true, false},
                          {4, 3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " demo " << c.demo);
        SetMode(c.mode);
        Start(1, 2, 2, c.demo);
        PfSetPadFeed(0, true);
        const auto press = [](uint32_t held) {
            PfFeedPad(0, 0, 0, held);
            Frame();
            const bool on = CtlUpdateWatch(0);
            PfFeedPad(0, 0, 0, 0);
            Frame();
            return on;
        };
        EXPECT_TRUE(press(kQ));
        // The replay starts in view 6, and Q swaps it with 2. View 7 also goes to 2, as checked
        // below, while view 1 is left as it is.
        EXPECT_EQ(Ctl(0).viewMode, c.view ? 2u : 6u);
        EXPECT_TRUE(press(kQ));
        EXPECT_EQ(Ctl(0).viewMode, 6u);
        Ctl(0).viewMode = 1;
        EXPECT_TRUE(press(kQ));
        EXPECT_EQ(Ctl(0).viewMode, 1u) << "chosen modes stay";
        const uint8_t hud = Ctl(0).hudShown;
        EXPECT_TRUE(press(kW));
        EXPECT_EQ(Ctl(0).hudShown, hud ^ 1);
        EXPECT_TRUE(press(kC));
        EXPECT_EQ(ctx_->watched, c.watch ? 1 : 0);
        // The watched racer's view is the one that switches.
        Ctl(1).viewMode = 7;
        Ctl(0).viewMode = 7;
        EXPECT_TRUE(press(kQ));
        EXPECT_EQ(Ctl(c.watch ? 1 : 0).viewMode, c.view ? 2u : 7u);
        EXPECT_TRUE(press(kC));
        EXPECT_EQ(ctx_->watched, 0);
        // Start ends the replay and leaves the pad as it was.
        PfFeedPad(0, 0, 0, kSpace | kQ);
        Frame();
        EXPECT_FALSE(CtlUpdateWatch(0));
        // Unlike the human update, the watch update does not strip the buttons, so Space and Q can
        // still be read after it returns false.
        EXPECT_EQ(GetPad(0).pressed, kSpace | kQ);
        PfFeedPad(0, 0, 0, 0);
        Frame();
    }
}

TEST_F(CtlTest, AutoViewReplacesOnlyCourseCameras) {
    struct Case {
        uint32_t before;
        bool replaced;
    };
    // Course id 10 (row 5): node 0 lies in the zone of camera 521, the
    // origin in the arena grid's cell of camera 1011.
    AiLoadRoad(10);
    // Mode 4 takes its camera from the arena grid, 1011, and mode 1 from the road zone, 521. Views
    // 6 and 9 are replaced; 5 and 2 are kept.
    for (int mode : {1, 4}) {
        SetMode(mode);
        for (const Case& c : {Case{6, true}, Case{9, true}, Case{5, false}, Case{2, false}}) {
            Ctl(0).viewMode = c.before;
            CtlUpdateAutoView(0);
            if (c.replaced) EXPECT_EQ(Ctl(0).viewMode, mode == 4 ? 1011u : 521u) << c.before;
            else EXPECT_EQ(Ctl(0).viewMode, c.before);
        }
    }
    AiLoadRoad(0);
    CtlSetViewMode(1, 5);
    EXPECT_EQ(Ctl(1).viewMode, 5u);
    CtlSetRecordWord(1, 44);
    EXPECT_EQ(Ctl(1).recordWord, 44u);
}

TEST_F(CtlTest, ReplayFollowsTheRecordedRun) {
    // Live: a scripted run of steering, throttle and brake.
    SetMode(1);
    PfSetPadFeed(0, true);
    std::vector<ControlRecord> live;
    const uint32_t script[] = {kX, kX | kRight, kX | kRight, kZ, kLeft, kLeft, 0, kX};
    for (uint32_t held : script) {
        // The Z frame also pushes the stick to 90, so the recorded stick has to be replayed too.
        // Steering runs roughly 0, 0.1, 0.2, 0.3, 0.1, -0.1, 0, 0.
        PfFeedPad(0, held == kZ ? 90 : 0, 0, held);
        HumanFrame();
        live.push_back(Ctl(0));
    }
    // Replay: the same controls from channel 0, then neutral past its end.
    Start(1, 2, 1);
    // The live pad is switched off, so matching controls can come just from the recorded samples.
    PfSetPadFeed(0, false);
    for (const ControlRecord& want : live) {
        CtlUpdateReplay(0);
        EXPECT_EQ(Ctl(0).throttle, want.throttle);
        EXPECT_EQ(Ctl(0).brake, want.brake);
        EXPECT_EQ(Ctl(0).steering, want.steering);
    }
    // Eight samples were recorded, so this ninth update is past the end. The last one held X at
    // full throttle; zero shows that it is not repeated.
    CtlUpdateReplay(0);
    EXPECT_EQ(Ctl(0).throttle, 0.0f);
}

TEST_F(CtlTest, FiveButtonCombinationEndsTheFrameOnlyWhenSwitchedOn) {
    PfSetPadFeed(0, true);
    PfFeedPad(0, 0, 0, 0x6610);
    EXPECT_TRUE(Frame());
    PfFeedPad(0, 0, 0, 0);
    EXPECT_TRUE(Frame());
    PfSetPadComboOption(1);
    PfSetPadFeed(1, true);
    PfFeedPad(1, 0, 0, kC);
    EXPECT_TRUE(Frame());
    PfFeedPad(1, 0, 0, 0);
    PfFeedPad(0, -100, 0, 0x6610);
    // The poll stops at pad 0 as soon as the combination begins, before stick directions are added
    // and before pad 1 is reached. Pad 1 therefore keeps C from the previous frame though its feed
    // is already idle.
    EXPECT_FALSE(Frame());
    EXPECT_EQ(GetPad(0).held, 0x6610u) << "no directions added";
    EXPECT_EQ(GetPad(1).held, kC) << "pad 1 is not polled";
    EXPECT_TRUE(Frame()) << "only when the combination begins";
    // The combination is still held but no longer new, so the poll runs to its end and the stick
    // at -100 adds left.
    EXPECT_EQ(GetPad(0).held, 0x6610u | kLeft);
    PfFeedPad(0, 0, 0, 0x6600);
    EXPECT_TRUE(Frame());
    PfSetPadComboOption(0);
}

}  // namespace
