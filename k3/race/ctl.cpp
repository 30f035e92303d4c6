/*
 * Turns pad input into per-racer controls and menu codes. CtlPollPads refreshes g_pads, and later
 * readers take samples through CtlGetPad, which also consumes the window's pause request. CtlInit
 * must run before the racer updates, because it sets g_ctx, shares g_controls with the race
 * context and gives humans their button masks. Live and replayed samples both go through MapPad to
 * the land, sea or sky mapping, while computer racers get their values from the Ai drive
 * functions. The race updates strip the buttons and stick they used from g_pads, so the order of
 * readers within a frame matters.
 */
#include "k3/race/ctl.h"

#include <algorithm>
#include <cmath>

#include "k3/combat/fx.h"
#include "k3/combat/lock.h"
#include "k3/combat/se.h"
#include "k3/combat/wpn.h"
#include "k3/race/ai.h"
#include "k3/race/ghost.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "k3/shell/game.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_pad.h"

namespace {
constexpr uint32_t kUp = 0x40000, kDown = 0x20000, kLeft = 0x10000, kRight = 0x8000;
constexpr uint32_t kConfirm = 0x4000, kBack = 0x2000, kStart = 0x10;
// Primary shares its bit with confirm and special with back, so a fire press left in the pad would
// also read as a menu code.
constexpr uint32_t kViewMask = 0x200, kSpecialMask = 0x2000, kPrimaryMask = 0x4000,
                   kActionMask = 0x400;
// View, start, primary fire, special fire and action: taken by the race controls.
constexpr uint32_t kConsumed = 0x6610;

PadRecord g_pads[kPadSlots];
PadRecord g_prevPads[kPadSlots];
// Held bits as last read from the device, kept apart from g_prevPads because StripPad removes the
// combo buttons from the stored pads. Compared with a stripped record, a combo kept down would
// look new at every poll.
uint32_t g_lastHeld[2];

ControlRecord g_controls[kRaceMaxRacers];
RaceContext* g_ctx = nullptr;

struct HumanMasks {
    uint32_t view, special, primary, action;
};
HumanMasks g_masks[kRaceMaxRacers];

// Auto-repeat memory per pad slot: last is the held code being tracked (0 for none), hold counts
// the reads since it was last reported, and delay sets the wait in steps of four reads.
struct MenuReader {
    int32_t last[kPadSlots];
    int32_t hold[kPadSlots];
    int32_t delay[kPadSlots] = {1, 1, 1, 1};
};
// Separate memories, so that a read through one entry point does not advance or reset the repeat
// count of another.
MenuReader g_menuAny, g_menuPad, g_menuRace;

bool ValidSlot(int pad) { return pad >= 0 && pad < kPadSlots; }
int32_t GameMode() { return GameInfoGet(0, 0, 0); }
bool DemoRunning() { return g_ctx->demoNumber != -1; }

using Pad = PadRecord;

Pad ReadPad(int pad) {
    Pad p;
    CtlGetPad(pad, &p.held, &p.pressed, &p.released, &p.stickX, &p.stickY, &p.analogA, &p.analogB);
    return p;
}

// Adds a stick direction to held, and to pressed when it was not held before.
void AddDirection(PadRecord* r, uint32_t prevHeld, uint32_t bit) {
    r->held |= bit;
    if (!(prevHeld & bit)) r->pressed |= bit;
}

// Tells CtlReadMenuAnyPad how a code arose: kPress is a button edge, kNew a direction just taken
// up, kRepeat the auto-repeat of a held one.
enum class MenuRead { kNone, kPress, kNew, kRepeat };

struct MenuPress {
    uint32_t mask;
    int code;
};
// Presses come first, in this order, even over a held direction.
constexpr MenuPress kMenuPresses[] = {
    {kConfirm, 5},
    {kBack, 6},
    {kStart, 7},
};

// Returns 0 when there is nothing to report, which includes a held direction still waiting for its
// repeat. Codes 1 to 4 are up, down, left and right, 5 to 7 the presses, 8 and 9 the analog
// inputs.
int ReadMenuCode(MenuReader* m, int pad, MenuRead* how) {
    const Pad p = ReadPad(pad);
    *how = MenuRead::kPress;
    for (const MenuPress& press : kMenuPresses) {
        if (p.pressed & press.mask) {
            // Forgetting the direction makes one that is still held count as new on the next read,
            // with the full first delay.
            m->last[pad] = 0;
            m->hold[pad] = 0;
            return press.code;
        }
    }
    int code = 0;
    // Analog input outranks the directions. The unsigned cast makes a negative value count as a
    // large deflection.
    if (uint16_t(p.analogA) >= 64) code = 8;
    else if (uint16_t(p.analogB) >= 64) code = 9;
    else if (p.held & kUp) code = 1;
    else if (p.held & kDown) code = 2;
    else if (p.held & kLeft) code = 3;
    else if (p.held & kRight) code = 4;
    *how = MenuRead::kNone;
    if (code == 0) {
        m->last[pad] = 0;
        m->hold[pad] = 0;
        return 0;
    }
    if (code != m->last[pad]) {
        m->last[pad] = code;
        m->hold[pad] = 0;
        // A new code starts at 3, so the first repeat needs hold to pass 12, the next 8, and from
        // then on 4.
        m->delay[pad] = 3;
        *how = MenuRead::kNew;
        return code;
    }
    // Held: repeats after 13, 9, 5, 5 ... further reads.
    if (++m->hold[pad] > 4 * m->delay[pad]) {
        m->hold[pad] = 0;
        m->delay[pad] = std::max(m->delay[pad] - 1, 1);
        *how = MenuRead::kRepeat;
        return code;
    }
    return 0;
}

int ReadMenuOne(MenuReader* m, int pad) {
    MenuRead how;
    return ReadMenuCode(m, pad, &how);
}

// Analog values are read unsigned; a crafted file can exceed 255.
float AnalogUnit(int16_t v) { return std::clamp(float(uint16_t(v)) / 255.0f, 0.0f, 1.0f); }

// One frame of steering. Reversing moves twice as fast as steering further;
// a stick caps the steering on its own side at its deflection.
float Steer(float s, int16_t stickX, uint32_t held) {
    // A nonzero stick hides the direction bits. With s = 0.45 and v = 0.5 a step gives 0.55, cut
    // back to 0.5; with s = -0.3 the step towards the right is 0.2 and gives -0.1.
    if (stickX != 0) {
        const float v = float(stickX) / 127.0f;
        if (v > 0.0f) {
            if (s < 0.0f) s += 0.2f;
            else s = std::min(s + 0.1f, 1.0f);
            if (s > v) s = v;
        } else {
            if (s > 0.0f) s -= 0.2f;
            else s = std::max(s - 0.1f, -1.0f);
            if (s < v) s = v;
        }
    } else if (held & kRight) {
        if (s < 0.0f) s += 0.2f;
        else s = std::min(s + 0.1f, 1.0f);
    } else if (held & kLeft) {
        if (s > 0.0f) s -= 0.2f;
        else s = std::max(s - 0.1f, -1.0f);
    } else if (s > 0.1f) {
        // With no input, steering returns to the centre by 0.1 a call; anything within 0.1 of it
        // snaps to 0, so it cannot swing around the centre.
        s -= 0.1f;
    } else if (s < -0.1f) {
        s += 0.1f;
    } else {
        s = 0.0f;
    }
    return s;
}

// Primary fires for as long as it is held, special only on the press and only when LockCanFire
// agrees.
void FireWeapons(int n, uint32_t held, uint32_t pressed) {
    if (!g_ctx->combat) return;
    if (held & g_masks[n].primary) FxFire(0, n, 0);
    else FxRelease(0, n);
    // Checked after the primary fire above, so a fire lock ends with a release even while the
    // button is down.
    if (WpnIsFireLocked()) FxRelease(0, n);
    else if (LockCanFire() && (pressed & g_masks[n].special)) FxFire(0, n, 1);
}

void MapPad(int n, const Pad& p) {
    // Only the land mapping receives analog A, its brake; the sea and sky mappings leave the brake
    // as CtlInit set it.
    switch (g_ctx->courseClass) {
    case 1: CtlMapSea(n, p.held, p.pressed, p.released, p.analogB, p.stickX, p.stickY); break;
    case 2: CtlMapSky(n, p.held, p.pressed, p.released, p.analogB, p.stickX, p.stickY); break;
    default:
        CtlMapLand(n, p.held, p.pressed, p.released, p.analogA, p.analogB, p.stickX, p.stickY);
        break;
    }
}

// No later reader of this frame sees the race buttons or the stick again.
void StripPad(int pad) {
    // The direction bits are not in kConsumed and stay in held. The next poll needs them there to
    // tell a stick still pushed over from a new press.
    CtlClearPadButtons(pad, kConsumed);
    CtlClearPadAxes(pad);
}
}  // namespace

