// Mech models and clips: the clip state machine, loading the generated packs
// and damaged ones, and drawing on the offscreen driver.
#include "k3/race/mdl.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gwlib/src/obj.h"
#include "gwlib/src/tex.h"
#include "k3/combat/trail.h"
#include "k3/race/course.h"
#include "k3/race/ctl.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"
#include "k3/shell/sound.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/lock_fixture.h"
#include "tests/support/mech_fixture.h"
#include "tests/support/mot_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/datadir.h"
#include "tools/lib/mechgen.h"
#include "tools/lib/texfile.h"

namespace {

using Calls = std::vector<std::string>;
using Image = std::vector<uint8_t>;

// Background colour for every shot. Bounds treats a pixel of exactly this value as empty, so a
// mech surface that came out in this colour would go uncounted.
constexpr uint32_t kSky = 0x203040;

// Fixture for the model tests. Load builds a race and its models, Shot places the camera, clears,
// draws one racer and reads the frame back, and Bounds or Differing turn the pixels into numbers.
// Project answers with the camera the last View or Shot left behind, so it has to be called after
// one of them.
class MdlTest : public MechGlTest {
protected:
    void TearDown() override {
        LockTestClear();
        MechGlTest::TearDown();
    }

    // A race of one racer a mech, racer n at (200 n, 0, 0) facing +z, the
    // mechs loaded. Racers past the first are computers.
    RaceContext* Load(const std::vector<int>& mechs, int mode = 1, int courseClass = 0) {
        // Tests call Load several times, so the models of the previous race go first, while its
        // context still stands. MdlLoad comes last because it is handed the context, whose racers
        // must already have their mechs.
        MdlFree();
        MotTestContext(int(mechs.size()), 0, courseClass, 0, mode);
        RaceContext* c = RaceGetContext();
        c->controls = controls_;
        // The array outlives a single Load, so view modes set for an earlier race are wiped here.
        for (ControlRecord& r : controls_) r = ControlRecord{};
        for (size_t i = 0; i < mechs.size(); ++i) {
            MotTestRacer(int(i), mechs[i], 200.0f * float(i), 0, 0, 0, 1, i > 0);
            // In view mode 0 a viewer's own mech is not drawn; 1 keeps it visible whichever viewer
            // a shot is taken for.
            controls_[i].viewMode = 1;
        }
        MdlLoad(c);
        return c;
    }
    // Land class only, and without a null check: mech must be 0 to 11. The record itself stays
    // readable after MdlFree, which the tests use to look for cleared pointers.
    static const MdlModelRecord& Rec(int mech) { return *MdlGetRecord(0, mech); }

    // The camera at eye looking at target; cleared to the sky colour.
    void View(float ex, float ey, float ez, float tx, float ty, float tz) {
        PfResetCamera();
        PfSetPerspective(40, 2, 65535);
        PfSetCameraEye(ex, ey, ez);
        PfSetCameraTarget(tx, ty, tz);
        PfApplyCamera();
        GfxClearTo();
    }
    static void GfxClearTo() {
        // Splits the packed colour into red 0x20, green 0x30 and blue 0x40. Dividing by 255 makes
        // an 8-bit colour buffer store those same bytes, which the exact comparison in Bounds
        // needs.
        glClearColor(float(kSky >> 16) / 255, float((kSky >> 8) & 255) / 255,
                     float(kSky & 255) / 255, 1);
        // Depth is cleared too, otherwise a mech from the previous shot could hide parts of the
        // next one.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The racer drawn for the viewer from eye (x, y, z) looking at (0, ty, 0).
    Image Shot(float ex, float ey, float ez, float ty, int racer = 0, int viewer = 1) {
        // By default racer 0 is seen by viewer 1, so the rule that hides a viewer's own mech does
        // not come into play.
        View(ex, ey, ez, 0, ty, 0);
        MdlDraw(racer, viewer);
        return Grab();
    }
    // Rows come back bottom first, three bytes a pixel; Bounds does the flip.
    Image Grab() {
        Image px(size_t(width_) * size_t(height_) * 3);
        // The buffer holds tightly packed rows. With GL's default alignment of 4, a width whose
        // row is not a multiple of 4 bytes would be padded and written past the end.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // Counts pixels, not channels: one that differs in red and blue adds 1. Both images must have
    // the same size, since only the length of the first is checked.
    static int Differing(const Image& a, const Image& b) {
        int n = 0;
        for (size_t i = 0; i + 2 < a.size(); i += 3)
            n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        return n;
    }
    // Bounds of the pixels that are not sky, window coordinates (y down).
    struct Box {
        // Starts inside out, so the first pixel found sets all four edges. With count 0 the edges
        // mean nothing, so check count before relying on them.
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
        float cx() const { return (x0 + x1) * 0.5f; }
    };
    Box Bounds(const Image& px) const {
        Box b;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const uint8_t* p = &px[(size_t(y) * size_t(width_) + size_t(x)) * 3];
                if ((uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) == kSky) continue;
                // GL's row 0 is the bottom one. In a window 480 high, row 0 becomes y 479 and row
                // 479 becomes y 0, matching the coordinates Project is compared in.
                const int wy = height_ - 1 - y;
                b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, wy), b.y1 = std::max(b.y1, wy);
                ++b.count;
            }
        return b;
    }
    // Window position of a world point.
    static void Project(float x, float y, float z, float* sx, float* sy) {
        // The projection yields whole pixels, one reason the callers compare with a tolerance of a
        // few pixels.
        int16_t out[2];
        const float p[3] = {x, y, z};
        PfProjectToScreen(out, p);
        *sx = out[0], *sy = out[1];
    }

