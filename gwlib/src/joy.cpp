/*
 * Reads joysticks through the platform layer, turns raw axes, hat and buttons into a state with
 * press and release edges, and plays force-feedback effects. Records 0 and 1 serve the numbered
 * interface and a third serves the single-device one; both go through the same create, read and
 * exit helpers. A read passes from the platform through JoyDecode into the record's state, whose
 * edges then start or stop effects bound to trigger buttons. A device must be opened before its
 * dead zones or effects can be set, and closing it drops both. The force-button flag is shared by
 * all records.
 */
#include "gwlib/src/joy.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/plat.h"

namespace {

// These bits lie above the button bits of kButtonMap, so both fit in one held word.
constexpr uint32_t kDirUp = 0x40000, kDirDown = 0x20000, kDirLeft = 0x10000, kDirRight = 0x8000;

// DirectInput buttons 0..9 by read path: types 1 and 8, types 2 and 0x102, type 0x104.
constexpr uint32_t kButtonMap[3][10] = {
    {0x4000, 0x2000, 0x1000, 0x400, 0x200, 0x100, 0x80, 0x40, 0x10, 0x20},
    {0x1, 0x2, 0x4, 0x8, 0x4000, 0x2000, 0x1000, 0x800, 0x0, 0x20},
    {0x4000, 0x2000, 0x1000, 0x400, 0x200, 0x100, 0x80, 0x40, 0x0, 0x0},
};

// The position in this table is the index into effectAssign, so the order ties the two together.
// Bits 0x10 and 0x20 and the directions are absent and cannot trigger an effect.
constexpr uint32_t kTriggerMasks[kJoyTriggers] = {
    0x1, 0x2, 0x4, 0x8, 0x4000, 0x2000, 0x1000, 0x800, 0x400, 0x200, 0x100, 0x80, 0x40,
};

// Dead zones in percent applied on opening, matched on the exact pad type: 0x108, for instance,
// has no row and gets none.
struct DeadZoneDefault {
    uint16_t padType;
    int x, y, rz;  // rz 0: left as it was
};
constexpr DeadZoneDefault kDeadZones[] = {
    {0x2, 20, 20, 10},
    {0x102, 30, 30, 10},
    {0x8, 30, 30, 0},
};

constexpr int kSingle = 2;

// States pair with devices by index; the pointers that reads return lead here, so the next read of
// a device overwrites what its caller holds.
JoyState g_states[3];
JoyDevice g_devices[3];
int32_t g_enumCount = 0;
int32_t g_forceButton = 0;

// Slot 0 is a real effect slot, so the assignments must start at -1; plain zeros would tie every
// trigger to slot 0.
JoyDevice Template(JoyState* state) {
    JoyDevice d{};
    d.state = state;
    for (int32_t& a : d.effectAssign) a = -1;
    return d;
}

// Links the records to their states during static initialization, so d->state can be used without
// a null check even before the first open.
struct Records {
    Records() {
        for (int i = 0; i < 3; ++i) g_devices[i] = Template(&g_states[i]);
    }
} g_records;

bool ValidDevice(int device) { return device == 0 || device == 1; }

// Null means the path has no buttons; JoyDecode then adds none.
const uint32_t* ButtonMap(uint16_t path) {
    switch (path) {
    case 0x1:
    case 0x8: return kButtonMap[0];
    case 0x2:
    case 0x102: return kButtonMap[1];
    case 0x104: return kButtonMap[2];
    default: return nullptr;
    }
}

// Up is negative y. The threshold is half the axis range: x = -64 counts as left, x = -63 as
// centred.
uint32_t Directions(int32_t x, int32_t y) {
    uint32_t held = 0;
    if (y <= -64) held |= kDirUp;
    if (y >= 64) held |= kDirDown;
    if (x <= -64) held |= kDirLeft;
    if (x >= 64) held |= kDirRight;
    return held;
}

// Keeps the low 8 bits, so signed axes wrap: -1 becomes 255 and -128 becomes 128.
void AxisBytes(const PlatJoyRaw* raw, JoyState* s) {
    s->x = uint8_t(raw->axis[0]);
    s->y = uint8_t(raw->axis[1]);
    s->z = uint8_t(raw->axis[2]);
    s->rz = uint8_t(raw->axis[3]);
}

// Forgets the device handle and effect pointers without releasing them, so ExitDevice must have
// run first on an open record.
void ResetDevice(JoyDevice* d) { *d = Template(d->state); }

void FreeEffectSlot(JoyDevice* d, int slot) {
    JoyEffect* e = d->effects[slot];
    if (!e) return;
    PlatJoyDestroyEffect(d->device, e->handle);
    delete e;
    d->effects[slot] = nullptr;
    // Unbinds the triggers too, or an effect created later in this slot would answer to the old
    // button.
    for (int32_t& a : d->effectAssign)
        if (a == slot) a = -1;
    if (d->effectCount > 0) --d->effectCount;
}

void ExitDevice(JoyDevice* d) {
    if (!d->device) return;
    // Effects are destroyed through the device handle, so they go before the close; the reset
    // comes last because it wipes that handle.
    for (int s = 0; s < kJoyEffectSlots; ++s) FreeEffectSlot(d, s);
    PlatJoyClose(d->device);
    JoyClearState(d->state);
    d->state->padType = 0;
    ResetDevice(d);
}

// Device n of the first two attached, or with wanted < 0 the first that
// opens. A device that fails to open is skipped without being counted.
PlatJoystick* EnumDevices(int wanted) {
    g_enumCount = 0;
    const int count = PlatJoyCount();
    for (int i = 0; i < count; ++i) {
        if (wanted >= 0) {
            if (g_enumCount >= 2) break;
            // With wanted 1, index 0 is counted unopened and index 1 is tried. If that fails the
            // count stays 1, so index 2 is tried next.
            if (g_enumCount != wanted) {
                ++g_enumCount;
                continue;
            }
        }
        PlatJoystick* j = PlatJoyOpen(i);
        if (!j) continue;
        ++g_enumCount;
        return j;
    }
    return nullptr;
}

// Overwrites d->device, so the callers close an open device or refuse beforehand. Returns -3 for a
// null argument and -1 when nothing opens.
int CreateDevice(JoyDevice* d, PlatWindow* window, uint16_t* padType, int wanted) {
    g_enumCount = 0;
    // The flag belongs to no single record: opening any device clears it for all.
    g_forceButton = 0;
    if (!window || !padType) return -3;
    JoyClearState(d->state);
    d->state->padType = 0;
    *padType = 0;
    d->device = EnumDevices(wanted);
    if (!d->device) return -1;

    PlatJoyCaps caps;
    PlatJoyGetCaps(d->device, &caps);
    // SDL names no subtypes: a game controller is a gamepad, anything else a
    // joystick of unknown subtype.
    const uint16_t type =
        JoyDerivePadType(caps.gameController ? 0x404 : 0x104, caps.hasHat, caps.forceFeedback);
    *padType = type;

    // A bit test, so 0x102 counts as well as 0x2. These types carry two more axes, z unsigned and
    // rz signed.
    const bool holds2or8 = (type & 0x2) || (type & 0x8);
    bool ok = PlatJoySetRange(d->device, 0, -128, 127) == 0;
    ok = ok && (type == 0x104 ? PlatJoySetRange(d->device, 1, -127, 128)
                              : PlatJoySetRange(d->device, 1, -128, 127)) == 0;
    if (holds2or8) {
        ok = ok && PlatJoySetRange(d->device, 2, 0, 255) == 0;
        ok = ok && PlatJoySetRange(d->device, 3, -128, 127) == 0;
    }

    // Runs after d->device is set, since JoySetDeviceDeadZone answers -4 on a closed record. Type
    // 0x8 gets 30 percent on x and y and keeps its rz setting.
    for (const DeadZoneDefault& z : kDeadZones) {
        if (z.padType != type) continue;
        JoySetDeviceDeadZone(0, z.x, 0, d);
        JoySetDeviceDeadZone(1, z.y, 0, d);
        if (z.rz) JoySetDeviceDeadZone(3, z.rz, 0, d);
    }

    d->window = window;
    // A failed acquire does not fail the open; ReadDevice tries again on each call until it
    // succeeds.
    d->acquired = PlatJoyAcquire(d->device) == 0;
    d->state->padType = type;
    return 0;
}

JoyState* ReadDevice(JoyDevice* d) {
    if (!d->device) return nullptr;
    if (!d->acquired) d->acquired = PlatJoyAcquire(d->device) == 0;
    // Without focus nothing stays held. Clearing sets notHeld to all ones, so a button still down
    // when focus returns is reported as pressed again.
    if (!PlatHasFocus(d->window)) {
        JoyClearState(d->state);
        return d->state;
    }
    PlatJoyPoll();
    PlatJoyRaw raw;
    if (PlatJoyRead(d->device, &raw) != 0) {
        // Unplugged: the next read looks for it again.
        d->acquired = PlatJoyAcquire(d->device) == 0;
        JoyClearState(d->state);
        return d->state;
    }
    JoyDecode(d->state->padType, &raw, g_forceButton != 0, d->state);
    // Edges last for one read, so each press starts its effect once rather than on every read
    // while held.
    if (d->effectCount > 0) {
        for (int k = 0; k < kJoyTriggers; ++k) {
            const int slot = d->effectAssign[k];
            JoyEffect* e = slot >= 0 ? d->effects[slot] : nullptr;
            if (!e) continue;
            if (e->enabled && (d->state->pressed & kTriggerMasks[k]))
                PlatJoyStartEffect(d->device, e->handle);
            // The stop ignores the enabled flag, so an effect disabled while it plays still ends
            // when its button is let go.
            if (d->state->released & kTriggerMasks[k]) PlatJoyStopEffect(d->device, e->handle);
        }
    }
    return d->state;
}

JoyDevice* Single() { return &g_devices[kSingle]; }

// Closing a device empties its slots, so a null here also covers a closed device and callers may
// use the handle without checking it.
JoyEffect* EffectAt(int slot) {
    if (slot < 0 || slot >= kJoyEffectSlots) return nullptr;
    return Single()->effects[slot];
}

uint32_t Micros(float seconds) {
    // Written as a negation so that NaN also gives 0.
    if (!(seconds > 0.0f)) return 0;
    const double us = double(seconds) * 1e6;
    // The cap stays one below 0xFFFFFFFF, which ToPlatform uses for an endless effect. 0.5 seconds
    // gives 500000.
    return us >= 4294967294.0 ? 0xFFFFFFFEu : uint32_t(us);
}

// Percent to hundredths of a percent: 75.5 gives 7550, and 150 is limited to 10000.
int32_t Level(float v, float lo) {
    return int32_t(std::clamp(double(v), double(lo), 100.0) * 100.0);
}

// The direction vector negated, as an angle clockwise from up.
uint32_t Polar(float x, float y) {
    // A zero vector has no angle; 65535 lies outside the 0..35999 that real angles give.
    if (x == 0.0f && y == 0.0f) return 65535;
    double deg = std::atan2(-double(x), double(y)) * 180.0 / 3.14159265358979323846;
    if (deg < 0.0) deg += 360.0;
    // (1, 0) gives -90, then 270 degrees, so 27000. The remainder folds an angle that rounds up to
    // a full 360 back to 0.
    return uint32_t(deg * 100.0) % 36000;
}

PlatJoyEffect ToPlatform(const JoyEffectParams& p) {
    PlatJoyEffect e{};
    e.kind = p.kind;
    // Only an exact 0 means endless.
    e.durationUs = p.duration == 0.0f ? 0xFFFFFFFFu : Micros(p.duration);
    e.direction = Polar(p.dirX, p.dirY);
    // Ramp levels are signed, -100 to 100, while other kinds start at 0. The second level is the
    // ramp's end, but a period in seconds for the rest.
    const bool ramp = p.kind == PLAT_FX_RAMP;
    e.levelA = Level(p.levelA, ramp ? -100.0f : 0.0f);
    if (ramp)
        e.levelB = Level(p.levelB, -100.0f);
    else
        e.periodUs = Micros(p.levelB);
    e.attackLevel = uint32_t(Level(p.attackLevel, 0.0f));
    e.attackTimeUs = Micros(p.attackTime);
    e.fadeLevel = uint32_t(Level(p.fadeLevel, 0.0f));
    e.fadeTimeUs = Micros(p.fadeTime);
    if (p.kind == PLAT_FX_CUSTOM && p.custom) {
        e.samplePeriodUs = Micros(p.custom->samplePeriod);
        e.sampleCount = p.custom->sampleCount;
        e.samples = p.custom->samples;
    }
    return e;
}

}  // namespace