// Fills slots 0 and 1; higher slots stay idle. Returns false in the poll where the five kConsumed
// buttons first are all down with the combo option on, leaving any later pad unpolled.
bool CtlPollPads() {
    for (int pad = 0; pad < 2; ++pad) {
        PadRecord& r = g_pads[pad];
        g_prevPads[pad] = r;
        // Cleared before the checks, so a pad that goes away reads as idle instead of keeping its
        // last buttons down.
        r = PadRecord{};
        if (!PfIsPadActive(pad) || !PfIsPadConnected(pad)) continue;
        PfReadPad(&r, pad);
        if (PfGetPadComboOption() == 1) {
            const bool combo = (r.held & kConsumed) == kConsumed &&
                               (g_lastHeld[pad] & kConsumed) != kConsumed;
            g_lastHeld[pad] = r.held;
            if (combo) return false;
        }
        const uint32_t prevHeld = g_prevPads[pad].held;
        // The stick also acts as direction buttons: -65 sets left and 64 sets right, while -64 and
        // 63 do not. Negative Y is up.
        if (r.stickX < -64) AddDirection(&r, prevHeld, kLeft);
        if (r.stickX > 63) AddDirection(&r, prevHeld, kRight);
        if (r.stickY < -64) AddDirection(&r, prevHeld, kUp);
        if (r.stickY > 63) AddDirection(&r, prevHeld, kDown);
    }
    return true;
}

