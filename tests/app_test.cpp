#include "k3/shell/app.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "gwlib/src/cam.h"
#include "gwlib/src/gfx.h"
#include "gwlib/src/key.h"
#include "gwlib/src/tex.h"
#include "k3/shell/game.h"
#include "k3/shell/menu.h"
#include "platform/plat.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/texfile.h"

namespace {
// Runs WinMain on the manual clock; `script` maps a frame number to what the
// user does before that frame.
struct LoopRun {
    std::map<uint32_t, std::function<void()>> script;
    uint32_t lastFrame = ~0u;
    int result = 99;
    uint32_t frames = 0;
    uint32_t startTicks = 1000, endTicks = 0;

    static void Hook(void* self) {
        LoopRun* r = static_cast<LoopRun*>(self);
        const uint32_t f = AppFrameCount();
        if (f == r->lastFrame) return;  // once per frame, not per event
        r->lastFrame = f;
        auto it = r->script.find(f);
        if (it != r->script.end()) it->second();
        if (f > 600) PlatPostQuit(0);  // a broken quit path must not hang the suite
    }
    void Go() {
        // Each run boots the program afresh: the front end from its logo.
        MenuReset();
        GameResetState();
        PlatUseManualClock(true, startTicks);
        PlatSetPumpHook(&LoopRun::Hook, this);
        result = WinMain();
        PlatSetPumpHook(nullptr, nullptr);
        frames = AppFrameCount();
        endTicks = PlatGetTicks();
        PlatUseManualClock(false);
    }
};

int Viewport(int i) {
    int v[4];
    CamGetViewport(&v[0], &v[1], &v[2], &v[3]);
    return v[i];
}
}  // namespace

TEST(FrameLoop, EscQuitsAfterPacedWhiteFrames) {
    LoopRun run;
    uint32_t frontPixel = 0;
    run.script[5] = [&] {
        unsigned char px[4] = {};
        glReadBuffer(GL_FRONT);
        glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glReadBuffer(GL_BACK);
        frontPixel = uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
        float c[4];
        GfxGetClearColor(c);
        EXPECT_EQ(c[0] + c[1] + c[2], 3.0f);
    };
    run.script[10] = [] { PlatPushKey(AppGetWindow(), PLAT_VK_ESCAPE, true); };
    run.Go();
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.frames, 10u);
    // The logo fades in from black (over white: this folder has no art).
    EXPECT_EQ(frontPixel >> 16, frontPixel & 0xFF);
    EXPECT_EQ(frontPixel >> 8 & 0xFF, frontPixel & 0xFF);
    EXPECT_LT(frontPixel & 0xFF, 0x80u);
    // 30 frames a second: every frame waits until more than 33 ms have passed.
    EXPECT_EQ(run.endTicks - run.startTicks, 10u * 34u);
}

TEST(FrameLoop, SystemSetUpReadsTexFiles) {
    TempDir dir;
    ASSERT_TRUE(ToolWriteTexture(dir / "probe.tex", ToolSolidImage(2, 2, 0xFFFFFFFF)));
    LoopRun run;
    bool loaded = false;
    run.script[1] = [&] {
        TexSetFolder((dir.path() + "/").c_str());
        Texture* t = TexLoad("probe");
        loaded = t != nullptr;
        TexFree(t);
        PlatPostQuit(0);
    };
    TexSetExtension("gwt");  // the library's own default
    run.Go();
    EXPECT_TRUE(loaded);
}

TEST(FrameLoop, WindowCloseEndsTheProgramLikeEsc) {
    LoopRun run;
    run.script[3] = [] { PlatPushClose(AppGetWindow()); };
    run.Go();
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.frames, 3u);
}