// The low bits give the kind and 0x100 marks force feedback. Type 0x104 with force feedback
// becomes 0x102, without it 0x8; unlisted types fall back to 1.
uint16_t JoyDerivePadType(uint32_t deviceType, bool hasHat, bool forceFeedback) {
    uint16_t low = 1;
    switch (deviceType) {
    case 0x404:
    case 0x10204: low = 1; break;
    case 0x504: low = hasHat ? 2 : 4; break;
    case 0x104: low = forceFeedback ? 2 : 8; break;
    default: low = 1; break;
    }
    return uint16_t((forceFeedback ? 0x100 : 0) | low);
}

// Types not listed pass through unchanged. One that JoyDecode does not know either, such as 0,
// then reads as nothing held.
uint16_t JoyReadPath(uint16_t padType) {
    switch (padType) {
    case 0x101: return 0x1;
    case 0x108: return 0x8;
    case 0x4: return 0x104;  // a rudder without a hat
    default: return padType;
    }
}

void JoyDecode(uint16_t padType, const PlatJoyRaw* raw, bool forceButton, JoyState* s) {
    if (!raw || !s) return;
    // The old words are saved before they are overwritten, as both edges compare against them.
    // Going from held 0x4000 to 0x2000 gives pressed 0x2000 and released 0x4000.
    const uint32_t prevHeld = s->held;
    const uint32_t prevNotHeld = s->notHeld;
    const uint16_t path = JoyReadPath(padType);
    uint32_t held = 0;
    switch (path) {
    // This path sets direction bits only and leaves the axis bytes as they were; paths 0x2 and
    // 0x102 do the reverse, and 0x8 does both.
    case 0x1: held |= Directions(raw->axis[0], raw->axis[1]); break;
    case 0x8:
        held |= Directions(raw->axis[0], raw->axis[1]);
        AxisBytes(raw, s);
        break;
    case 0x2:
    case 0x102:
        AxisBytes(raw, s);
        break;
    case 0x104:
        s->x = uint8_t(raw->axis[0]);
        // Negates y before taking the low byte: 2 becomes 254, while 1 is folded into the centre
        // value 0 instead of 255. Widening to 64 bits first keeps the negation from overflowing.
        s->y = raw->axis[1] == 1 ? 0 : uint8_t(-int64_t(raw->axis[1]));
        break;
    default: break;
    }
    const bool povType = (path & 0x2) || (path & 0x8);
    // The hat angle is in hundredths of a degree: 9000 / 4500 + 1 = 3, and 4499 still gives 1. Low
    // bits of 0xFFFF mean centred.
    s->pov = (povType && (raw->pov & 0xFFFF) != 0xFFFF) ? uint16_t(raw->pov / 4500 + 1) : 0;
    if (const uint32_t* map = ButtonMap(path))
        for (int b = 0; b < 10; ++b)
            if (raw->buttons[b] & 0x80) held |= map[b];
    // Added before the edges are worked out, so the forced button also gives a press and a
    // release. Path 0x8 includes pads of type 0x108.
    if (forceButton && path == 0x8) held |= 0x10;
    s->held = held;
    s->notHeld = ~held;
    s->pressed = prevNotHeld & held;
    s->released = prevHeld & ~held;
}