void CtlGetPad(int pad, uint32_t* held, uint32_t* pressed, uint32_t* released, int16_t* stickX,
               int16_t* stickY, int16_t* analogA, int16_t* analogB) {
    static const PadRecord kIdle{};
    // An invalid slot reads as idle but still takes a waiting pause request.
    const PadRecord& r = ValidSlot(pad) ? g_pads[pad] : kIdle;
    *held = r.held;
    *pressed = r.pressed;
    // The window's pause request reaches the first pad read after it as a start press.
    if (GameGetPauseRequest()) *pressed |= kStart;
    // Cleared on every read, so a second read in the same frame no longer sees the request. A
    // caller that reads twice must save it first.
    GameClearPauseRequest();
    *released = r.released;
    *stickX = r.stickX;
    *stickY = r.stickY;
    *analogA = r.analogA;
    *analogB = r.analogB;
}

void CtlClearPadButtons(int pad, uint32_t mask) {
    if (!ValidSlot(pad)) return;
    g_pads[pad].held &= ~mask;
    g_pads[pad].pressed &= ~mask;
}

void CtlClearPadAxes(int pad) {
    if (!ValidSlot(pad)) return;
    g_pads[pad].stickX = 0;
    g_pads[pad].stickY = 0;
}

// A press or a repeat wins at once and leaves the later pads unread, so their repeat counts stand
// still. New directions wait until all pads were looked at, and the last one found is returned.
int CtlReadMenuAnyPad() {
    int remembered = 0;
    for (int pad = 0; pad < kPadSlots; ++pad) {
        if (!PfIsPadConnected(pad)) continue;
        MenuRead how;
        const int code = ReadMenuCode(&g_menuAny, pad, &how);
        if (how == MenuRead::kPress || how == MenuRead::kRepeat) return code;
        if (how == MenuRead::kNew) remembered = code;
    }
    return remembered;
}

int CtlReadMenuPad(int pad) {
    if (!ValidSlot(pad) || !PfIsPadConnected(pad)) return 0;
    return ReadMenuOne(&g_menuPad, pad);
}

int CtlReadMenuRacePad(int pad) {
    if (!ValidSlot(pad) || !PfIsPadActive(pad)) return 0;
    return ReadMenuOne(&g_menuRace, pad);
}

// Reads through CtlGetPad, so a waiting pause request counts as start on the first connected pad
// and is used up here.
bool CtlNoStartPressed() {
    for (int pad = 0; pad < kPadSlots; ++pad)
        if (PfIsPadConnected(pad) && (ReadPad(pad).pressed & kStart)) return false;
    return true;
}

void CtlInit(RaceContext* context, const uint32_t padMap[10]) {
    g_ctx = context;
    context->controls = g_controls;
    AiInit(context);
    context->watched = 0;
    // Bounds the loop to g_controls, whatever count the context carries.
    const int racers = std::clamp(context->racerCount, 0, kRaceMaxRacers);
    for (int i = 0; i < racers; ++i) {
        ControlRecord& c = g_controls[i];
        const bool human = i < context->humanCount;
        c.controller = human ? uint32_t(i) : kCtlComputer;
        c.pauseOwner = 0;
        c.spare0 = 0;
        c.spareByte = 0;
        c.spare1 = 0;
        c.action = 0;
        c.throttle = 0.0f;
        c.steering = 0.0f;
        // The computer control writes no brake: a slot a human braked in must not keep it.
        c.brake = 0.0f;
        c.hudShown = (context->kind == 1 && context->demoNumber == -1) ? 0 : 1;
        // Modes from 6 up hand the choice to CtlUpdateAutoView; lower ones stay until something
        // sets them.
        c.viewMode = context->kind == 0 ? 1 : 6;
        c.padMap = padMap[i];
        // Slots of computer racers keep whatever masks they had, since CtlUpdateCpu reads none.
        if (human) g_masks[i] = {kViewMask, kSpecialMask, kPrimaryMask, kActionMask};
    }
}