    // The race context keeps a pointer to this array rather than a copy, so a test can change a
    // view mode after Load and the next draw sees it.
    ControlRecord controls_[kRaceMaxRacers] = {};
};

// ---- the clip state machine -----------------------------------------------------------

TEST_F(MdlTest, BodyClipsRatesRequestsAndCrossFades) {
    // Each row sets a clip and frame, issues its requests in order, runs the updates and checks
    // the state. At 180 km/h on land a running frame advances 2.455, so frame 23 reaches 25.455
    // and wraps over 24 keys to 1.455. A fade adds 0.2 an update, or 0.1 going into clip 6, and
    // the update that completes it leaves the new clip at frame 0.
    Load({2});
    // The wrap row counts on exactly 24 keys.
    ASSERT_EQ(Rec(2).clip[0]->keyCount, 24u);
    struct Case {
        const char* what;
        int courseClass;
        float kmh;
        int clip;
        float frame;
        std::vector<int> requests;
        int updates;
        int wantClip, wantPending;
        float wantFrame, wantBlend;
    } cases[] = {
        {"running at 180 km/h", 0, 180, 0, 0, {}, 1, 0, -1, 2.455f, 0},
        {"running at 20 km/h: the floor", 0, 20, 0, 0, {}, 1, 0, -1, 2.0f, 0},
        {"running at 400 km/h: the ceiling", 0, 400, 0, 0, {}, 1, 0, -1, 2.7f, 0},
        {"running on sea", 1, 180, 0, 0, {}, 1, 0, -1, 1.955f, 0},
        {"running in the sky", 2, 180, 0, 0, {}, 1, 0, -1, 2.455f, 0},
        {"the last key wraps to the first", 0, 180, 0, 23, {}, 1, 0, -1, 1.455f, 0},
        {"idle after a reset", 0, 180, 1, 3, {}, 2, 1, -1, 5, 0},
        {"standing", 0, 0, 2, 0, {}, 3, 2, -1, 3, 0},
        {"braking never advances", 0, 180, 4, 0, {}, 3, 4, -1, 0, 0},
        {"a request starts a cross-fade", 0, 180, 0, 3, {2}, 0, 0, 2, 3, 0},
        {"a pending clip blocks requests", 0, 180, 0, 3, {2, 4}, 0, 0, 2, 3, 0},
        {"the current clip is not asked for again", 0, 180, 0, 3, {0}, 0, 0, -1, 3, 0},
        {"out of range clips are ignored", 0, 180, 0, 3, {7, -1}, 0, 0, -1, 3, 0},
        {"the frame stands while fading", 0, 180, 0, 3, {2}, 4, 0, 2, 3, 0.8f},
        {"five frames to fade", 0, 180, 0, 3, {2}, 5, 2, -1, 0, 1.0f},
        {"nine frames into the stun", 0, 180, 0, 3, {6}, 9, 0, 6, 3, 0.9f},
        {"ten frames into the stun", 0, 180, 0, 3, {6}, 10, 6, -1, 0, 1.0f},
        {"five frames out of the stun", 0, 180, 6, 0, {0}, 5, 0, -1, 0, 1.0f},
    };
    for (const Case& c : cases) {
        RaceGetContext()->courseClass = c.courseClass;
        // The table is in km/h and the racer's speed in metres a second: 180 becomes 50.
        RcrGetState(0)->speed = c.kmh / 3.6f;
        // Reset first, because a row that finished a fade leaves blend at 1 and one that did not
        // leaves a pending clip, which would block this row's requests.
        MdlResetRacer(0);
        MdlAnim* a = MdlGetAnim(0);
        a->clip = c.clip;
        a->frame = c.frame;
        // Requests follow the clip assignment, since asking for the clip already playing is
        // ignored and the {0} row depends on that.
        for (int r : c.requests) MdlRequestClip(0, r);
        for (int i = 0; i < c.updates; ++i) MdlUpdate(0);
        EXPECT_EQ(a->clip, c.wantClip) << c.what;
        EXPECT_EQ(a->pending, c.wantPending) << c.what;
        EXPECT_NEAR(a->frame, c.wantFrame, 1e-4f) << c.what;
        // In f32 five adds of 0.2 and ten of 0.1 reach 1.0 (ten in double do not).
        if (c.wantBlend == 1.0f) {
            EXPECT_GE(a->blend, 1.0f) << c.what;
        } else {
            EXPECT_NEAR(a->blend, c.wantBlend, 1e-6f) << c.what;
        }
    }
}

TEST_F(MdlTest, ResetAndAccessors) {
    Load({2, 5});
    MdlAnim* a = MdlGetAnim(1);
    *a = MdlAnim{7, 3, {1, 2, 3}, 4, 5, 1, 0.5f, 6};
    // None of the values written above is 0 or -1, so the zeros and the -1 checked below can only
    // come from the reset.
    MdlReset();
    EXPECT_EQ(a->frame, 0.0f);
    EXPECT_EQ(a->clip, 1);
    EXPECT_EQ(a->pending, -1);
    EXPECT_EQ(a->action, 0);
    EXPECT_EQ(a->blend, 0.0f);
    EXPECT_EQ(a->actionFrame, 0.0f);
    EXPECT_EQ(a->spare[2], 1.0f) << "the racer index";
    EXPECT_EQ(MdlGetMechId(1), 5);
    EXPECT_EQ(MdlGetClip(1), 1);
    // Racer 10 and mech 12 are the first indexes past their ranges. Lookups answer null or false
    // there, and requests and updates return without touching anything.
    EXPECT_EQ(MdlGetAnim(10), nullptr);
    EXPECT_EQ(MdlGetRecord(0, 12), nullptr);
    EXPECT_FALSE(MdlIsCrashing(-1));
    MdlRequestClip(11, 2);  // out of range: nothing
    MdlUpdate(-3);
}

// The special action: its frame per update for each kind of mech.
TEST_F(MdlTest, SpecialActionHoldDrainReverseEnd) {
    // One stretch of updates under a fixed charge ratio. The expected values are read at its end;
    // chargeUsed keeps adding up over the phases of a case.
    struct Phase {
        int updates;
        float ratio;        // lock-on charge ratio during the phase
        float actionFrame;  // after it
        bool action;
        int32_t chargeUsed;  // in total
        int32_t dash;
    };
    // For mech 0, 19 updates bring the action to its last key, 19. Each further update holds there
    // and drains 2, so 1 and then 3 of them use 2 and then 8. With the charge gone it steps back:
    // 18 updates reach frame 1, one more reaches 0, and the action and its dash end together. Mech
    // 8 holds the same way but stops at once, without running back.
    struct Case {
        const char* what;
        int mech, mode;
        bool computer, target;
        std::vector<Phase> phases;
    } cases[] = {
        {"mech 0 plays, holds draining 2, runs back, ends", 0, 1, false, true,
         {{19, 1, 19, true, 0, 1}, {1, 1, 19, true, 2, 1}, {3, 1, 19, true, 8, 1},
          {18, 0, 1, true, 8, 1}, {1, 0, 0, false, 8, 0}}},
        {"mech 0 in mode 4 drains 1", 0, 4, false, true,
         {{20, 1, 19, true, 1, 1}, {2, 1, 19, true, 3, 1}}},
        {"mech 0 without a target never dashes", 0, 1, false, false,
         {{1, 1, 1, true, 0, 0}, {1, 0, 0, false, 0, 0}}},
        {"mech 8, human: 150 a frame", 8, 1, false, true,
         {{20, 1, 19, true, 150, 1}, {1, 1, 19, true, 300, 1}, {1, 0, 0, false, 300, 0}}},
        {"mech 8, computer in mode 4: 7 a frame", 8, 4, true, true,
         {{21, 1, 19, true, 14, 1}}},
        {"mech 8, human in mode 4: 75", 8, 4, false, true, {{20, 1, 19, true, 75, 1}}},
        {"mech 8 ends at once when the charge is gone", 8, 1, false, true,
         {{5, 1, 5, true, 0, 1}, {1, 0, 0, false, 0, 0}}},
        {"mech 2 plays one pass", 2, 1, false, true,
         {{19, 0, 19, true, 0, 0}, {1, 0, 0, false, 0, 0}}},
    };
    for (const Case& c : cases) {
        Load({c.mech, 1}, c.mode);
        // Twenty keys put the hold at frame 19, the number the phases are written around.
        ASSERT_EQ(Rec(c.mech).clip[3]->keyCount, 20u);
        // Load makes racer 0 a human, so the flag is changed afterwards.
        RcrGetState(0)->computer = c.computer ? 1 : 0;
        LockTestSetTarget(0, c.target);
        SysClearSeRequestLog();
        MdlRequestClip(0, 3);
        // The second request must be swallowed by the running action; the sound and cut-in lists
        // below would otherwise hold two entries.
        MdlRequestClip(0, 3);
        EXPECT_TRUE(MdlIsCrashing(0)) << c.what;
        Calls sounds;
        for (const SeRequest& r : SysGetSeRequestLog()) sounds.push_back(std::to_string(r.id));
        EXPECT_EQ(sounds, (c.mech == 2 ? Calls{} : Calls{"0"})) << c.what << ": once, racer 0's";
        EXPECT_EQ(MotCutIns(), Calls{"0"}) << c.what;
        int step = 0;
        int32_t used = 0;
        for (const Phase& p : c.phases) {
            LockTestSetCharge(0, p.ratio);
            // Read after the refill, so that setting a phase's charge does not count as charge
            // used.
            const int32_t before = LockGetRecord(0)->charge;
            for (int i = 0; i < p.updates; ++i) MdlUpdate(0);
            used += before - LockGetRecord(0)->charge;
            const std::string what = std::string(c.what) + ", phase " + std::to_string(step++);
            // The action moves in whole frames, which floats hold exactly, so no tolerance is
            // needed.
            EXPECT_EQ(MdlGetAnim(0)->actionFrame, p.actionFrame) << what;
            EXPECT_EQ(MdlIsCrashing(0), p.action) << what;
            EXPECT_EQ(used, p.chargeUsed) << what;
            EXPECT_EQ(RcrGetDash(0), p.dash) << what;
        }
    }
    // Another racer's action plays sound 21 and asks for side 1's cut-in.
    Load({8, 8});
    SysClearSeRequestLog();
    MdlRequestClip(1, 3);
    ASSERT_EQ(SysGetSeRequestLog().size(), 1u);
    EXPECT_EQ(SysGetSeRequestLog()[0].id, 21);
    EXPECT_EQ(MotCutIns(), Calls{"1"});
}

// An action and a body fade are started together, then one update runs. If it is let through, the
// action frame becomes 1 and the blend 0.2; if it is held back, both stay 0. The side-step
// cool-down blocks only once the race timer is running.
TEST_F(MdlTest, NoUpdateWhileAirborneOrSideStepping) {
    struct Case {
        const char* what;
        int airborne, cooldown, timer;
        bool updates;
    } cases[] = {
        {"on the ground", 0, 0, 10, true},
        {"airborne", 2, 0, 10, false},
        {"side-stepping", 0, 5, 10, false},
        {"side-stepping before the start", 0, 5, 0, true},
    };
    Load({0});
    for (const Case& c : cases) {
        MdlResetRacer(0);
        RaceGetContext()->raceTimer = c.timer;
        RacerState* r = RcrGetState(0);
        r->airborne = c.airborne;
        r->sideStepCooldown = c.cooldown;
        r->speed = 20;
        // With no charge the action would run back instead of forward, and its frame could not
        // show whether the update happened.
        LockTestSetCharge(0, 1);
        MdlRequestClip(0, 3);
        // Accepted although the action has just begun: the action runs beside the body clip and
        // does not take the pending slot.
        MdlRequestClip(0, 2);
        MdlUpdate(0);
        const MdlAnim* a = MdlGetAnim(0);
        EXPECT_EQ(a->actionFrame, c.updates ? 1.0f : 0.0f) << c.what;
        EXPECT_EQ(a->blend, c.updates ? 0.2f : 0.0f) << c.what;
    }
    // Blade mechs out of their action switch both trails off every update.
    MdlResetRacer(0);
    // The cool-down of 5 from the last row is still set, but so is its timer of 0, so this update
    // goes through.
    RcrGetState(0)->airborne = 0;
    for (int slot = 0; slot < 2; ++slot) TrailEnable(0, slot);
    MdlUpdate(0);
    EXPECT_FALSE(TrailIsEnabled(0, 0));
    EXPECT_FALSE(TrailIsEnabled(0, 1));
    // Mech 2 carries no blade, so its updates leave the trail switches as they were.
    Load({2});
    for (int slot = 0; slot < 2; ++slot) TrailEnable(0, slot);
    MdlUpdate(0);
    EXPECT_TRUE(TrailIsEnabled(0, 0));
    EXPECT_TRUE(TrailIsEnabled(0, 1));
}

// ---- loading ------------------------------------------------------------------------

TEST_F(MdlTest, EveryMechLoadsFourModelsAndSevenClips) {
    const int keys[kMdlClips] = {24, 40, 30, 20, 1, 1, 1};
    // Racer indexes stop at 9, so the twelve mechs are checked in two races.
    for (const std::vector<int>& mechs :
         {std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, std::vector<int>{10, 11}}) {
        Load(mechs);
        for (int m : mechs) {
            const MdlModelRecord& r = Rec(m);
            const std::string what = MechModelTable[m][0];
            for (int l = 0; l < kMdlLevels; ++l)
                ASSERT_NE(r.model[l], nullptr) << what << " level " << l;
            // The texture hangs on the model's own surface, checked below, so these slots stay
            // empty.
            for (const TextureSet* s : r.textureSet) EXPECT_EQ(s, nullptr) << what;
            const int nodes = ToolMechNodeCount(m);
            // The channel map may be shorter than the node tree but not longer, or it would name
            // nodes the model lacks.
            EXPECT_GE(uint32_t(nodes), MdlChannelMapTable[m].length) << what;
            if (m == 8) { EXPECT_EQ(nodes, 27); }
            // Ids run without gaps from 0 to nodes - 1, and the next one is absent. Clips carry
            // one track a node, so the track count below must equal this number.
            for (int id = 0; id < nodes; ++id)
                EXPECT_NE(ObjFindNode(r.model[0], uint32_t(id)), nullptr) << what << " node " << id;
            EXPECT_EQ(ObjFindNode(r.model[0], uint32_t(nodes)), nullptr) << what;
            EXPECT_EQ(r.model[0]->root->id, 0u);
            EXPECT_NE(r.model[0]->root->pSurface->texture, nullptr) << what << ": its texture";
            const Transform& rootPose = r.model[0]->root->initialPose;
            for (int c = 0; c < kMdlClips; ++c) {
                ASSERT_NE(r.clip[c], nullptr) << what << " clip " << c;
                EXPECT_EQ(r.clip[c]->trackCount, uint32_t(nodes)) << what;
                EXPECT_EQ(r.clip[c]->keyCount, uint32_t(keys[c])) << what << " clip " << c;
                // The first keyCount keys belong to the root. Its scale must be the same in every
                // key of every clip, because the mount point is read from it and must not move
                // with the animation.
                for (uint32_t k = 0; k < r.clip[c]->keyCount; ++k)
                    for (int i = 0; i < 3; ++i)
                        ASSERT_EQ(r.clip[c]->keys[k].pose.scale[i], rootPose.scale[i])
                            << what << " clip " << c << " key " << k << ": the root's scale";
            }
            // A blade node missing from the full model would leave the mech without trail samples.
            for (const MdlBladeRow& b : MdlBladeTable)
                if (b.mech == m) { EXPECT_NE(ObjFindNode(r.model[0], b.node), nullptr) << what; }
            float scale[3];
            PfGetObjectScale(r.model[0], &scale[0], &scale[1], &scale[2]);
            EXPECT_EQ(scale[0], kMdlModelScale);
            // About 600 triangles; the lower levels ever simpler.
            int last = 1 << 30;
            // The counts come from the generator's models. The huge start value lets level 0 pass
            // the comparison, and each later level must have strictly fewer triangles than the one
            // before.
            for (int l = 0; l < kMdlLevels; ++l) {
                const int t = ToolMechTriangles(ToolMechModel(m, l));
                if (l == 0) {
                    EXPECT_GE(t, 300) << what;
                    EXPECT_LE(t, 800) << what;
                }
                EXPECT_LT(t, last) << what << " level " << l;
                last = t;
            }
        }
    }
}

TEST_F(MdlTest, MechsAreSizedFromTheirCapsules) {
    // Drawn from the side at a known distance: the feet on the ground line,
    // the top within the capsule's reach.
    for (int m = 0; m < kToolMechs; ++m) {
        Load({m});
        const RacerState* r = RcrGetState(0);
        // The body radius adds at most 25 to the expected top, so a very wide capsule does not ask
        // for a taller mech.
        const float top = r->capHeight + std::min(r->body[0].radius, 25.0f);
        // The racer faces +z and the eye stands on the x axis, which gives the side view. This
        // shot also sets the camera that the two Project calls below use.
        const Box b = Bounds(Shot(400, 40, 0, 40));
        float gx, gy, tx, ty;
        Project(0, 0, 0, &gx, &gy);
        Project(0, top, 0, &tx, &ty);
        EXPECT_NEAR(b.y1, gy, 4) << MechModelTable[m][0] << ": feet on the ground";
        // Window y grows downward, so gy - ty is the expected height in pixels; the drawn top may
        // miss it by up to 30 percent of that.
        EXPECT_LT(std::fabs(float(b.y0) - ty), (gy - ty) * 0.3f) << MechModelTable[m][0];
    }
}

TEST_F(MdlTest, FreeClearsAndAMissingPackLeavesNothing) {
    Load({3, 4});
    ASSERT_NE(Rec(3).model[0], nullptr);
    MdlFree();
    for (int m : {3, 4}) {
        const MdlModelRecord& r = Rec(m);
        for (const ModelObject* o : r.model) EXPECT_EQ(o, nullptr);
        for (const TrackTable* t : r.clip) EXPECT_EQ(t, nullptr);
    }
    MdlFree();  // twice: nothing left to free
    // Only the loaded pointers are cleared; the mech's fixed measurements in the same record
    // survive.
    EXPECT_FLOAT_EQ(Rec(3).sideHalfWidth, 9);
    // The result is asserted so that a wrong file name fails here, rather than letting the pack
    // load and confusing the checks below.
    ASSERT_EQ(std::remove((dir_ / "Data/MOD/orobull.mod").c_str()), 0);
    Load({2});
    EXPECT_EQ(Rec(2).model[0], nullptr);
    // Updating and drawing must both cope with a record whose model and clip pointers are null.
    MdlUpdate(0);
    EXPECT_EQ(Bounds(Shot(0, 50, 300, 30)).count, 0) << "no model, nothing drawn";
    // Sea and sky classes have no packs here.
    Load({0}, 1, 1);
    EXPECT_EQ(MdlGetRecord(1, 0)->model[0], nullptr);
}

// Damaged packs load what they can and never read past what they hold.
TEST_F(MdlTest, BadPacksNeverCrash) {
    // Real tracks cut or padded to the given number of keys; padding uses the identity pose, and 0
    // leaves every track empty.
    auto tracks = [](int mech, int clip, int keys) {
        std::vector<ToolTrack> t = ToolMechClip(mech, clip);
        for (ToolTrack& k : t) k.keys.resize(size_t(keys), kIdentityTransform);
        return t;
    };
    // Builds a pack in the order of a complete one: the full model, the three lower levels, seven
    // clips and the end mark, with skips before the first three models. Only the full model and
    // the clips are the caller's, so a case damages one thing and keeps the rest valid.
    auto pack = [&](int mech, const ToolModel& model,
                    const std::function<std::vector<ToolTrack>(int)>& clip) {
        ToolPack p;
        ToolPackAddSkip(&p, 0, 4);
        ToolPackAddModel(&p, model);
        for (int i = 0; i < 2; ++i)
            ToolPackAddSkip(&p, 0, 4), ToolPackAddModel(&p, ToolMechModel(mech, i + 1));
        ToolPackAddModel(&p, ToolMechModel(mech, 3));
        for (int c = 0; c < kMdlClips; ++c) ToolPackAddTracks(&p, clip(c));
        ToolPackAddEnd(&p);
        return p;
    };
    const std::string mod = dir_ / "Data/MOD/";
    struct Case {
        const char* what;
        int mech;
        ToolPack pack;
        bool noBlade = false;
    };
    std::vector<Case> cases;
    {
        ToolPack whole = ToolMechPack(0);
        // Half the bytes end the pack somewhere in the middle, so later chunks are cut or absent.
        whole.bytes.resize(whole.bytes.size() / 2);
        cases.push_back({"truncated", 0, whole});
    }
    cases.push_back({"zero-key tracks", 8,
                     pack(8, ToolMechModel(8, 0), [&](int c) { return tracks(8, c, 0); })});
    cases.push_back({"one key, a faster rate", 1,
                     pack(1, ToolMechModel(1, 0), [&](int c) { return tracks(1, c, 1); })});
    {
        // Node ids far past the channel map, and a track table shorter than the tree.
        ToolModel m = ToolMechModel(6, 0);
        // A copy of an existing child, so it has real geometry. Its children are dropped to avoid
        // repeating their ids, and the tree ends up one node larger than the track table.
        ToolModelNode far = m.nodes[0].children[0];
        far.id = 100000;
        far.children.clear();
        m.nodes[0].children.push_back(far);
        cases.push_back(
            {"node ids beyond the map", 6, pack(6, m, [&](int c) { return ToolMechClip(6, c); })});
    }
    {
        // Mech 0 without its left blade node.
        ToolModel m = ToolMechModel(0, 0);
        // A std::function because the lambda calls itself. Matching children are erased before the
        // walk goes down, so the whole subtree under node 9 disappears.
        std::function<void(ToolModelNode*)> drop = [&](ToolModelNode* n) {
            std::erase_if(n->children, [](const ToolModelNode& c) { return c.id == 9; });
            for (ToolModelNode& c : n->children) drop(&c);
        };
        drop(&m.nodes[0]);
        cases.push_back(
            {"no blade node", 0, pack(0, m, [&](int c) { return ToolMechClip(0, c); }), true});
    }
    {
        // Tracks where the full model belongs, a model where a clip belongs.
        ToolPack p;
        ToolPackAddSkip(&p, 0, 4);
        ToolPackAddTracks(&p, ToolMechClip(2, 0));
        ToolPackAddModel(&p, ToolMechModel(2, 1));
        ToolPackAddModel(&p, ToolMechModel(2, 2));
        // This pack also stops without an end mark and without any clips.
        cases.push_back({"wrong chunk types", 2, p});
    }
    for (const Case& c : cases) {
        ASSERT_TRUE(ToolWritePack(mod + MechModelTable[c.mech][0] + ".mod", c.pack));
        Load({c.mech});
        LockTestSetCharge(0, 1);
        RcrGetState(0)->speed = 50;
        // The order mixes body fades with the action, and each update is followed by a draw, so
        // posing, blending and trail sampling all meet the damaged data.
        for (int clip : {0, 6, 3, 2}) {
            MdlRequestClip(0, clip);
            for (int i = 0; i < 3; ++i) {
                MdlUpdate(0);
                Shot(0, 50, 300, 30);
            }
        }
        const MdlAnim* a = MdlGetAnim(0);
        // Wrapping a frame over zero keys could turn it into a NaN or infinity, which would then
        // spread into every later pose.
        EXPECT_TRUE(std::isfinite(a->frame)) << c.what;
        TrailSample s;
        if (c.noBlade) { EXPECT_FALSE(MdlBuildTrailSample(0, 1, &s)) << c.what << ": no sample"; }
    }
    // Zero keys: the frame stays at the loaded pose and an action ends at once.
    ASSERT_TRUE(ToolWritePack(mod + "halcat_zero.mod", pack(8, ToolMechModel(8, 0), [&](int c) {
                                  return tracks(8, c, 0);
                              })));
    Load({8});
    LockTestSetTarget(0, true);
    LockTestSetCharge(0, 1);
    MdlGetAnim(0)->clip = 0;
    RcrGetState(0)->speed = 50;
    MdlRequestClip(0, 3);
    // The dash starts with the request, before any update has run.
    EXPECT_EQ(RcrGetDash(0), 1);
    // With no keys there is nothing to hold on, so even a full charge does not keep the action
    // alive.
    MdlUpdate(0);
    EXPECT_EQ(MdlGetAnim(0)->frame, 0.0f);
    EXPECT_FALSE(MdlIsCrashing(0));
    EXPECT_EQ(RcrGetDash(0), 0) << "the dash ends with the action";
    // One key and a rate above it: the frame wraps until it is below the key count.
    ASSERT_TRUE(ToolWritePack(mod + "thunder_vell.mod", pack(1, ToolMechModel(1, 0), [&](int c) {
                                  return tracks(1, c, 1);
                              })));
    Load({1});
    MdlGetAnim(0)->clip = 0;
    RcrGetState(0)->speed = 50;
    for (int i = 0; i < 4; ++i) {
        // At 50 m/s each step is 2.455 against a single key. The first update must take off 1
        // twice to get 0.455; one subtraction would leave 1.455, past the end of the clip. After
        // four updates 9.82 has wrapped to 0.82.
        MdlUpdate(0);
        EXPECT_LT(MdlGetAnim(0)->frame, 1.0f);
    }
    EXPECT_NEAR(MdlGetAnim(0)->frame, std::fmod(4 * 2.455f, 1.0f), 1e-4f);
}

// ---- drawing ------------------------------------------------------------------------

TEST_F(MdlTest, DrawnAtTheRacerFollowingMoveTurnAndHop) {
    Load({7});
    RacerState* r = RcrGetState(0);
    auto draw = [&] { return Bounds(Shot(0, 60, 400, 40)); };
    const Box home = draw();
    // An empty box has meaningless edges, so there must be a mech in the picture before its
    // position is compared.
    ASSERT_GT(home.count, 200);
    float sx, sy;
    // Every draw here uses the same camera, so points projected after any of them can be compared
    // with one another.
    Project(0, 0, 0, &sx, &sy);
    EXPECT_NEAR(home.cx(), sx, 6) << "centred on the racer";
    EXPECT_NEAR(home.y1, sy, 6) << "standing on its position";

    r->pos[0] = 60;
    r->pos[2] = -50;
    const Box moved = draw();
    Project(60, 0, -50, &sx, &sy);
    EXPECT_NEAR(moved.cx(), sx, 6) << "followed the move";
    EXPECT_NEAR(moved.y1, sy, 6);

    // Facing the camera it shows its front, side on its flank.
    r->pos[0] = r->pos[2] = 0;
    const int front = home.x1 - home.x0;
    r->heading[0] = 1, r->heading[2] = 0;
    const Box turned = draw();
    float rx, yaw, rz;
    PfGetObjectRot(Rec(7).model[0], &rx, &yaw, &rz);
    // Yaw is measured from +z toward +x: heading (1, 0) gives 90 and (-1, 0) gives -90.
    EXPECT_FLOAT_EQ(yaw, 90.0f);
    EXPECT_LT(turned.x1 - turned.x0, front * 0.8f) << "side on after the turn";
    r->heading[0] = -1;
    draw();
    PfGetObjectRot(Rec(7).model[0], &rx, &yaw, &rz);
    EXPECT_FLOAT_EQ(yaw, -90.0f);
    r->heading[0] = 0, r->heading[2] = 1;

    // The side-step hop: 4 units a cool-down step, 40 at the middle.
    for (int cool : {20, 15, 10, 5, 1}) {
        r->sideStepCooldown = cool;
        const Box hop = draw();
        // The height rises as the cool-down falls from 20 to 10, then drops again: 15 gives 5
        // steps or 20 units, 10 gives 40, 5 gives 20 and 1 gives 4. It depends on the cool-down
        // alone, so no update is needed between draws.
        const int h = cool >= 10 ? 20 - cool : cool;
        Project(0, 4.0f * float(h), 0, &sx, &sy);
        EXPECT_NEAR(hop.y1, sy, 6) << "cool-down " << cool;
    }
    r->sideStepCooldown = 0;
}

// Checks the object's rotation directly, with nothing drawn. A normal leaning 0.2 along x is a
// slope of asin(0.2), about 11.537 degrees: it becomes roll for a mech facing +z and pitch for one
// facing +x. The eased angle adds to the yaw, and for mech 9 moving in a recorded run 20 degrees
// of it also give a roll of -10.
TEST_F(MdlTest, PoseTiltsWithTheGroundAndTwists) {
    Load({9});
    RacerState* r = RcrGetState(0);
    ModelObject* model = Rec(9).model[0];
    struct Case {
        const char* what;
        float heading[3], normal[3];
        bool jump, recorded;
        float eased, speed;
        float rx, yaw, rz;
    } cases[] = {
        {"flat ground", {0, 0, 1}, {0, 1, 0}, false, false, 0, 0, 0, 0, 0},
        {"slope across", {0, 0, 1}, {0.2f, 0.9797959f, 0}, false, false, 0, 0, 0, 0, -11.536959f},
        {"slope ahead, turned",
         {1, 0, 0},
         {0.2f, 0.9797959f, 0},
         false,
         false,
         0,
         0,
         11.536959f,
         90,
         0},
        {"jumping: level", {0, 0, 1}, {0.2f, 0.9797959f, 0}, true, false, 0, 0, 0, 0, 0},
        {"body twist", {0, 0, 1}, {0, 1, 0}, false, false, 20, 0, 0, 20, 0},
        {"mech 9 leans in a recorded run", {0, 0, 1}, {0, 1, 0}, false, true, 20, 5, 0, 20, -10},
        {"... not standing still", {0, 0, 1}, {0, 1, 0}, false, true, 20, 0, 0, 20, 0},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) r->heading[i] = c.heading[i], r->normal[i] = c.normal[i];
        r->jump = c.jump ? 1 : 0;
        r->easedAngle = c.eased;
        r->speed = c.speed;
        RaceGetContext()->kind = c.recorded ? 1 : 0;
        MdlSetPose(0, 0);
        float rx, yaw, rz;
        PfGetObjectRot(model, &rx, &yaw, &rz);
        EXPECT_NEAR(rx, c.rx, 1e-3f) << c.what;
        EXPECT_NEAR(yaw, c.yaw, 1e-3f) << c.what;
        EXPECT_NEAR(rz, c.rz, 1e-3f) << c.what;
    }
    // Other kinds of race follow different rules for the lean, so the context goes back to a live
    // race.
    RaceGetContext()->kind = 0;
}

