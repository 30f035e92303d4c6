// Joysticks: SDL joysticks and game controllers read the way the game's
// joystick service reports them, force feedback through SDL_Haptic, and
// virtual devices for tests.
#include "platform/plat.h"
#include "platform/plat_internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

// Opens SDL joysticks and game controllers behind one record type and reads both as four scaled
// axes, buttons and a hat angle. A record outlives its device: when the device goes, its handles
// can be closed and later reopened by GUID, while ranges and zones stay. Polling refreshes SDL's
// state and reading then copies and scales it. Effects are translated into SDL's haptic structures
// and belong to the open haptic handle, so they end with it. The test functions drive virtual
// devices through the same SDL path.
struct PlatJoystick {
    SDL_Joystick* joy = nullptr;
    SDL_GameController* pad = nullptr;  // set for game controllers; owns joy
    SDL_Haptic* haptic = nullptr;
    SDL_JoystickGUID guid{};
    int lo[4] = {0, 0, 0, 0};
    int hi[4] = {65535, 65535, 65535, 65535};
    int deadZone[4] = {0, 0, 0, 0};
    int saturation[4] = {10000, 10000, 10000, 10000};
    std::map<int, std::vector<Uint16>> customData;  // kept while SDL's effect lives
};

namespace {
// Lists the records handed out and not yet closed, so shutdown can reach their handles and
// reacquiring can see which devices are taken.
std::vector<PlatJoystick*> g_open;

struct VirtualPad {
    SDL_JoystickID instance = -1;
    SDL_Joystick* joy = nullptr;  // the test's own handle, for the setters
    bool gameController = false;
};
// A test id is an index here, so a detached slot stays, with a null joy, and later ids keep their
// meaning.
std::vector<VirtualPad> g_virtuals;

// A game controller's inputs as the game's buttons 0..9.
struct PadInput {
    bool trigger;
    int id;  // SDL button, or SDL axis for a trigger
};
// The position in this table is the button number reported: the left trigger is button 6 and Back
// is 9. Reordering it renumbers the game's buttons.
constexpr PadInput kPadButtons[] = {
    {false, SDL_CONTROLLER_BUTTON_A},
    {false, SDL_CONTROLLER_BUTTON_B},
    {false, SDL_CONTROLLER_BUTTON_X},
    {false, SDL_CONTROLLER_BUTTON_Y},
    {false, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {false, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {true, SDL_CONTROLLER_AXIS_TRIGGERLEFT},
    {true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
    {false, SDL_CONTROLLER_BUTTON_START},
    {false, SDL_CONTROLLER_BUTTON_BACK},
};
// A trigger counts as down past 30/255 of its travel, as XInput pads do.
constexpr int kTriggerThreshold = 30 * 32767 / 255;

// The test hooks' names for controller inputs, in their enum order.
constexpr int kPadButtonIds[] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,          SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,  SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};
constexpr int kPadAxisIds[] = {
    SDL_CONTROLLER_AXIS_LEFTX,       SDL_CONTROLLER_AXIS_LEFTY,
    SDL_CONTROLLER_AXIS_RIGHTX,      SDL_CONTROLLER_AXIS_RIGHTY,
    SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

struct HatPov {
    Uint8 hat;
    uint32_t pov;
};
constexpr HatPov kHatPov[] = {
    {SDL_HAT_UP, 0},          {SDL_HAT_RIGHTUP, 4500},  {SDL_HAT_RIGHT, 9000},
    {SDL_HAT_RIGHTDOWN, 13500}, {SDL_HAT_DOWN, 18000}, {SDL_HAT_LEFTDOWN, 22500},
    {SDL_HAT_LEFT, 27000},    {SDL_HAT_LEFTUP, 31500},
};
constexpr uint32_t kPovCentred = 0xFFFFFFFFu;

bool StartJoysticks() {
    // Both services are started together below, so testing one is enough.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return true;
    // The foreground test is the caller's: SDL must not drop input itself
    // while no window has focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
}

// No haptic service (common without a session's device access) only means no
// force feedback.
SDL_Haptic* OpenHaptic(SDL_Joystick* joy) {
    if (!SDL_WasInit(SDL_INIT_HAPTIC) && SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return nullptr;
    // The call returns -1 on an error, so only an exact 1 counts as yes.
    if (SDL_JoystickIsHaptic(joy) != 1) return nullptr;
    return SDL_HapticOpenFromJoystick(joy);
}

// The index is SDL's current device index and shifts as devices come and go; it is used at once
// and not kept. On failure the caller runs CloseHandles.
bool OpenIndex(PlatJoystick* j, int i) {
    if (SDL_IsGameController(i)) {
        j->pad = SDL_GameControllerOpen(i);
        if (!j->pad) return false;
        j->joy = SDL_GameControllerGetJoystick(j->pad);
    } else {
        j->joy = SDL_JoystickOpen(i);
        if (!j->joy) return false;
    }
    j->guid = SDL_JoystickGetGUID(j->joy);
    j->haptic = OpenHaptic(j->joy);
    return true;
}

// Leaves the record reusable and can be called again, since each handle is cleared. The haptic
// handle goes first because it was opened from the joystick.
void CloseHandles(PlatJoystick* j) {
    if (j->haptic) SDL_HapticClose(j->haptic);  // destroys its effects
    // The controller owns joy, so closing both would release the joystick twice.
    if (j->pad)
        SDL_GameControllerClose(j->pad);
    else if (j->joy)
        SDL_JoystickClose(j->joy);
    j->haptic = nullptr;
    j->pad = nullptr;
    j->joy = nullptr;
    // The sample buffers go only after SDL has dropped the effects that point at them.
    j->customData.clear();
}

// Compares instance ids, which tell apart two devices of the same model; their GUIDs can be equal.
bool HeldByOther(const PlatJoystick* j, SDL_JoystickID instance) {
    for (const PlatJoystick* o : g_open)
        if (o != j && o->joy && SDL_JoystickInstanceID(o->joy) == instance) return true;
    return false;
}

bool ValidAxis(const PlatJoystick* j, int axis) { return j && axis >= 0 && axis < 4; }

Sint16 PadAxis(SDL_GameController* pad, int axis) {
    return SDL_GameControllerGetAxis(pad, SDL_GameControllerAxis(axis));
}
bool PadButton(SDL_GameController* pad, int button) {
    return SDL_GameControllerGetButton(pad, SDL_GameControllerButton(button)) != 0;
}

// The D-pad steers at full deflection; the left stick otherwise.
int FoldDpad(SDL_GameController* pad, int negative, int positive, int stickAxis) {
    // With both directions held the negative one, left or up, wins.
    if (PadButton(pad, negative)) return -32768;
    if (PadButton(pad, positive)) return 32767;
    return PadAxis(pad, stickAxis);
}

// Reads the raw axes; present[a] false leaves that axis at 0, as the service
// reports an axis the device lacks.
void ReadAxes(PlatJoystick* j, int raw[4], bool present[4], PlatJoyRaw* r) {
    if (j->pad) {
        raw[0] = FoldDpad(j->pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                          SDL_CONTROLLER_AXIS_LEFTX);
        raw[1] = FoldDpad(j->pad, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                          SDL_CONTROLLER_AXIS_LEFTY);
        raw[2] = PadAxis(j->pad, SDL_CONTROLLER_AXIS_RIGHTX);
        raw[3] = PadAxis(j->pad, SDL_CONTROLLER_AXIS_RIGHTY);
        for (int a = 0; a < 4; ++a) present[a] = true;
        for (int b = 0; b < int(std::size(kPadButtons)); ++b) {
            const PadInput& in = kPadButtons[b];
            // A trigger is an axis in SDL, so its travel is compared with the threshold: 3854 is
            // still up, 3855 is down.
            const bool down = in.trigger ? PadAxis(j->pad, in.id) > kTriggerThreshold
                                         : PadButton(j->pad, in.id);
            r->buttons[b] = down ? 0x80 : 0;
        }
        return;
    }
    const int axes = SDL_JoystickNumAxes(j->joy);
    for (int a = 0; a < 4; ++a) {
        present[a] = a < axes;
        raw[a] = present[a] ? SDL_JoystickGetAxis(j->joy, a) : 0;
    }
    // Buttons past the 32nd are ignored.
    const int buttons = std::min(SDL_JoystickNumButtons(j->joy), 32);
    for (int b = 0; b < buttons; ++b) r->buttons[b] = SDL_JoystickGetButton(j->joy, b) ? 0x80 : 0;
    if (SDL_JoystickNumHats(j->joy) > 0) {
        const Uint8 hat = SDL_JoystickGetHat(j->joy, 0);
        // A centred hat matches no entry, so the centred value set by PlatJoyRead remains.
        for (const HatPov& h : kHatPov)
            if (h.hat == hat) r->pov = h.pov;
    }
}

// Rejects ids out of range and those already detached.
VirtualPad* FindVirtual(int id) {
    if (id < 0 || id >= int(g_virtuals.size()) || !g_virtuals[id].joy) return nullptr;
    return &g_virtuals[id];
}

// Microseconds to whole milliseconds, capped at 65535: 1500 gives 1, and 70 seconds gives the cap.
Uint16 Ms16(uint32_t us) { return Uint16(std::min<uint32_t>(us / 1000, 0xFFFF)); }
// Maps 0..10000 to 0..32767, so 5000 gives 16383. Limiting the level before the multiplication
// keeps the product from overflowing.
Uint16 Level16(uint32_t level) { return Uint16(std::min<uint32_t>(level, 10000) * 32767 / 10000); }
// The signed counterpart: -10000 gives -32767, not -32768, so both directions are equally strong.
Sint16 Signed16(int32_t level) {
    return Sint16(std::clamp(level, -10000, 10000) * 32767 / 10000);
}

// False when SDL2 or the device has no such effect.
bool BuildEffect(PlatJoystick* j, const PlatJoyEffect& e, SDL_HapticEffect* h,
                 std::vector<Uint16>* data) {
    std::memset(h, 0, sizeof *h);
    SDL_HapticDirection dir{};
    dir.type = SDL_HAPTIC_POLAR;
    // Hundredths of a degree, wrapped to one turn: 45000 becomes 9000.
    dir.dir[0] = Sint32(e.direction % 36000);
    // All ones means endless. It has to be caught before the division, which would turn it into a
    // finite length of about 71 minutes.
    const Uint32 length = e.durationUs == 0xFFFFFFFFu ? SDL_HAPTIC_INFINITY : e.durationUs / 1000;
    Uint16 type = 0;
    switch (e.kind) {
    case PLAT_FX_CONSTANT: type = SDL_HAPTIC_CONSTANT; break;
    case PLAT_FX_RAMP: type = SDL_HAPTIC_RAMP; break;
    case PLAT_FX_SINE: type = SDL_HAPTIC_SINE; break;
    case PLAT_FX_TRIANGLE: type = SDL_HAPTIC_TRIANGLE; break;
    case PLAT_FX_SAW_UP: type = SDL_HAPTIC_SAWTOOTHUP; break;
    case PLAT_FX_SAW_DOWN: type = SDL_HAPTIC_SAWTOOTHDOWN; break;
    case PLAT_FX_CUSTOM: type = SDL_HAPTIC_CUSTOM; break;
    default: return false;  // SDL2 has no square wave
    }
    // SDL's effect types are single bits, so the query result can be masked with the type.
    if (!j->haptic || !(SDL_HapticQuery(j->haptic) & type)) return false;
    h->type = type;
    switch (e.kind) {
    case PLAT_FX_CONSTANT:
        // These lists fill SDL's fields by position. The three zeros after the length are delay,
        // trigger button and interval.
        h->constant = {type, dir, length, 0, 0, 0, Signed16(e.levelA), Ms16(e.attackTimeUs),
                       Level16(e.attackLevel), Ms16(e.fadeTimeUs), Level16(e.fadeLevel)};
        break;
    case PLAT_FX_RAMP:
        h->ramp = {type, dir, length, 0, 0, 0, Signed16(e.levelA), Signed16(e.levelB),
                   Ms16(e.attackTimeUs), Level16(e.attackLevel), Ms16(e.fadeTimeUs),
                   Level16(e.fadeLevel)};
        break;
    case PLAT_FX_CUSTOM: {
        const uint32_t n = std::min<uint32_t>(e.samples ? e.sampleCount : 0, 0xFFFF);
        // At least one element, so data() gives SDL a real pointer even without samples.
        data->resize(n ? n : 1, 0);
        for (uint32_t i = 0; i < n; ++i) (*data)[i] = Uint16(Signed16(e.samples[i]));
        // SDL gets a pointer into the caller's vector, which must outlive the effect. The callers
        // move the vector into customData, and a move keeps the buffer's address.
        h->custom = {type, dir, length, 0, 0, 0, 1, Ms16(e.samplePeriodUs), Uint16(n),
                     data->data(), Ms16(e.attackTimeUs), Level16(e.attackLevel),
                     Ms16(e.fadeTimeUs), Level16(e.fadeLevel)};
        break;
    }
    default:
        h->periodic = {type, dir, length, 0, 0, 0, Ms16(e.periodUs), Signed16(e.levelA), 0, 0,
                       Ms16(e.attackTimeUs), Level16(e.attackLevel), Ms16(e.fadeTimeUs),
                       Level16(e.fadeLevel)};
        break;
    }
    return true;
}
}  // namespace

// Starts the joystick service on first use; a failed start counts as no devices.
int PlatJoyCount() { return StartJoysticks() ? SDL_NumJoysticks() : 0; }

PlatJoystick* PlatJoyOpen(int i) {
    if (i < 0 || i >= PlatJoyCount()) return nullptr;
    auto* j = new PlatJoystick;
    if (!OpenIndex(j, i)) {
        CloseHandles(j);
        delete j;
        return nullptr;
    }
    g_open.push_back(j);
    return j;
}

void PlatJoyClose(PlatJoystick* j) {
    if (!j) return;
    CloseHandles(j);
    g_open.erase(std::remove(g_open.begin(), g_open.end(), j), g_open.end());
    delete j;
}

// The records stay in the open list with null handles: reads return -1 until PlatJoyAcquire finds
// the device again. Virtual devices are dropped for good, along with their ids.
void PlatJoyShutdown() {
    for (PlatJoystick* j : g_open) CloseHandles(j);
    for (VirtualPad& v : g_virtuals)
        if (v.joy) SDL_JoystickClose(v.joy);
    g_virtuals.clear();
}

void PlatJoyGetCaps(PlatJoystick* j, PlatJoyCaps* caps) {
    if (!caps) return;
    *caps = PlatJoyCaps{};
    if (!j || !j->joy) return;
    caps->gameController = j->pad != nullptr;
    // A controller's D-pad is folded into the first two axes, so it is not reported as a hat.
    caps->hasHat = !j->pad && SDL_JoystickNumHats(j->joy) > 0;
    caps->forceFeedback = j->haptic != nullptr;
}

// Refuses lo above hi, since the rounding in PlatJoyMapAxis relies on a span that is not negative.
// Equal limits pin the axis to one value.
int PlatJoySetRange(PlatJoystick* j, int axis, int lo, int hi) {
    if (!ValidAxis(j, axis) || lo > hi) return -1;
    j->lo[axis] = lo;
    j->hi[axis] = hi;
    return 0;
}

// In ten-thousandths of the travel from the centre to one end: 1000 ignores the innermost tenth.
int PlatJoySetDeadZone(PlatJoystick* j, int axis, int deadZone) {
    if (!ValidAxis(j, axis) || deadZone < 0 || deadZone > 10000) return -1;
    j->deadZone[axis] = deadZone;
    return 0;
}

int PlatJoySetSaturation(PlatJoystick* j, int axis, int saturation) {
    if (!ValidAxis(j, axis) || saturation < 0 || saturation > 10000) return -1;
    j->saturation[axis] = saturation;
    return 0;
}

// Does nothing while the device is attached, otherwise searches for it again. Reopening drops the
// old handles and with them all effects, so effect ids from before are no longer valid and must be
// created anew.
int PlatJoyAcquire(PlatJoystick* j) {
    if (!j) return -1;
    if (j->joy && SDL_JoystickGetAttached(j->joy)) return 0;
    CloseHandles(j);
    if (!StartJoysticks()) return -1;
    // Back again: the same GUID, preferring an instance no other record holds.
    int fallback = -1;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
        if (std::memcmp(&j->guid, &guid, sizeof guid) != 0) continue;
        // With two identical pads, the free one is taken ahead of the one another record has open.
        if (!HeldByOther(j, SDL_JoystickGetDeviceInstanceID(i))) {
            fallback = i;
            break;
        }
        // The first match already in use is remembered in case no free one turns up; two records
        // then share a device.
        if (fallback < 0) fallback = i;
    }
    if (fallback < 0 || !OpenIndex(j, fallback)) {
        CloseHandles(j);
        return -1;
    }
    return 0;
}

// PlatJoyRead returns what SDL last gathered, so this comes before a round of reads.
void PlatJoyPoll() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_JoystickUpdate();
}

// On -1 the caller's structure is untouched; the result is built locally and copied at the end.
int PlatJoyRead(PlatJoystick* j, PlatJoyRaw* out) {
    if (!j || !out || !j->joy || !SDL_JoystickGetAttached(j->joy)) return -1;
    PlatJoyRaw r{};
    r.pov = kPovCentred;
    int raw[4] = {0, 0, 0, 0};
    bool present[4] = {false, false, false, false};
    ReadAxes(j, raw, present, &r);
    // An absent axis skips the mapping: a raw 0 would come out as the centre, 32768 in the default
    // range, rather than 0.
    for (int a = 0; a < 4; ++a)
        if (present[a])
            r.axis[a] = PlatJoyMapAxis(raw[a], j->lo[a], j->hi[a], j->deadZone[a], j->saturation[a]);
    *out = r;
    return 0;
}

// With range 0..65535, dead zone 1000 and saturation 9000, raw 16384 is 500015 millionths. Less
// the dead zone that is 400015 of 800000, or 500018, which maps to 49152. Raw 0 gives 32768, and
// 32767 gives 65535.
int PlatJoyMapAxis(int raw, int lo, int hi, int deadZone, int saturation) {
    // Fractions of the half range in millionths.
    constexpr int64_t kFull = 1000000;
    raw = std::clamp(raw, -32768, 32767);
    const int64_t dz = int64_t(std::clamp(deadZone, 0, 10000)) * 100;
    const int64_t sat = int64_t(std::clamp(saturation, 0, 10000)) * 100;
    // The negative side is one step longer, so each side has its own divisor and both ends reach
    // exactly one million.
    const int64_t m = raw >= 0 ? int64_t(raw) * kFull / 32767 : int64_t(raw) * kFull / 32768;
    int64_t a = m < 0 ? -m : m;
    if (a <= dz)
        a = 0;
    else if (sat <= dz || a >= sat)  // a saturation at or below the dead zone is a step
        a = kFull;
    else
        a = (a - dz) * kFull / (sat - dz);
    const int64_t s = m < 0 ? -a : a;
    // Taken in 64 bits, since the limits may lie further apart than an int can hold.
    const int64_t span = int64_t(hi) - lo;
    // Shifts -1..1 to 0..2 and scales it to the span. Adding kFull, half the divisor, rounds to
    // nearest.
    return int(lo + ((s + kFull) * span + kFull) / (2 * kFull));
}

// The returned id belongs to the haptic handle open now. A device without force feedback gives -1,
// as BuildEffect checks the handle.
int PlatJoyCreateEffect(PlatJoystick* j, const PlatJoyEffect* e) {
    if (!j || !e) return -1;
    SDL_HapticEffect h;
    std::vector<Uint16> data;
    if (!BuildEffect(j, *e, &h, &data)) return -1;
    const int id = SDL_HapticNewEffect(j->haptic, &h);
    if (id < 0) return -1;
    if (e->kind == PLAT_FX_CUSTOM) j->customData[id] = std::move(data);
    return id;
}

// The kind must be one the device supports; on failure the old sample buffer stays in place.
int PlatJoyUpdateEffect(PlatJoystick* j, int effect, const PlatJoyEffect* e) {
    if (!j || !e || !j->haptic) return -1;
    SDL_HapticEffect h;
    std::vector<Uint16> data;
    if (!BuildEffect(j, *e, &h, &data)) return -1;
    if (SDL_HapticUpdateEffect(j->haptic, effect, &h) != 0) return -1;
    // Only now may the old samples go: until the update succeeded, SDL's effect could still point
    // at them.
    if (e->kind == PLAT_FX_CUSTOM) j->customData[effect] = std::move(data);
    return 0;
}

int PlatJoyStartEffect(PlatJoystick* j, int effect) {
    if (!j || !j->haptic) return -1;
    // Plays one pass; a longer run comes from the effect's own duration.
    return SDL_HapticRunEffect(j->haptic, effect, 1) == 0 ? 0 : -1;
}

int PlatJoyStopEffect(PlatJoystick* j, int effect) {
    if (!j || !j->haptic) return -1;
    return SDL_HapticStopEffect(j->haptic, effect) == 0 ? 0 : -1;
}

void PlatJoyDestroyEffect(PlatJoystick* j, int effect) {
    if (!j || !j->haptic) return;
    // The effect goes before its samples, so SDL never holds a pointer to freed memory.
    SDL_HapticDestroyEffect(j->haptic, effect);
    j->customData.erase(effect);
}

// Returns a test id, not an SDL index. A game controller gets SDL's full set of axes and buttons,
// and the three counts are then ignored.
int PlatTestAttachJoystick(bool gameController, int axes, int buttons, int hats) {
    if (!StartJoysticks()) return -1;
    const int index =
        gameController
            ? SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0)
            : SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats);
    if (index < 0) return -1;
    VirtualPad v;
    v.joy = SDL_JoystickOpen(index);
    if (!v.joy) {
        SDL_JoystickDetachVirtual(index);
        return -1;
    }
    v.instance = SDL_JoystickInstanceID(v.joy);
    v.gameController = gameController;
    g_virtuals.push_back(v);
    return int(g_virtuals.size()) - 1;
}

