/*
 * Checks the light slots against what OpenGL itself reports. A slot is created with a type,
 * changed through setters or a whole-record copy, and reaches GL once it is applied, so tests
 * enable and apply before they query its values. Light tracks are arrays loaded from a file:
 * applying one at a fractional time blends two neighbouring keys and sets either the global
 * ambient or the light in the slot its handle holds.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "gwlib/src/gfx.h"
#include "gwlib/src/lit.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "platform/plat.h"
#include "tools/lib/lightfile.h"

namespace {
// GL writes four floats for a colour or position but one for a scalar, so the buffer always has
// four and is then cut to n. A -99 left in the result means the query wrote nothing there.
std::vector<float> GetLight(int slot, GLenum what, int n) {
    std::vector<float> v(4, -99.0f);
    glGetLightfv(GL_LIGHT0 + slot, what, v.data());
    v.resize(n);
    return v;
}

using LitTest = GlTest;

TEST_F(LitTest, UsableSlotsFollowGlMaxLights) {
    GLint max = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &max);
    const int usable = max < kLitSlots ? max : kLitSlots;
    EXPECT_EQ(LitGetUsableCount(), usable);
    for (int i = 0; i < usable; ++i) EXPECT_EQ(LitCreate(kLitPoint), i);
    EXPECT_EQ(LitCreate(kLitPoint), -1);
    LitDestroy(3);
    // All usable slots were taken, so the freed 3 is the only one that can come back.
    EXPECT_EQ(LitCreate(kLitSpot), 3);
    EXPECT_EQ(LitGetSlot(usable), nullptr);
    EXPECT_EQ(LitGetSlotState(-1), -1);
}

TEST_F(LitTest, BadTypeAllocatesNothing) {
    EXPECT_EQ(LitCreate(3), -1);
    EXPECT_EQ(LitGetSlotState(0), int(kLitFree));
}

TEST_F(LitTest, DefaultsReachGl) {
    const int dir = LitCreate(kLitDirectional);
    const int point = LitCreate(kLitPoint);
    const int spot = LitCreate(kLitSpot);
    for (int s : {dir, point, spot}) {
        LitEnable(s);
        LitApply(s);
    }
    // w is 0 for a directional light, which GL treats as a direction, and 1 for one with a place.
    EXPECT_EQ(GetLight(dir, GL_POSITION, 4), (std::vector<float>{1, 1, 1, 0}));
    EXPECT_EQ(GetLight(point, GL_POSITION, 4), (std::vector<float>{1, 1, 1, 1}));
    // A point light made with the defaults is not divided by zero.
    EXPECT_EQ(GetLight(point, GL_CONSTANT_ATTENUATION, 1)[0], 1.0f);
    EXPECT_EQ(GetLight(point, GL_LINEAR_ATTENUATION, 1)[0], 0.0f);
    EXPECT_EQ(GetLight(spot, GL_SPOT_CUTOFF, 1)[0], 90.0f);
    EXPECT_EQ(GetLight(spot, GL_CONSTANT_ATTENUATION, 1)[0], 1.0f);
    EXPECT_EQ(GetLight(dir, GL_SPOT_CUTOFF, 1)[0], 180.0f);
}

TEST_F(LitTest, SettersKeepAlphaAndWAndPlacementMovesTheLight) {
    const int s = LitCreate(kLitPoint);
    LitSetAmbient(s, 0.1f, 0.2f, 0.3f);
    LitSetPosition(s, 0, 0, 0);
    LitSetTranslate(s, 0, 10, 0);
    LitEnable(s);
    LitApply(s);
    EXPECT_EQ(GetLight(s, GL_AMBIENT, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 1}));
    const std::vector<float> p = GetLight(s, GL_POSITION, 4);
    EXPECT_FLOAT_EQ(p[1], 10.0f);
    EXPECT_FLOAT_EQ(p[3], 1.0f);
    // Calls in the order z, x, y: the point turns about y first, to (0, 0, -1),
    // which the turn about z then leaves alone.
    LitSetTranslate(s, 0, 0, 0);
    LitSetPosition(s, 1, 0, 0);
    LitSetRotate(s, 0, 90, 90);
    LitApply(s);
    const std::vector<float> q = GetLight(s, GL_POSITION, 4);
    // The other order would turn (1, 0, 0) about z to (0, 1, 0), which the turn about y keeps, so
    // q[1] tells the two apart.
    EXPECT_NEAR(q[0], 0, 1e-5);
    EXPECT_NEAR(q[1], 0, 1e-5);
    EXPECT_NEAR(q[2], -1, 1e-5);
}

TEST_F(LitTest, LightingStaysOnWhileAnySlotIsEnabled) {
    const int a = LitCreate(kLitDirectional), b = LitCreate(kLitDirectional);
    LitEnable(a);
    LitEnable(b);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    LitDisable(a);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + a));
    LitDisable(b);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    LitEnable(a);
    LitDestroy(a);  // an enabled slot is disabled first
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + a));
    EXPECT_EQ(LitGetSlotState(a), int(kLitFree));
}

TEST_F(LitTest, WholeRecordCopiesCheckTheSlot) {
    const int s = LitCreate(kLitSpot);
    Light l = {};
    LitGetLight(s, &l);
    EXPECT_EQ(l.type, kLitSpot);
    l.diffuse[0] = 0.5f;
    LitSetLight(s, &l);
    EXPECT_EQ(LitGetSlot(s)->diffuse[0], 0.5f);
    Light untouched = {};
    // The 7 is a marker: a refused get has to leave the caller's record as it was.
    untouched.spotExponent = 7;
    for (int bad : {-1, LitGetUsableCount(), kLitSlots, 1000}) {
        LitSetLight(bad, &l);
        LitGetLight(bad, &untouched);
        EXPECT_EQ(untouched.spotExponent, 7) << bad;
    }
}

// Fields not set here stay zero; a cutoff of 180 is GL's value for a light without a cone.
LightTrackKey Key(float ambientRed, float x) {
    LightTrackKey k = {};
    k.ambient[0] = ambientRed;
    k.ambient[3] = 1;
    k.position[0] = x;
    k.spotCutoff = 180;
    return k;
}

class LightTrackTest : public GlTest {
protected:
    TempDir dir_;
};

TEST_F(LightTrackTest, FileTracksAnimateTheAmbientAndALight) {
    const std::string path = dir_ / "lights.dat";
    ASSERT_TRUE(ToolWriteLightTracks(path, {{5, kLitTrackAmbient, {Key(0, 0), Key(1, 0)}},
                                            {6, kLitPoint, {Key(0, 0), Key(0, 8), Key(0, 4)}}}));
    LightTrack* t = LitLoadTrackFile(path.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0].trackCount, 2u);
    EXPECT_EQ(t[0].slot, 5);
    EXPECT_EQ(t[1].keyCount, 3u);

    LitApplyTrack(&t[0], 0.25f);
    float ambient[4];
    GfxGetAmbient(ambient);
    EXPECT_FLOAT_EQ(ambient[0], 0.25f);
    LitApplyTrack(&t[0], 1.5f);  // from the last key back to the first
    GfxGetAmbient(ambient);
    // Halfway from key 1 (red 1) to key 0 (red 0).
    EXPECT_FLOAT_EQ(ambient[0], 0.5f);

    // The file's slot number 6 gives way to an allocated one, here 0, and destroying the handle
    // later sets it to -1.
    LitCreateHandle(&t[1]);
    ASSERT_EQ(t[1].slot, 0);
    LitEnableHandle(&t[1]);
    LitApplyTrack(&t[1], 1.25f);
    // Time 1.25 is a quarter of the way from key 1 (x 8) to key 2 (x 4): 8 - 0.25 * 4 = 7.
    EXPECT_FLOAT_EQ(GetLight(0, GL_POSITION, 1)[0], 7.0f);
    EXPECT_EQ(GetLight(0, GL_CONSTANT_ATTENUATION, 1)[0], 1.0f);
    LitDestroyHandle(&t[1]);
    EXPECT_EQ(t[1].slot, -1);
    LitFreeTracks(t);
}

TEST_F(LightTrackTest, BadFilesGiveNull) {
    const std::vector<uint8_t> good = ToolEncodeLightTracks({{1, kLitPoint, {Key(0, 0), Key(1, 1)}}});
    std::vector<uint8_t> count = good, type = good, keys = good;
    // Each copy breaks one field of a valid one-track file: 200 tracks, type 4, or, with 0x10 as
    // the high byte of a little-endian word, 268435456 keys.
    count[0] = 200;
    type[12] = 4;
    keys[8] = 0;
    keys[9] = 0;
    keys[10] = 0;
    keys[11] = 0x10;
    // An empty file, one of two bytes and one cut short by a byte come before the three edited
    // copies.
    const std::vector<std::vector<uint8_t>> cases = {
        {}, {1, 0}, std::vector<uint8_t>(good.begin(), good.end() - 1), count, type, keys};
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string path = dir_ / "bad.dat";
        ASSERT_TRUE(PlatWriteFileAtomic(path.c_str(), cases[i].data(), cases[i].size()));
        EXPECT_EQ(LitLoadTrackFile(path.c_str()), nullptr) << i;
    }
    EXPECT_EQ(LitLoadTrackFile((dir_ / "missing.dat").c_str()), nullptr);
}
}  // namespace