int JoyInit(PlatWindow* window, uint16_t* padType, int device) {
    if (padType) *padType = 0;
    if (!ValidDevice(device)) return -3;
    JoyDevice* d = &g_devices[device];
    // Opening again must not leak the open handle.
    ExitDevice(d);
    // ExitDevice leaves a record without a handle untouched, so the reset is repeated here to
    // start from a fresh one either way.
    ResetDevice(d);
    return CreateDevice(d, window, padType, device);
}

void JoyExit(int device) {
    if (ValidDevice(device)) ExitDevice(&g_devices[device]);
}

JoyState* JoyRead(int device) { return ValidDevice(device) ? ReadDevice(&g_devices[device]) : nullptr; }

bool JoyIsOpen(int device) { return ValidDevice(device) && g_devices[device].device != nullptr; }

// The record is returned even while closed; its device field tells whether it is open.
JoyDevice* JoyGetDevice(int device) { return ValidDevice(device) ? &g_devices[device] : nullptr; }

int JoySetDeviceDeadZone(int axis, int deadZone, int saturation, JoyDevice* d) {
    if (!d || !d->device) return -4;
    if (axis < 0 || axis > 3) return -3;
    deadZone = std::clamp(deadZone, 0, 100);
    saturation = std::clamp(saturation, 0, 100);
    d->deadZone[axis] = deadZone;
    d->saturation[axis] = saturation;
    PlatJoySetDeadZone(d->device, axis, deadZone * 100);
    // Saturation is kept as the percentage cut from the outer end, but the platform gets the point
    // where it begins: 20 is sent as 8000, and 0 as 10000.
    PlatJoySetSaturation(d->device, axis, (100 - saturation) * 100);
    return 0;
}