TEST_F(MdlTest, CrossFadeFromBlendZeroToThePendingKey) {
    Load({7});
    MdlAnim* a = MdlGetAnim(0);
    auto draw = [&] { return Shot(160, 60, 240, 35); };
    a->clip = 0;
    a->frame = 6;
    const Image running = draw();
    // Clip 6 fades at 0.1 an update, so five updates land on the halfway pose and five more finish
    // it.
    MdlRequestClip(0, 6);
    const Image start = draw();
    // Zero differing pixels: the request alone must not make the mech jump, since the old frame
    // stands still and the new clip has no weight yet.
    EXPECT_EQ(Differing(start, running), 0) << "blend 0 is the current clip's key";
    for (int i = 0; i < 5; ++i) MdlUpdate(0);
    ASSERT_FLOAT_EQ(a->blend, 0.5f);
    const Image mid = draw();
    for (int i = 0; i < 5; ++i) MdlUpdate(0);
    ASSERT_EQ(a->pending, -1);
    const Image done = draw();
    EXPECT_GT(Differing(start, mid), 100);
    EXPECT_GT(Differing(mid, done), 100);
    EXPECT_GT(Differing(start, done), 100);
    // The fade ends where the pending clip's key 0 stands.
    View(160, 60, 240, 0, 35, 0);
    ModelObject* model = Rec(7).model[0];
    // MdlDraw is bypassed here, so pose and light have to be set by hand before the blended draw.
    MdlSetPose(0, 0);
    MdlSetLight(0);
    // From key 6 of the running clip to key 0 of clip 6. Drawn at weight 1, only the second should
    // show, and it must match the finished fade to within a few pixels.
    const BlendPose end{Rec(7).clip[0], Rec(7).clip[6], 6, 0};
    PfDrawModelBlended(5, model, &end, 1.0f);
    EXPECT_LT(Differing(Grab(), done), 20);
}

