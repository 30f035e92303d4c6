/*
 * Fills input records for pads 0 and 1 from a scripted feed, a joystick or the keyboard, in that
 * order of preference. PfBeginPadFrame marks the slots present, then PfReadPad samples a pad and
 * remembers its joystick state. PfIsAnyStickMoved looks at those remembered states, so it reflects
 * the latest reads and must come after them.
 */
#include "k3/shell/pf_pad.h"

#include "gwlib/src/joy.h"
#include "gwlib/src/key.h"

namespace {
uint8_t g_connected[kPadSlots];
uint8_t g_active[kPadSlots];
uint8_t g_padOption = 0;
uint8_t g_comboOption = 0;
int32_t g_firstFrame = 0;
JoyState* g_lastJoy[kPadSlots];  // slots 2 and 3 are never read and stay null

// The held word is set by feeding, while lastHeld moves on when the pad is read; their difference
// gives the edges.
struct PadFeed {
    bool on;
    int16_t stickX, stickY;
    uint32_t held, lastHeld;
    bool analog;  // analog words as fed, not from the held word
    int16_t analogA, analogB;
};
PadFeed g_feed[2];

bool ValidSlot(int pad) { return pad >= 0 && pad < kPadSlots; }
}  // namespace

bool PfBeginPadFrame() {
    if (!g_firstFrame) {
        PfSetPadComboOption(g_comboOption);
        g_firstFrame = 1;
    }
    // Runs on every call, so a slot switched off with PfSetPadActive is active again from the next
    // frame.
    for (int i = 0; i < kPadSlots; ++i) g_connected[i] = g_active[i] = 1;
    return true;
}

int PfSetPadActive(int pad, uint8_t flag) {
    if (ValidSlot(pad)) g_active[pad] = flag;
    return pad;
}

bool PfIsPadConnected(int pad) { return ValidSlot(pad) && g_connected[pad]; }
bool PfIsPadActive(int pad) { return ValidSlot(pad) && g_active[pad]; }

// For a pad other than 0 or 1 the record is left untouched, so callers should not rely on it being
// cleared.
void PfReadPad(PadRecord* r, int pad) {
    if (!r || pad < 0 || pad > 1) return;
    if (g_feed[pad].on) {
        PadFeed& f = g_feed[pad];
        r->stickX = f.stickX;
        r->stickY = f.stickY;
        r->held = f.held;
        // From 0x40 to 0xC0 gives pressed 0x80 and released 0.
        r->pressed = f.held & ~f.lastHeld;
        r->released = f.lastHeld & ~f.held;
        // A second read without new input therefore reports no edges.
        f.lastHeld = f.held;
        r->analogA = f.analog ? f.analogA : (r->held & 0x80) ? 255 : 0;
        r->analogB = f.analog ? f.analogB : (r->held & 0x40) ? 255 : 0;
        return;
    }
    JoyState* js = JoyRead(pad);
    g_lastJoy[pad] = js;
    // Without joystick 0 the keyboard drives pad 0 only.
    if (!g_lastJoy[0] && pad == 1) return;
    // Pad 1 also gets here when joystick 0 exists but joystick 1 does not, and then takes the
    // keyboard.
    if (!js) {
        const KeyState* k = KeyRead();
        r->stickX = 0;
        r->stickY = 0;
        r->held = k->held;
        r->pressed = k->pressed;
        r->released = k->released;
    } else {
        // Sign-extends the low byte: 0xF0 becomes -16.
        r->stickX = int16_t(int8_t(js->x));
        r->stickY = int16_t(int8_t(js->y));
        r->held = js->held;
        r->pressed = js->pressed;
        r->released = js->released;
    }
    r->analogA = (r->held & 0x80) ? 255 : 0;
    r->analogB = (r->held & 0x40) ? 255 : 0;
}

// Covers joysticks alone: keyboard and fed input do not count. A button counts when newly pressed,
// a stick as long as it is off centre.
bool PfIsAnyStickMoved() {
    for (const JoyState* js : g_lastJoy)
        if (js && (js->pressed != 0 || js->x != 0 || js->y != 0)) return true;
    return false;
}

bool PfIsFirstPadPresent() {
    // Reading joystick 0 again here would recompute its edge words and lose a
    // press that began since the pad poll.
    return JoyIsOpen(0);
}

uint8_t PfSetPadOption(uint8_t option) { return g_padOption = option; }
uint8_t PfGetPadOption() { return g_padOption; }
uint8_t PfSetPadComboOption(uint8_t option) { return g_comboOption = option; }
uint8_t PfGetPadComboOption() { return g_comboOption; }
void PfStateHook(int) {}
void PfSoundStopHook() {}
void PfStubEmptyB() {}

void PfSetPadFeed(int pad, bool on) {
    if (pad < 0 || pad > 1) return;
    // Clears lastHeld as well, so buttons in the first word fed count as pressed.
    g_feed[pad] = PadFeed{on, 0, 0, 0, 0, false, 0, 0};
}

// Replaces the pending sample and leaves lastHeld alone. Feeding twice between reads loses the
// first sample, and nothing fed is read until PfSetPadFeed turns the feed on.
void PfFeedPad(int pad, int16_t stickX, int16_t stickY, uint32_t held) {
    if (pad < 0 || pad > 1) return;
    g_feed[pad].stickX = stickX;
    g_feed[pad].stickY = stickY;
    g_feed[pad].held = held;
    g_feed[pad].analog = false;
}

void PfFeedPadAnalog(int pad, int16_t stickX, int16_t stickY, uint32_t held, int16_t analogA,
                     int16_t analogB) {
    // Must come first, because PfFeedPad clears the analog flag set below.
    PfFeedPad(pad, stickX, stickY, held);
    if (pad < 0 || pad > 1) return;
    g_feed[pad].analog = true;
    g_feed[pad].analogA = analogA;
    g_feed[pad].analogB = analogB;
}

void PfResetPads() {
    for (int i = 0; i < kPadSlots; ++i) {
        g_connected[i] = g_active[i] = 0;
        g_lastJoy[i] = nullptr;
    }
    g_padOption = g_comboOption = 0;
    g_firstFrame = 0;
    for (PadFeed& f : g_feed) f = PadFeed{};
}