// Keeps notHeld the complement of held, so the next read can detect presses. The pad type is left
// alone, so closing code zeroes it separately.
void JoyClearState(JoyState* s) {
    if (!s) return;
    s->x = s->y = s->z = s->rz = 0;
    s->pov = 0;
    s->held = 0;
    s->notHeld = 0xFFFFFFFFu;
    s->pressed = s->released = 0;
}

int JoyInitSingle(PlatWindow* window, uint16_t* padType) {
    if (!window || !padType) return -3;
    // Refuses a second open, unlike JoyInit, which closes and reopens.
    if (Single()->device) return -2;
    return CreateDevice(Single(), window, padType, -1);
}

void JoyExitSingle() { ExitDevice(Single()); }

JoyState* JoyReadSingle() { return ReadDevice(Single()); }

int JoySetAxisDeadZone(int axis, int deadZone, int saturation) {
    return JoySetDeviceDeadZone(axis, deadZone, saturation, Single());
}
int JoySetDeadZoneX(int deadZone, int saturation) { return JoySetAxisDeadZone(0, deadZone, saturation); }
int JoySetDeadZoneY(int deadZone, int saturation) { return JoySetAxisDeadZone(1, deadZone, saturation); }
int JoySetDeadZoneZ(int deadZone, int saturation) { return JoySetAxisDeadZone(2, deadZone, saturation); }
int JoySetDeadZoneRz(int deadZone, int saturation) { return JoySetAxisDeadZone(3, deadZone, saturation); }