TEST_F(MdlTest, ActionLayersTheLimbsAndFeedsTheBladeTrail) {
    Load({0});
    RaceGetContext()->kind = 1;  // a recorded run: samples in window coordinates
    MdlAnim* a = MdlGetAnim(0);
    auto draw = [&] { return Shot(0, 60, 220, 40); };
    // Both trails start off, so one found on later was switched on by the draw.
    for (int slot = 0; slot < 2; ++slot) TrailDisable(0, slot);
    const Image body = draw();
    EXPECT_FALSE(TrailIsEnabled(0, 1));
    MdlRequestClip(0, 3);
    // Set by hand instead of through updates, which leaves the body clip untouched; the change in
    // the picture is then the action's alone.
    a->actionFrame = 6;
    const Image action = draw();
    EXPECT_GT(Differing(body, action), 100) << "the arms take the action's pose";
    EXPECT_TRUE(TrailIsEnabled(0, 1)) << "the viewer's trail";
    EXPECT_FALSE(TrailIsEnabled(0, 0));
    // The trail slot follows the viewer, here 1, and a single draw adds a single sample.
    EXPECT_EQ(TrailGetRecord(0, 1)->count, 1u) << "one sample pushed";
    TrailSample s{};
    // Built again from the pose and camera of that draw, so it must equal the stored sample
    // exactly.
    ASSERT_TRUE(MdlBuildTrailSample(0, 1, &s));
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(TrailGetRecord(0, 1)->sample[0].point[p][k], s.point[p][k]);
    for (const auto& p : s.point) {
        // Each point lies on the drawn blade.
        bool onMech = false;
        // Projected points can fall just off the blade's edge, so any mech pixel in the
        // surrounding 5 x 5 square counts. The frame buffer still holds the action shot.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                onMech = onMech || PixelTop(int(p[0]) + dx, int(p[1]) + dy) != kSky;
        EXPECT_TRUE(onMech) << p[0] << ", " << p[1];
        EXPECT_GT(p[2], -250.0f);
        // Eye space looks down -z, and the eye is about 220 from the mech, so blade points should
        // lie around -220.
        EXPECT_LT(p[2], -150.0f) << "eye depth";
    }
    // Live viewports: y doubled for viewer 0, from the half height for viewer 1.
    RaceGetContext()->kind = 0;
    TrailSample live0{}, live1{};
    ASSERT_TRUE(MdlBuildTrailSample(0, 0, &live0));
    ASSERT_TRUE(MdlBuildTrailSample(0, 1, &live1));
    // For a point at window y 300, viewer 0 gets 600 and viewer 1 gets (300 - 240) * 2 = 120.
    EXPECT_EQ(live0.point[0][1], s.point[0][1] * 2);
    EXPECT_EQ(live1.point[0][1], (s.point[0][1] - 240) * 2);
    // Mech 8 edges both ribbons with its one blade.
    Load({8});
    MdlRequestClip(0, 3);
    MdlGetAnim(0)->actionFrame = 10;
    draw();
    TrailSample g{};
    ASSERT_TRUE(MdlBuildTrailSample(0, 1, &g));
    for (int k = 0; k < 3; ++k) {
        // Points 0 and 1 are one blade edge and 2 and 3 the other; with one blade the second pair
        // repeats the first.
        EXPECT_EQ(g.point[2][k], g.point[0][k]);
        EXPECT_EQ(g.point[3][k], g.point[1][k]);
    }
    Load({2});
    EXPECT_FALSE(MdlBuildTrailSample(0, 1, &g)) << "not a blade mech";
}