namespace {
// The human control's side step on an action press, outside the record modes
// (where the press steps the ghost view instead).
void RequestSideStepOnAction(int n, uint32_t pressed, int32_t mode) {
    if ((pressed & g_masks[n].action) && mode != 8 && mode != 2 && g_ctx->raceTimer > 0)
        RcrRequestSideStep(n, 1);
}
}  // namespace

// Runs one frame for a human racer, paused or not. While paused, only the racer whose pauseOwner
// is set can resume; the input of the others is dropped.
bool CtlUpdateHuman(int n) {
    ControlRecord& c = g_controls[n];
    // Taken before ReadPad, which clears the request. The menu read in the paused branch comes
    // second and would miss it.
    const bool request = GameGetPauseRequest() != 0;
    const int32_t mode = GameMode();
    const int pad = int(c.controller);
    Pad p = ReadPad(pad);
    const HumanMasks& m = g_masks[n];
    if (g_ctx->paused) {
        if (!c.pauseOwner) {
            StripPad(pad);
            return true;
        }
        if ((p.pressed & m.view) && (p.pressed & m.action)) RaceToggleSpareFlag();
        const int code = request ? 7 : CtlReadMenuRacePad(pad);
        if (code == 7) {
            SeHookControl(6);
            RaceTogglePause();
            RaceClearSpareFlag();
            c.pauseOwner ^= 1;
        }
        p = Pad{};
    } else {
        c.spare0 = 0;
        if (p.pressed & kStart) {
            RaceTogglePause();
            c.pauseOwner ^= 1;
        }
        if (p.pressed & m.view) {
            // Cycles through 0, 1, 2, 3; an automatic mode of 6 or more goes to 0 on the first
            // press.
            if (++c.viewMode > 3) c.viewMode = 0;
            RcamResetOffsets(n);
        }
        if ((p.pressed & m.action) && (mode == 8 || mode == 2))
            if (++g_ctx->ghostViewMode > 2) g_ctx->ghostViewMode = 0;
        // Only a press the recorder keeps asks for a side step here: the
        // replay grants it from the recorded sample, even in the air.
        if (!g_ctx->paused) RequestSideStepOnAction(n, p.pressed, mode);
    }
    // A pause lifted just now records and maps an idle sample.
    if (!g_ctx->paused) {
        // paused is tested again because RaceTogglePause may have changed it above. In mode 8
        // racer 1 is driven but not recorded.
        if (!(mode == 8 && n == 1))
            GhostRecordPad(n, p.held, p.pressed, p.released, p.stickX, p.stickY, p.analogA,
                           p.analogB);
        MapPad(n, p);
    }
    StripPad(pad);
    return true;
}

// Feeds the recorded sample through the same side step and mapping calls as live input, without
// touching the pads.
void CtlUpdateReplay(int n) {
    Pad p;
    GhostReadPad(n, &p.held, &p.pressed, &p.released, &p.stickX, &p.stickY, &p.analogA, &p.analogB);
    RequestSideStepOnAction(n, p.pressed, GameMode());
    MapPad(n, p);
}

// Returns false on a start press, before the pad is stripped, so that press stays visible to later
// readers.
bool CtlUpdateWatch(int n) {
    ControlRecord& c = g_controls[n];
    const int pad = int(c.controller);
    const Pad p = ReadPad(pad);
    const HumanMasks& m = g_masks[n];
    if (p.pressed & kStart) return false;
    if ((p.pressed & m.view) && !DemoRunning()) {
        // The view belongs to the watched racer, while the display switch below is that of racer
        // n. Modes other than 2 and those from 6 up stay as they are.
        uint32_t& view = g_controls[g_ctx->watched].viewMode;
        if (view >= 6) view = 2;
        else if (view == 2) view = 6;
    }
    if (p.pressed & m.action) c.hudShown ^= 1;
    const int32_t mode = GameMode();
    if ((p.pressed & m.primary) && mode != 8 && mode != 2 && !DemoRunning())
        g_ctx->watched = g_ctx->watched == 0 ? 1 : 0;
    StripPad(pad);
    return true;
}

