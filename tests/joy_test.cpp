/*
 * Tests the pad input path in layers, from raw device values up to a racer's steering and
 * throttle. The first tests call the decoder and the axis mapping directly with literal values.
 * JoyTest then drives virtual devices through opening, reading, focus loss and unplugging, and
 * JoyRaceTest runs race frames with virtual pads attached. Each read compares the new buttons with
 * those kept from the previous read, so the number and order of reads in a test decide what it
 * sees as pressed or released.
 */
#include "gwlib/src/joy.h"

#include <cstring>
#include <vector>

#include "k3/race/ctl.h"
#include "k3/race/race.h"
#include "k3/shell/pf_pad.h"
#include "platform/plat.h"
#include "tests/support/input_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/harness/harness.h"

namespace {

// Direction bits as they appear in JoyState::held, where they share one mask with the buttons.
constexpr uint32_t kUp = 0x40000, kDown = 0x20000, kLeft = 0x10000, kRight = 0x8000;
// The hat value for "not pushed". Zero can't serve, because 0 is a real direction and decodes to
// POV 1.
constexpr uint32_t kCentred = 0xFFFFFFFFu;

// Builds a raw reading with axes in the order x, y, z, rz. The hat defaults to centred so that a
// case about axes or buttons doesn't also report a direction. Listed button indexes get 0x80, the
// rest stay 0.
PlatJoyRaw Raw(int x, int y, int z = 0, int rz = 0, uint32_t pov = kCentred,
               std::vector<int> buttons = {}) {
    PlatJoyRaw r{};
    r.axis[0] = x;
    r.axis[1] = y;
    r.axis[2] = z;
    r.axis[3] = rz;
    r.pov = pov;
    for (int b : buttons) r.buttons[b] = 0x80;
    return r;
}

// The pad type is set before the clear, which keeps it. With held at 0 after the clear, the next
// decode reports every held bit as newly pressed.
JoyState Cleared(uint16_t padType) {
    JoyState s{};
    s.padType = padType;
    JoyClearState(&s);
    return s;
}

// ---- decode: every pad type's read path -------------------------------------

struct DecodeCase {
    const char* what;
    uint16_t padType;
    PlatJoyRaw raw;
    // Expected axis bytes in two's complement: -64 is 0xC0, -128 is 0x80 and 255 is 0xFF.
    uint8_t x, y, z, rz;
    uint16_t pov;
    // The one expected mask; the test derives notHeld as its complement and expects pressed to
    // equal it.
    uint32_t held;
};

// Type 1 turns the axes into direction bits from 64 either way and leaves the bytes at 0. Type 8
// gives both bits and bytes, type 2 bytes without direction bits. Types 4 and 0x104 give x and a
// negated y: 50 becomes -50, stored as 0xCE. There y 1 gives 0 instead of -1, which suits an axis
// of range -127..128 whose centre maps to 1. The hat counts from 1 in steps of 4500, so 9000 gives
// 9000 / 4500 + 1 = 3, and centred gives 0.
const DecodeCase kDecodeCases[] = {
    {"1 left at -64", 0x1, Raw(-64, 0), 0, 0, 0, 0, 0, kLeft},
    {"1 nothing at -63", 0x1, Raw(-63, 0), 0, 0, 0, 0, 0, 0},
    {"1 right up", 0x1, Raw(64, -64), 0, 0, 0, 0, 0, kRight | kUp},
    {"1 down at 64, no bytes", 0x1, Raw(0, 64, 200, 5), 0, 0, 0, 0, 0, kDown},
    {"1 has no POV", 0x1, Raw(0, 0, 0, 0, 9000), 0, 0, 0, 0, 0, 0},
    {"1 buttons 0, 8, 9", 0x1, Raw(0, 0, 0, 0, kCentred, {0, 8, 9}), 0, 0, 0, 0, 0,
     0x4000 | 0x10 | 0x20},
    {"1 buttons 3..7", 0x1, Raw(0, 0, 0, 0, kCentred, {3, 4, 5, 6, 7}), 0, 0, 0, 0, 0,
     0x400 | 0x200 | 0x100 | 0x80 | 0x40},
    {"1 button 10 unread", 0x1, Raw(0, 0, 0, 0, kCentred, {10, 31}), 0, 0, 0, 0, 0, 0},
    {"8 left and bytes", 0x8, Raw(-64, 127, 255, -128), 0xC0, 0x7F, 0xFF, 0x80, 0, kLeft | kDown},
    {"8 POV 9000", 0x8, Raw(0, 0, 0, 0, 9000), 0, 0, 0, 0, 3, 0},
    {"8 POV 0", 0x8, Raw(0, 0, 0, 0, 0), 0, 0, 0, 0, 1, 0},
    {"8 POV 31500", 0x8, Raw(0, 0, 0, 0, 31500), 0, 0, 0, 0, 8, 0},
    {"8 buttons 1, 2", 0x8, Raw(0, 0, 0, 0, kCentred, {1, 2}), 0, 0, 0, 0, 0, 0x2000 | 0x1000},
    {"2 full left: byte, no direction", 0x2, Raw(-128, 0), 0x80, 0, 0, 0, 0, 0},
    {"2 bytes and POV", 0x2, Raw(127, -1, 128, 10, 18000), 0x7F, 0xFF, 0x80, 0x0A, 5, 0},
    {"2 buttons", 0x2, Raw(0, 0, 0, 0, kCentred, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 0, 0, 0, 0, 0,
     0x1 | 0x2 | 0x4 | 0x8 | 0x4000 | 0x2000 | 0x1000 | 0x800 | 0x20},
    {"102 as 2", 0x102, Raw(-128, 64, 0, 0, 9000, {0, 9}), 0x80, 0x40, 0, 0, 3, 0x1 | 0x20},
    {"104 y 1 gives 0", 0x104, Raw(0, 1), 0, 0, 0, 0, 0, 0},
    {"104 y 0 gives 0", 0x104, Raw(0, 0), 0, 0, 0, 0, 0, 0},
    {"104 y 50 gives -50", 0x104, Raw(0, 50), 0, 0xCE, 0, 0, 0, 0},
    {"104 y 128 gives -128", 0x104, Raw(0, 128), 0, 0x80, 0, 0, 0, 0},
    {"104 y -127 gives 127", 0x104, Raw(-128, -127, 9, 9, 9000), 0x80, 0x7F, 0, 0, 0, 0},
    {"104 buttons", 0x104, Raw(0, 0, 0, 0, kCentred, {0, 7, 8, 9}), 0, 0, 0, 0, 0, 0x4000 | 0x40},
    {"101 reads as 1", 0x101, Raw(-64, 0, 0, 0, 9000, {0}), 0, 0, 0, 0, 0, kLeft | 0x4000},
    {"108 reads as 8", 0x108, Raw(-64, 5, 6, 7, 9000, {8}), 0xC0, 5, 6, 7, 3, kLeft | 0x10},
    {"4 reads as 104", 0x4, Raw(3, 50, 0, 0, 9000, {0}), 3, 0xCE, 0, 0, 0, 0x4000},
    {"unknown type reads nothing", 0x10, Raw(-128, -128, 0, 0, 9000, {0}), 0, 0, 0, 0, 0, 0},
};

// Each case starts from a fresh cleared state, since decoding into a used one would mix the
// previous case's buttons into pressed and released.
TEST(JoyDecode, EveryPadTypeReadsItsPath) {
    for (const DecodeCase& c : kDecodeCases) {
        JoyState s = Cleared(c.padType);
        JoyDecode(c.padType, &c.raw, false, &s);
        EXPECT_EQ(s.padType, c.padType) << c.what;
        EXPECT_EQ(s.x, c.x) << c.what;
        EXPECT_EQ(s.y, c.y) << c.what;
        EXPECT_EQ(s.z, c.z) << c.what;
        EXPECT_EQ(s.rz, c.rz) << c.what;
        EXPECT_EQ(s.pov, c.pov) << c.what;
        EXPECT_EQ(s.held, c.held) << c.what;
        EXPECT_EQ(s.notHeld, ~c.held) << c.what;
        EXPECT_EQ(s.pressed, c.held) << c.what << ": all new after a cleared state";
        EXPECT_EQ(s.released, 0u) << c.what;
    }
}

// The raw reading is idle, so bit 0x10 can come only from the force flag. Type 0x108 has the 0x8
// bit set too and must behave like 0x8.
TEST(JoyDecode, ForceButtonHoldsFiveOnTypeEightOnly) {
    const PlatJoyRaw idle = Raw(0, 0);
    for (uint16_t type : {uint16_t(0x8), uint16_t(0x108), uint16_t(0x1), uint16_t(0x2)}) {
        JoyState s = Cleared(type);
        JoyDecode(type, &idle, true, &s);
        EXPECT_EQ(s.held, (type & 0x8) ? 0x10u : 0u) << type;
    }
}

// The three decodes share one state, which carries the previous held mask. Down, down, up must
// give a press, then no edge, then a release; a fresh state for each call would report the second
// read as another press.
TEST(JoyDecode, EdgesOverThreeReads) {
    JoyState s = Cleared(0x1);
    const PlatJoyRaw down = Raw(0, 0, 0, 0, kCentred, {0});
    const PlatJoyRaw up = Raw(0, 0);
    JoyDecode(0x1, &down, false, &s);
    EXPECT_EQ(s.pressed, 0x4000u);
    JoyDecode(0x1, &down, false, &s);
    EXPECT_EQ(s.held, 0x4000u);
    EXPECT_EQ(s.pressed, 0u);
    EXPECT_EQ(s.released, 0u);
    JoyDecode(0x1, &up, false, &s);
    EXPECT_EQ(s.held, 0u);
    EXPECT_EQ(s.pressed, 0u);
    EXPECT_EQ(s.released, 0x4000u);
}

TEST(JoyDecode, ClearKeepsThePadType) {
    // Every field starts non-zero, so a field the clear skips shows up below.
    JoyState s{0x102, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    JoyClearState(&s);
    EXPECT_EQ(s.padType, 0x102);
    // The OR is 0 only when all four bytes are 0.
    EXPECT_EQ(s.x | s.y | s.z | s.rz, 0);
    EXPECT_EQ(s.pov, 0);
    EXPECT_EQ(s.held, 0u);
    EXPECT_EQ(s.notHeld, 0xFFFFFFFFu);
    EXPECT_EQ(s.pressed | s.released, 0u);
}

TEST(JoyDecode, PadTypeFromTheDeviceType) {
    struct Row {
        uint32_t deviceType;
        bool hat, ff;
        uint16_t type;
    };
    // Force feedback adds 0x100 for 0x404, 0x504 and 0x999, but 0x104 with it becomes 0x102, not
    // 0x108. The hat decides between types 2 and 4 for 0x504, and an unlisted device type such as
    // 0x999 falls back to type 1 even with a hat.
    const Row rows[] = {
        {0x404, false, false, 0x1},   {0x404, false, true, 0x101},
        {0x10204, true, false, 0x1},  {0x504, true, false, 0x2},
        {0x504, false, false, 0x4},   {0x504, true, true, 0x102},
        {0x104, true, false, 0x8},    {0x104, false, true, 0x102},
        {0x999, true, false, 0x1},    {0x999, false, true, 0x101},
    };
    for (const Row& r : rows)
        EXPECT_EQ(JoyDerivePadType(r.deviceType, r.hat, r.ff), r.type) << std::hex << r.deviceType;
}

// ---- the platform's axis mapping: ranges, dead zone, saturation --------------

TEST(JoyAxis, RangesDeadZoneAndSaturation) {
    struct Row {
        const char* what;
        int raw, lo, hi, deadZone, saturation, out;
    };
    // Dead zone and saturation are in ten-thousandths of full travel, and the span between them is
    // stretched over the whole output. A push of 65 % with dead zone 3000 gives (6500 - 3000) /
    // (10000 - 3000) = 0.5, and half of 127 is 63. When both settings are 5000 the span is empty
    // and the output steps from 0 at 49 % to 127 at 51 %. The + 1 in the 80 % row makes up for the
    // integer division, which would otherwise land just short of saturation.
    const Row rows[] = {
        {"centre", 0, -128, 127, 0, 10000, 0},
        {"full left", -32768, -128, 127, 0, 10000, -128},
        {"full right", 32767, -128, 127, 0, 10000, 127},
        {"centre of -127..128", 0, -127, 128, 0, 10000, 1},
        {"centre of 0..255", 0, 0, 255, 0, 10000, 128},
        {"half left", -16384, -128, 127, 0, 10000, -64},
        {"inside the dead zone", 9000, -128, 127, 3000, 10000, 0},
        {"at the dead zone edge", -9830, -128, 127, 3000, 10000, 0},
        {"past the dead zone, rescaled", 32767 * 65 / 100, -128, 127, 3000, 10000, 63},
        {"full scale at saturation", 32767 * 80 / 100 + 1, -128, 127, 0, 8000, 127},
        {"full scale past saturation", -32768 * 90 / 100, -128, 127, 0, 8000, -128},
        {"below saturation", 32767 * 40 / 100, -128, 127, 0, 8000, 63},
        {"saturation at the dead zone: step", 32767 * 49 / 100, -128, 127, 5000, 5000, 0},
        {"saturation at the dead zone: full", 32767 * 51 / 100, -128, 127, 5000, 5000, 127},
        {"saturation 0: any push is full", -400, -128, 127, 0, 0, -128},
        {"out-of-range settings clamp", 32767, -128, 127, -5, 20000, 127},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PlatJoyMapAxis(r.raw, r.lo, r.hi, r.deadZone, r.saturation), r.out) << r.what;
}

TEST(JoyAxis, MappingIsMonotonicAndInRange) {
    // The order check restarts for each dead zone.
    for (int dz : {0, 2000, 3000}) {
        // Below the lowest output, so the first sample passes the order check.
        int last = -1000;
        for (int raw = -32768; raw <= 32767; raw += 7) {
            const int v = PlatJoyMapAxis(raw, -128, 127, dz, 10000);
            // Asserts stop at the first bad sample; with expects, one fault could print thousands
            // of lines.
            ASSERT_GE(v, -128);
            ASSERT_LE(v, 127);
            ASSERT_GE(v, last) << raw;
            last = v;
        }
    }
}

// ---- SDL virtual devices ----------------------------------------------------

class JoyTest : public InputTest {
protected:
    // The open devices and the force-button setting outlive a test object, so they are reset here
    // or the next test in the same process would inherit them. Closing a device that isn't open
    // does nothing, so tests may close their own.
    void TearDown() override {
        JoyExit(0);
        JoyExit(1);
        JoyExitSingle();
        JoySetForceButton5(0);
        InputTest::TearDown();
    }
    // Attaches a plain joystick: 4 axes, 12 buttons, one hat.
    static int Stick() { return PlatTestAttachJoystick(false, 4, 12, 1); }
    // Attaches a game controller, which opens as type 1 where Stick() opens as type 8.
    static int Pad() { return PlatTestAttachJoystick(true, 0, 0, 0); }
    int Open(int device, uint16_t expectType) {
        // Preset to a value no pad type uses, so the check below fails if JoyInit leaves it
        // unwritten. A failed open must write 0, whatever type the caller expected.
        uint16_t type = 0xFFFF;
        const int rc = JoyInit(window_, &type, device);
        EXPECT_EQ(type, rc == 0 ? expectType : 0);
        return rc;
    }
};

// Separates the two kinds of failure: -1 when there is no device at that index, -3 for a null
// window, a null type pointer or an index past 1.
TEST_F(JoyTest, OneDeviceOpensAsDeviceZeroOnly) {
    EXPECT_EQ(JoyRead(0), nullptr) << "nothing opened yet";
    ASSERT_GE(Stick(), 0);
    EXPECT_EQ(Open(0, 0x8), 0);
    EXPECT_EQ(Open(1, 0), -1);
    EXPECT_TRUE(JoyIsOpen(0));
    EXPECT_FALSE(JoyIsOpen(1));
    EXPECT_EQ(JoyRead(1), nullptr);
    ASSERT_NE(JoyRead(0), nullptr);
    EXPECT_EQ(JoyRead(0)->padType, 0x8);
    uint16_t type = 0;
    EXPECT_EQ(JoyInit(nullptr, &type, 0), -3);
    EXPECT_EQ(JoyInit(window_, nullptr, 0), -3);
    EXPECT_EQ(JoyInit(window_, &type, 2), -3);
}

TEST_F(JoyTest, TwoDevicesOpenInOrderAndReopeningReplacesTheHandle) {
    // Attach order decides the index: a becomes device 0 and b device 1.
    const int a = Pad(), b = Stick();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(Open(0, 0x1), 0);
    EXPECT_EQ(Open(1, 0x8), 0);
    EXPECT_EQ(Open(0, 0x1), 0) << "an open device opens again";
    // Pressed after the second open of device 0, so a correct read shows that the new handle is
    // live. Pad button A and stick button 0 share bit 0x4000.
    PlatTestSetJoyButton(a, PLAT_PAD_A, true);
    PlatTestSetJoyButton(b, 0, true);
    EXPECT_EQ(JoyRead(0)->held, 0x4000u);
    EXPECT_EQ(JoyRead(1)->held, 0x4000u);
    JoyExit(0);
    EXPECT_FALSE(JoyIsOpen(0));
    EXPECT_EQ(JoyRead(0), nullptr);
    JoyExit(0);  // closed: nothing happens
}

TEST_F(JoyTest, TypeEightReadsAxesHatAndButtons) {
    const int id = Stick();
    ASSERT_GE(id, 0);
    ASSERT_EQ(Open(0, 0x8), 0);
    PlatTestSetJoyAxis(id, 0, -32768);
    PlatTestSetJoyAxis(id, 1, 32767);
    PlatTestSetJoyAxis(id, 2, 32767);
    PlatTestSetJoyAxis(id, 3, -32768);
    PlatTestSetJoyHat(id, 0, 9000);
    PlatTestSetJoyButton(id, 9, true);
    const JoyState* s = JoyRead(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x, 0x80);
    EXPECT_EQ(s->y, 0x7F);
    // Full travel on z reads 255, not 127, because z runs from 0 to 255 while x and y are signed.
    EXPECT_EQ(s->z, 0xFF);
    EXPECT_EQ(s->rz, 0x80);
    EXPECT_EQ(s->pov, 3);
    // Type 8 reports the stick as direction bits as well as bytes, so full left and down join
    // button 9's 0x20.
    EXPECT_EQ(s->held, kLeft | kDown | 0x20u);
    PlatTestSetJoyHat(id, 0, kCentred);
    EXPECT_EQ(JoyRead(0)->pov, 0);
}

// The device record holds percentages, and its saturation counts down from full travel: 0 means
// full scale at the very end, 50 means full scale from half way.
TEST_F(JoyTest, TypeEightDeadZoneAndSaturation) {
    const int id = Stick();
    ASSERT_GE(id, 0);
    ASSERT_EQ(Open(0, 0x8), 0);
    JoyDevice* d = JoyGetDevice(0);
    EXPECT_EQ(d->deadZone[0], 30) << "type 8 default";
    EXPECT_EQ(d->deadZone[1], 30);
    EXPECT_EQ(d->deadZone[3], 0);
    PlatTestSetJoyAxis(id, 0, 32767 * 28 / 100);  // inside 30 %
    EXPECT_EQ(JoyRead(0)->x, 0);
    PlatTestSetJoyAxis(id, 0, 32767);
    EXPECT_EQ(JoyRead(0)->x, 0x7F);
    // Saturation setting 50: full scale from half way.
    EXPECT_EQ(JoySetDeviceDeadZone(0, 0, 50, d), 0);
    PlatTestSetJoyAxis(id, 0, 32767 / 2 + 10);
    EXPECT_EQ(JoyRead(0)->x, 0x7F);
    // Out-of-range settings are clamped to 0..100 and still succeed, while an axis index past 3 is
    // refused with -3 and a closed device with -4.
    EXPECT_EQ(JoySetDeviceDeadZone(0, 150, -5, d), 0);
    EXPECT_EQ(d->deadZone[0], 100);
    EXPECT_EQ(d->saturation[0], 0);
    EXPECT_EQ(JoySetDeviceDeadZone(4, 0, 0, d), -3);
    JoyExit(0);
    EXPECT_EQ(JoySetDeviceDeadZone(0, 10, 0, JoyGetDevice(0)), -4);
    EXPECT_EQ(JoyGetDevice(0)->deadZone[0], 0) << "closing resets the record";
}

TEST_F(JoyTest, GameControllerReadsAsTypeOne) {
    const int id = Pad();
    ASSERT_GE(id, 0);
    ASSERT_EQ(Open(0, 0x1), 0);
    // Directions at -64 and -63 of the byte range; the bytes stay 0.
    PlatTestSetJoyAxis(id, PLAT_PAD_LEFTX, -16384);
    JoyState* s = JoyRead(0);
    EXPECT_EQ(s->held, kLeft);
    EXPECT_EQ(s->x, 0);
    // About -62 on the byte scale, just short of the -64 that counts as left.
    PlatTestSetJoyAxis(id, PLAT_PAD_LEFTX, -16000);
    EXPECT_EQ(JoyRead(0)->held, 0u);
    PlatTestSetJoyAxis(id, PLAT_PAD_LEFTX, 32767);
    PlatTestSetJoyAxis(id, PLAT_PAD_LEFTY, -32768);
    EXPECT_EQ(JoyRead(0)->held, kRight | kUp);
    // The D-pad wins over the stick at full deflection.
    PlatTestSetJoyButton(id, PLAT_PAD_DPLEFT, true);
    PlatTestSetJoyButton(id, PLAT_PAD_DPDOWN, true);
    // The exact match also shows that the stick's right and up are dropped, not merged with the
    // D-pad's left and down.
    EXPECT_EQ(JoyRead(0)->held, kLeft | kDown);
    PlatTestSetJoyButton(id, PLAT_PAD_DPLEFT, false);
    PlatTestSetJoyButton(id, PLAT_PAD_DPDOWN, false);
    // The stick goes back to centre because the rows below compare the whole held mask.
    PlatTestSetJoyAxis(id, PLAT_PAD_LEFTX, 0);
    PlatTestSetJoyAxis(id, PLAT_PAD_LEFTY, 0);
    EXPECT_EQ(JoyRead(0)->held, 0u);

    struct Row {
        bool trigger;
        int input;
        uint32_t mask;
    };
    const Row rows[] = {
        {false, PLAT_PAD_A, 0x4000},
        {false, PLAT_PAD_B, 0x2000},
        {false, PLAT_PAD_X, 0x1000},
        {false, PLAT_PAD_Y, 0x400},
        {false, PLAT_PAD_LEFTSHOULDER, 0x200},
        {false, PLAT_PAD_RIGHTSHOULDER, 0x100},
        {true, PLAT_PAD_LEFTTRIGGER, 0x80},
        {true, PLAT_PAD_RIGHTTRIGGER, 0x40},
        {false, PLAT_PAD_START, 0x10},
        {false, PLAT_PAD_BACK, 0x20},
    };
    // Two reads with the input down and one after release give press, hold and release. Each row
    // lets go of its input, so the next starts from an empty mask.
    for (const Row& r : rows) {
        // The triggers are axes on the device but must come out as plain button bits.
        auto set = [&](bool down) {
            if (r.trigger)
                PlatTestSetJoyAxis(id, r.input, down ? 32767 : 0);
            else
                PlatTestSetJoyButton(id, r.input, down);
        };
        set(true);
        s = JoyRead(0);
        EXPECT_EQ(s->held, r.mask) << r.input;
        EXPECT_EQ(s->pressed, r.mask) << r.input;
        s = JoyRead(0);
        EXPECT_EQ(s->held, r.mask) << r.input;
        EXPECT_EQ(s->pressed, 0u) << r.input;
        set(false);
        s = JoyRead(0);
        EXPECT_EQ(s->held, 0u) << r.input;
        EXPECT_EQ(s->released, r.mask) << r.input;
        EXPECT_EQ(s->pov, 0) << "type 1 has no POV";
    }
}

TEST_F(JoyTest, FocusLostReadsCleared) {
    const int id = Pad();
    ASSERT_GE(id, 0);
    ASSERT_EQ(Open(0, 0x1), 0);
    PlatTestSetJoyButton(id, PLAT_PAD_A, true);
    EXPECT_EQ(JoyRead(0)->held, 0x4000u);
    Focus(false);
    const JoyState* s = JoyRead(0);
    ASSERT_NE(s, nullptr) << "no keyboard fallback";
    EXPECT_EQ(s->held, 0u);
    EXPECT_EQ(s->notHeld, 0xFFFFFFFFu);
    EXPECT_EQ(s->padType, 0x1);
    Focus(true);
    // The button stayed down throughout, but the cleared state forgot it, so the first read with
    // focus reports a new press.
    EXPECT_EQ(JoyRead(0)->pressed, 0x4000u);
}

TEST_F(JoyTest, UnpluggedReadsClearedAndComesBack) {
    const int id = Stick();
    ASSERT_GE(id, 0);
    ASSERT_EQ(Open(0, 0x8), 0);
    PlatTestSetJoyButton(id, 0, true);
    PlatTestSetJoyAxis(id, 0, -32768);
    EXPECT_EQ(JoyRead(0)->held, 0x4000u | kLeft);
    PlatTestDetachJoystick(id);
    Pump();
    // Read twice, so that both the first read after the loss and a later one must be cleared and
    // non-null.
    for (int i = 0; i < 2; ++i) {
        const JoyState* s = JoyRead(0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->held, 0u);
        EXPECT_EQ(s->x, 0);
        EXPECT_EQ(s->padType, 0x8);
    }
    // The slot stays open while the device is gone, which lets a newly attached stick take it over
    // without another JoyInit.
    EXPECT_TRUE(JoyIsOpen(0));
    const int again = Stick();
    ASSERT_GE(again, 0);
    Pump();
    // Button 1 this time, so a leftover 0x4000 from the old stick would show.
    PlatTestSetJoyButton(again, 1, true);
    const JoyState* s = JoyRead(0);
    EXPECT_EQ(s->held, 0x2000u);
    EXPECT_EQ(s->pressed, 0x2000u);
    EXPECT_EQ(JoyGetDevice(0)->deadZone[0], 30) << "settings carried over";
    // A 28 % push lies inside the 30 % dead zone, so reading 0 shows the setting applies to the
    // new stick and isn't merely stored.
    PlatTestSetJoyAxis(again, 0, 32767 * 28 / 100);
    EXPECT_EQ(JoyRead(0)->x, 0);
}

// Walks the interface through closed, open and closed again, checking the code for each refusal:
// -4 when not open, -1 with nothing attached, -3 for a bad argument.
TEST_F(JoyTest, SingleDeviceInterface) {
    uint16_t type = 0;
    EXPECT_EQ(JoyReadSingle(), nullptr);
    EXPECT_EQ(JoySetDeadZoneX(10, 0), -4);
    EXPECT_EQ(JoyInitSingle(window_, &type), -1) << "nothing attached";
    const int id = Stick();
    ASSERT_GE(id, 0);
    EXPECT_EQ(JoyInitSingle(nullptr, &type), -3);
    EXPECT_EQ(JoyInitSingle(window_, &type), 0);
    EXPECT_EQ(type, 0x8);
    // A second open is refused here, unlike JoyInit, which opens the device again.
    EXPECT_EQ(JoyInitSingle(window_, &type), -2);
    EXPECT_EQ(JoySetDeadZoneY(10, 20), 0);
    int dz = -1, sat = -1;
    JoyGetDeadZoneY(&dz, &sat);
    EXPECT_EQ(dz, 10);
    EXPECT_EQ(sat, 20);
    // Setting y must leave x at its default of 30 and 0.
    JoyGetDeadZoneX(&dz, &sat);
    EXPECT_EQ(dz, 30);
    EXPECT_EQ(sat, 0);
    JoySetForceButton5(1);
    PlatTestSetJoyButton(id, 0, true);
    // Bit 0x4000 is the real button 0, and 0x10 comes from the force setting alone.
    EXPECT_EQ(JoyReadSingle()->held, 0x4000u | 0x10u);

    // No force feedback on a virtual device.
    JoyEffectParams p{};
    p.kind = 1;
    EXPECT_EQ(JoyCreateEffect(0x1, nullptr), -3);
    JoyEffectParams bad = p;
    bad.kind = 9;
    EXPECT_EQ(JoyCreateEffect(0x1, &bad), -3);
    bad.kind = 8;
    EXPECT_EQ(JoyCreateEffect(0x1, &bad), -3) << "custom without samples";
    // With valid parameters the call gets past the -3 checks and reports the missing force
    // feedback as -8. No effect exists afterwards, so start, free and modify on index 0 return -1.
    EXPECT_EQ(JoyCreateEffect(0x1, &p), -8);
    EXPECT_EQ(JoyStartEffect(0), -1);
    EXPECT_EQ(JoyFreeEffect(0), -1);
    EXPECT_EQ(JoyModifyEffect(0, 0xF, &p), -1);
    JoyExitSingle();
    EXPECT_EQ(JoyReadSingle(), nullptr);
    EXPECT_EQ(JoyCreateEffect(0x1, &p), -4);
}

// ---- the frame loop with virtual pads ---------------------------------------

class JoyRaceTest : public ::testing::Test {
protected:
    // The platform starts here and not in Open(), because tests attach their virtual pads between
    // the two.
    void SetUp() override {
        ASSERT_TRUE(HarnessWriteData(dir_.path()));
        ASSERT_EQ(PlatInit(), 0);
    }
    void TearDown() override { HarnessClose(window_); }
    // The system set-up opens the pads attached before it.
    void Open() {
        window_ = HarnessOpen();
        ASSERT_NE(window_, nullptr);
        // Pads read as cleared without focus, so focus is pushed and the event queue emptied
        // before any frame runs.
        PlatPushFocus(window_, true);
        PlatEvent ev;
        while (PlatPeekEvent(&ev)) {
        }
    }
    // Needs Open() first. The feeds are switched off after the race has started, so the frames
    // that follow take their input from the virtual devices.
    void Start(int humans) {
        HarnessSetup s;
        s.humanCount = humans;
        s.racerCount = 2;
        HarnessApplyGameInfo(s);
        HarnessStartRace(s, 0);
        // Read the joysticks, not the harness's feed.
        PfSetPadFeed(0, false);
        PfSetPadFeed(1, false);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            int32_t code = 0;
            // An empty pad set goes in each frame, so what reaches the controls comes from the
            // virtual pads.
            HarnessFrame(HarnessPads{}, &code);
        }
    }
    // Reads the live race context, so it is valid only after Start().
    static const ControlRecord& Ctl(int n) { return RaceGetContext()->controls[n]; }

    // Declared before cwd_, which is built from its path; members are constructed in this order
    // and destroyed in reverse.
    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
    PlatWindow* window_ = nullptr;
};

TEST_F(JoyRaceTest, VirtualPadSteersAndItsTriggerAccelerates) {
    const int id = PlatTestAttachJoystick(true, 0, 0, 0);
    ASSERT_GE(id, 0);
    Open();
    ASSERT_TRUE(JoyIsOpen(0));
    Start(1);
    // Idle frames first, to show that a centred pad gives exactly zero steering and throttle.
    Frames(5);
    EXPECT_EQ(Ctl(0).steering, 0.0f);
    EXPECT_EQ(Ctl(0).throttle, 0.0f);
    PlatTestSetJoyAxis(id, PLAT_PAD_LEFTX, 32767);
    PlatTestSetJoyAxis(id, PLAT_PAD_RIGHTTRIGGER, 32767);
    // Steering gets 15 frames and a loose bound, while throttle is compared exactly: the trigger
    // arrives as a button bit, so it is 1 or 0.
    Frames(15);
    EXPECT_GT(Ctl(0).steering, 0.5f);
    EXPECT_EQ(Ctl(0).throttle, 1.0f);
    PlatTestSetJoyAxis(id, PLAT_PAD_LEFTX, -32768);
    // Longer than the first run, as the steering has to cross from one side to the other.
    Frames(20);
    EXPECT_LT(Ctl(0).steering, -0.5f);
    PlatTestSetJoyAxis(id, PLAT_PAD_RIGHTTRIGGER, 0);
    Frames(2);
    EXPECT_EQ(Ctl(0).throttle, 0.0f);
}

TEST_F(JoyRaceTest, TwoPadsFeedBothPlayers) {
    const int a = PlatTestAttachJoystick(true, 0, 0, 0);
    const int b = PlatTestAttachJoystick(true, 0, 0, 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    Open();
    ASSERT_TRUE(JoyIsOpen(0));
    ASSERT_TRUE(JoyIsOpen(1));
    Start(2);
    // The pads steer opposite ways and only the first accelerates, so swapped or shared input
    // would fail one of the checks below.
    PlatTestSetJoyAxis(a, PLAT_PAD_LEFTX, 32767);
    PlatTestSetJoyAxis(a, PLAT_PAD_RIGHTTRIGGER, 32767);
    PlatTestSetJoyAxis(b, PLAT_PAD_LEFTX, -32768);
    Frames(20);
    EXPECT_GT(Ctl(0).steering, 0.5f);
    EXPECT_EQ(Ctl(0).throttle, 1.0f);
    EXPECT_LT(Ctl(1).steering, -0.5f);
    EXPECT_EQ(Ctl(1).throttle, 0.0f);
    PlatTestSetJoyAxis(b, PLAT_PAD_RIGHTTRIGGER, 32767);
    Frames(2);
    EXPECT_EQ(Ctl(1).throttle, 1.0f);
}

}  // namespace