TEST(FrameLoop, WindowKeysAndResize) {
    LoopRun run;
    run.script[1] = [] {
        EXPECT_EQ(Viewport(2), 640);
        EXPECT_EQ(Viewport(3), 480);
        GameClearPauseRequest();
        PlatPushFocus(AppGetWindow(), true);  // the keyboard pad reads a window in front
        PlatPushKey(AppGetWindow(), PLAT_VK_SPACE, true);
    };
    // The pause request reaches the front end as a start press.
    run.script[2] = [] {
        EXPECT_EQ(MenuGetView().scene, kMenuSceneTitle) << "Space skipped the logo";
        PlatPushKey(AppGetWindow(), PLAT_VK_SPACE, true, true);  // auto-repeat counts too
    };
    run.script[3] = [] {
        EXPECT_EQ(MenuGetView().scene, kMenuSceneSelect) << "Space started from the title";
        PlatPushKey(AppGetWindow(), PLAT_VK_SPACE, false);
        PlatPushKey(AppGetWindow(), PLAT_VK_F2, true);  // front end: nothing to abort
    };
    run.script[4] = [] {
        EXPECT_EQ(GameGetAbortRequest(), 0);
        PlatPushResize(AppGetWindow(), 320, 240);
    };
    run.script[5] = [] {
        EXPECT_EQ(Viewport(2), 320);
        EXPECT_EQ(Viewport(3), 240);
        PlatPushResize(AppGetWindow(), 0, 0);  // minimised
    };
    // C confirms the record run, the mech (after the portrait's slide) and
    // the course; the race starts after five confirmation frames.
    const auto c = [](bool down) { PlatPushKey(AppGetWindow(), 67, down); };
    run.script[6] = [c] {
        EXPECT_EQ(Viewport(2), 320);
        c(true);
    };
    run.script[7] = [c] { c(false); };
    run.script[14] = [c] { c(true); };
    run.script[15] = [c] { c(false); };
    run.script[16] = [c] { c(true); };
    run.script[17] = [c] { c(false); };
    run.script[20] = [] { EXPECT_EQ(GameGetScene(), kSceneFrontEnd); };
    run.script[21] = [] {
        EXPECT_EQ(GameGetScene(), kSceneRace);
        PlatPushKey(AppGetWindow(), PLAT_VK_F2, true);
    };
    run.script[22] = [] {
        EXPECT_EQ(GameGetScene(), kSceneFrontEnd) << "F2 left the race";
        PlatPushKey(AppGetWindow(), PLAT_VK_ESCAPE, true);
    };
    run.Go();
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.frames, 22u);
}

TEST(FrameLoop, SystemSetUpBindsTheTwelveKeys) {
    // Each key held alone for one frame must light exactly its button's mask.
    struct Bound {
        int vk;
        uint32_t mask;
    };
    static constexpr Bound kKeys[] = {
        {38, 0x40000}, {40, 0x20000}, {37, 0x10000}, {39, 0x8000}, {13, 0x20}, {32, 0x10},
        {67, 0x4000},  {86, 0x2000},  {87, 0x400},   {81, 0x200},  {90, 0x80}, {88, 0x40},
    };
    constexpr int n = int(std::size(kKeys));
    LoopRun run;
    std::vector<uint32_t> held;
    run.script[1] = [] { PlatPushFocus(AppGetWindow(), true); };
    for (int i = 0; i <= n; ++i) {
        run.script[2 + i] = [&held, i] {
            PlatWindow* w = AppGetWindow();
            if (i > 0) {
                held.push_back(KeyRead()->held);
                PlatPushKey(w, kKeys[i - 1].vk, false);
            }
            if (i < n)
                PlatPushKey(w, kKeys[i].vk, true);
            else
                PlatPostQuit(0);
        };
    }
    run.Go();
    ASSERT_EQ(held.size(), size_t(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(held[i], kKeys[i].mask) << "virtual key " << kKeys[i].vk;
}

TEST(FramePacing, WaitsPastTheIntervalAcrossTheWrap) {
    struct Case {
        uint32_t start, busy, expectAfterWait;
    } cases[] = {
        {1000, 0, 1034},                // an idle frame lasts 34 ms
        {1000, 20, 1034},               // part of it spent drawing
        {1000, 50, 1050},               // a slow frame is followed at once
        {0xFFFFFFF0u, 0, 0x12u},        // across the wrap of the counter
        {0xFFFFFFF0u, 40, 0x18u},
    };
    for (const Case& c : cases) {
        PlatUseManualClock(true, c.start);
        SysSetFrameRate(30);
        PlatAdvanceClock(c.busy);
        SysWaitFrame();
        EXPECT_EQ(PlatGetTicks(), c.expectAfterWait) << c.start << "+" << c.busy;
        // The next wait measures from the end of this one.
        SysWaitFrame();
        EXPECT_EQ(PlatGetTicks(), c.expectAfterWait + 34) << c.start << "+" << c.busy;
    }
    PlatUseManualClock(false);
}