namespace {
// Answers from the record, not the device: the clamped percentages last set, or 0 while closed.
// Either pointer may be null.
void GetDeadZone(int axis, int* deadZone, int* saturation) {
    if (deadZone) *deadZone = Single()->deadZone[axis];
    if (saturation) *saturation = Single()->saturation[axis];
}
}  // namespace

void JoyGetDeadZoneX(int* deadZone, int* saturation) { GetDeadZone(0, deadZone, saturation); }
void JoyGetDeadZoneY(int* deadZone, int* saturation) { GetDeadZone(1, deadZone, saturation); }
void JoyGetDeadZoneZ(int* deadZone, int* saturation) { GetDeadZone(2, deadZone, saturation); }
void JoyGetDeadZoneRz(int* deadZone, int* saturation) { GetDeadZone(3, deadZone, saturation); }

// Set this after opening, because CreateDevice clears it.
void JoySetForceButton5(int flag) { g_forceButton = flag; }

// Returns the slot, or a negative code: -3 bad parameters, -4 closed, -8 no force feedback, -5 no
// free slot, -7 out of memory, -1 refused.
int JoyCreateEffect(uint32_t triggerMask, const JoyEffectParams* params) {
    if (!params || params->kind < 1 || params->kind > 8) return -3;
    if (params->kind == PLAT_FX_CUSTOM &&
        (!params->custom || !params->custom->samples || params->custom->sampleCount == 0))
        return -3;
    JoyDevice* d = Single();
    if (!d->device) return -4;
    if (!(d->state->padType & 0x100)) return -8;
    if (d->effectCount >= kJoyEffectSlots) return -5;
    int slot = -1;
    // Takes the lowest free slot: with 0 and 2 in use, the new effect gets 1.
    for (int s = 0; s < kJoyEffectSlots && slot < 0; ++s)
        if (!d->effects[s]) slot = s;
    if (slot < 0) return -5;
    // An endless ramp is refused, as by the device.
    if (params->kind == PLAT_FX_RAMP && params->duration == 0.0f) return -1;
    const PlatJoyEffect pe = ToPlatform(*params);
    auto* e = new (std::nothrow) JoyEffect{};
    if (!e) return -7;
    e->handle = PlatJoyCreateEffect(d->device, &pe);
    if (e->handle < 0) {
        delete e;
        return -1;
    }
    e->slot = uint8_t(slot);
    // A trigger press does nothing until JoyEnableEffect is called; JoyStartEffect plays the
    // effect regardless.
    e->enabled = 0;
    // Copies the custom pointer, not what it points to. JoyModifyEffect reads through it again, so
    // the caller must keep the force and its samples alive.
    e->params = *params;
    d->effects[slot] = e;
    ++d->effectCount;
    // The mask must equal one table entry: 0x4000 binds trigger 4, while 0x3 matches none and
    // leaves the effect to manual starts. A trigger already bound moves to the new effect.
    for (int k = 0; k < kJoyTriggers; ++k)
        if (kTriggerMasks[k] == triggerMask) {
            d->effectAssign[k] = slot;
            break;
        }
    return slot;
}