void CtlUpdateCpu(int n) {
    if (g_ctx->paused) return;
    ControlRecord& c = g_controls[n];
    if (!RcrGetState(n)->released) {
        // Until the racer is released it holds full throttle and straight steering, and the Ai
        // functions are not asked.
        c.throttle = 1.0f;
        c.steering = 0.0f;
    } else {
        // The drive functions start from the last values, so one that leaves a value alone keeps
        // it; action starts at 0 each time.
        float throttle = c.throttle, steering = c.steering;
        uint8_t action = 0;
        const bool combat = g_ctx->combat != 0;
        switch (g_ctx->courseClass) {
        case 1:
            // These two courses use the narrow driver even in combat.
            if (g_ctx->courseId == 9 || g_ctx->courseId == 12)
                AiDriveSeaNarrow(n, &throttle, &steering, &action);
            else if (combat) AiDriveSeaBattle(n, &throttle, &steering, &action);
            else AiDriveSea(n, &throttle, &steering, &action);
            break;
        case 2:
            if (combat) AiDriveSkyBattle(n, &throttle, &steering, &action);
            else AiDriveSky(n, &throttle, &steering, &action);
            break;
        default:
            if (combat) AiDriveLandBattle(n, &throttle, &steering, &action);
            else AiDriveLand(n, &throttle, &steering, &action);
            break;
        }
        c.throttle = throttle;
        c.steering = steering;
        c.action = action;
    }
    // Once the race is decided the throttle is held to 0.3: a full 1.0 becomes 0.3, a negative
    // value 0.
    if (g_ctx->decided) c.throttle = std::clamp(c.throttle, 0.0f, 0.3f);
}

void CtlUpdateAutoView(int n) {
    ControlRecord& c = g_controls[n];
    if (c.viewMode < 6) return;
    const RacerState* r = RcrGetState(n);
    // The result replaces the mode, so a value below 6 ends the automatic choice until the mode is
    // set to 6 or more again.
    c.viewMode = uint32_t(GameMode() == 4 ? AiGetGridCellValue(r->pos) : AiGetZoneAtNode(r->node[0]));
}

void CtlSetViewMode(int n, uint32_t mode) { g_controls[n].viewMode = mode; }
void CtlSetRecordWord(int n, uint32_t value) { g_controls[n].recordWord = value; }

void CtlMapLand(int n, uint32_t held, uint32_t pressed, uint32_t, int16_t analogA,
                int16_t analogB, int16_t stickX, int16_t) {
    ControlRecord& c = g_controls[n];
    FireWeapons(n, held, pressed);
    // In the air only the throttle is cut; steering, brake and action stay.
    if (RcrGetState(n)->airborne != 0) {
        c.throttle = 0.0f;
        return;
    }
    c.throttle = AnalogUnit(analogB);
    c.brake = AnalogUnit(analogA);
    c.action = 0;
    if (pressed & g_masks[n].action) {
        c.action = 1;
        const int32_t mode = GameMode();
        if (g_ctx->raceTimer > 0 && mode != 8 && mode != 2) RcrRequestSideStep(n, 1);
    }
    // A fire lock freezes the steering at its last value, while throttle, brake and action above
    // have already been updated.
    if (WpnIsFireLocked()) return;
    c.steering = Steer(c.steering, stickX, held);
}

void CtlMapSea(int n, uint32_t held, uint32_t pressed, uint32_t, int16_t analogB, int16_t,
               int16_t) {
    ControlRecord& c = g_controls[n];
    FireWeapons(n, held, pressed);
    c.throttle = AnalogUnit(analogB);
    c.action = (pressed & g_masks[n].action) ? 1 : 0;
    if (WpnIsFireLocked()) return;
    // Passing 0 for the stick makes Steer use the direction bits, which CtlPollPads also sets from
    // a stick pushed far enough. Steering therefore builds up in steps without a deflection cap.
    c.steering = Steer(c.steering, 0, held);
    if (RcrGetState(n)->airborne != 0) c.steering = 0.0f;
}

void CtlMapSky(int n, uint32_t held, uint32_t pressed, uint32_t, int16_t, int16_t, int16_t) {
    ControlRecord& c = g_controls[n];
    c.throttle = (held & g_masks[n].primary) ? 1.0f : 0.0f;
    c.action = (pressed & g_masks[n].action) ? 1 : 0;
    c.steering = Steer(c.steering, 0, held);
    // Steering costs thrust: at 0.25 either way half the throttle is left, and from 0.5 on none.
    // It uses the steering just computed, so the order of these lines matters.
    c.throttle *= std::clamp(1.0f - 2.0f * std::abs(c.steering), 0.0f, 1.0f);
}