TEST_F(MdlTest, MountPointIsTheRootScaleWhateverIsDrawn) {
    Load({0});
    float before[3] = {};
    MdlGetMountPoint(0, before);
    // The root's scale is the inverse of the object scale, so the two cancel out when the model is
    // drawn.
    EXPECT_FLOAT_EQ(before[0], 1.0f / kMdlModelScale);
    MdlAnim* a = MdlGetAnim(0);
    for (int clip = 0; clip < kMdlClips; ++clip) {
        MdlResetRacer(0);
        a->clip = clip;
        // The half frame falls between two running keys, so an interpolated pose is covered as
        // well.
        a->frame = clip == 0 ? 5.5f : 0.0f;
        if (clip == 3) MdlRequestClip(0, 3), a->actionFrame = 8;
        // Stops a fade partway, which mixes the roots of two clips while the mount point is read.
        if (clip == 4) MdlRequestClip(0, 6), a->blend = 0.4f;
        Shot(0, 60, 220, 40);
        float out[3] = {};
        MdlGetMountPoint(0, out);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], before[i]) << "clip " << clip;
    }
}

// The points lie 15 to either side and 2 ahead of the racer. For heading (0.6, 0.8) at (100, 200)
// that puts the left one at (89.2, 210.6) and the right one at (113.2, 192.6). The height is the
// racer's own, and the call returns its last argument.
TEST_F(MdlTest, SidePoints) {
    Load({0, 8});
    RacerState* r = RcrGetState(1);
    r->pos[0] = 100, r->pos[1] = 5, r->pos[2] = 200;
    r->heading[0] = 0.6f, r->heading[2] = 0.8f;
    float left[3], right[3];
    EXPECT_EQ(MdlGetSidePoints(1, left, right), right);
    // W 15, F 2.
    EXPECT_FLOAT_EQ(left[0], 100 + (-0.8f * 15 + 0.6f * 2));
    EXPECT_FLOAT_EQ(left[2], 200 + (0.6f * 15 + 0.8f * 2));
    EXPECT_FLOAT_EQ(right[0], 100 + (0.8f * 15 + 0.6f * 2));
    EXPECT_FLOAT_EQ(right[2], 200 + (-0.6f * 15 + 0.8f * 2));
    EXPECT_EQ(left[1], 5.0f);
}