// The device index may have changed since attaching, so the device is looked up by its instance
// id.
void PlatTestDetachJoystick(int id) {
    VirtualPad* v = FindVirtual(id);
    if (!v) return;
    SDL_JoystickClose(v->joy);
    v->joy = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == v->instance) SDL_JoystickDetachVirtual(i);
}

void PlatTestSetJoyAxis(int id, int axis, int value) {
    VirtualPad* v = FindVirtual(id);
    if (!v) return;
    // For controllers the axis is a position in kPadAxisIds; for plain joysticks it is SDL's own
    // axis number.
    if (v->gameController) {
        if (axis < 0 || axis >= int(std::size(kPadAxisIds))) return;
        axis = kPadAxisIds[axis];
        // A trigger's 0..32767 lies on the virtual axis's full range.
        if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
            value = std::clamp(value, 0, 32767) * 2 - 32768;
    }
    // The new value shows up in PlatJoyRead after the next update of SDL's joysticks.
    SDL_JoystickSetVirtualAxis(v->joy, axis, Sint16(std::clamp(value, -32768, 32767)));
}

// Controller buttons follow kPadButtonIds, not the order PlatJoyRead reports: Back is 4 here but
// comes out as button 9.
void PlatTestSetJoyButton(int id, int button, bool down) {
    VirtualPad* v = FindVirtual(id);
    if (!v) return;
    if (v->gameController) {
        if (button < 0 || button >= int(std::size(kPadButtonIds))) return;
        button = kPadButtonIds[button];
    }
    SDL_JoystickSetVirtualButton(v->joy, button, down ? SDL_PRESSED : SDL_RELEASED);
}

// Takes the eight angles of kHatPov, such as 4500 for up and right; any other value centres the
// hat.
void PlatTestSetJoyHat(int id, int hat, uint32_t pov) {
    VirtualPad* v = FindVirtual(id);
    if (!v) return;
    Uint8 bits = SDL_HAT_CENTERED;
    for (const HatPov& h : kHatPov)
        if (h.pov == pov) bits = h.hat;
    SDL_JoystickSetVirtualHat(v->joy, hat, bits);
}