int JoyFreeEffect(int slot) {
    if (!EffectAt(slot)) return -1;
    FreeEffectSlot(Single(), slot);
    return 0;
}

int JoyModifyEffect(int slot, uint32_t flags, const JoyEffectParams* params) {
    JoyEffect* e = EffectAt(slot);
    if (!e) return -1;
    if (!params) return -3;
    // Works on a copy, so a refused update leaves the stored parameters matching the effect as
    // last accepted. Kind and custom data cannot be changed here.
    JoyEffectParams next = e->params;
    bool changed = false;
    auto take = [&](float& kept, float given) {
        if (kept != given) {
            kept = given;
            changed = true;
        }
    };
    if (flags & 1) take(next.duration, params->duration);
    if (flags & 2) {
        take(next.dirX, params->dirX);
        take(next.dirY, params->dirY);
    }
    if ((flags & 4) && next.kind != PLAT_FX_CUSTOM) {
        take(next.levelA, params->levelA);
        take(next.levelB, params->levelB);
    }
    if (flags & 8) {
        take(next.attackLevel, params->attackLevel);
        take(next.attackTime, params->attackTime);
        take(next.fadeLevel, params->fadeLevel);
        take(next.fadeTime, params->fadeTime);
    }
    // Equal values cost no platform call.
    if (!changed) return 0;
    const PlatJoyEffect pe = ToPlatform(next);
    if (PlatJoyUpdateEffect(Single()->device, e->handle, &pe) != 0) return -1;
    e->params = next;
    return 0;
}

int JoyStartEffect(int slot) {
    JoyEffect* e = EffectAt(slot);
    return e && PlatJoyStartEffect(Single()->device, e->handle) == 0 ? 0 : -1;
}

int JoyStopEffect(int slot) {
    JoyEffect* e = EffectAt(slot);
    return e && PlatJoyStopEffect(Single()->device, e->handle) == 0 ? 0 : -1;
}

void JoyEnableEffect(int slot) {
    if (JoyEffect* e = EffectAt(slot)) e->enabled = 1;
}

// Blocks later trigger starts only; an effect already playing goes on until it is stopped or ends.
void JoyDisableEffect(int slot) {
    if (JoyEffect* e = EffectAt(slot)) e->enabled = 0;
}