TEST_F(MdlTest, HiddenOwnViewGhostAndItsBlendFunction) {
    Load({4, 6}, 8);
    RaceContext* c = RaceGetContext();
    c->raceTimer = 10;
    // Load sets racer 1 200 units to the side; both are moved in front of the camera.
    for (int n = 0; n < 2; ++n) RcrGetState(n)->pos[0] = 0;
    auto count = [&](int racer, int viewer) {
        return Bounds(Shot(0, 80, 500, 40, racer, viewer)).count;
    };
    controls_[0].viewMode = 0;
    EXPECT_EQ(count(0, 0), 0) << "the viewer's own mech in the nearest settled view";
    EXPECT_GT(count(0, 1), 0) << "seen by the other viewer";
    controls_[0].viewMode = 1;
    EXPECT_GT(count(0, 0), 0);
    c->demoNumber = 4;
    RcrGetState(0)->lap = 1;
    // The view mode is still 1 here, so only the demo number and the lap can be hiding the mech.
    EXPECT_EQ(count(0, 0), 0) << "demo 4's first lap";
    c->demoNumber = -1;

    // The ghost: drawn with its own blend function, which is put back.
    glEnable(GL_BLEND);
    // A function that differs from the one expected after the ghost's draw, so leaving it
    // untouched would fail the checks below.
    glBlendFunc(GL_ONE, GL_ZERO);
    c->ghostViewMode = 1;
    EXPECT_EQ(count(1, 0), 0) << "hidden while the ghost view mode is set";
    c->ghostViewMode = 0;
    // Set again right before the shot, so that the state read afterwards is the work of this one
    // draw.
    glBlendFunc(GL_ONE, GL_ZERO);
    const Image ghost = Shot(0, 80, 500, 40, 1, 0);
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    // Same racer, camera and pose in mode 1, where it is no longer drawn as a ghost; the pixels
    // that change are those the sky had blended into.
    GameInfoSet(0, 0, 0, 1);
    EXPECT_GT(Differing(Shot(0, 80, 500, 40, 1, 0), ghost), 100)
        << "the ghost shows the sky through it";
    glDisable(GL_BLEND);
}

}  // namespace
