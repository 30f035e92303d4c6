// Pads: the two joysticks and the keyboard turned into logical pads.
#pragma once

#include <cstdint>

struct JoyState;

// One input sample; also the sample of the ghost and demo files, byte for byte.
struct PadRecord {
    int16_t analogA;  // 255 while 0x80 is held
    int16_t analogB;  // 255 while 0x40 is held
    int16_t stickX;   // -128..127, 0 from the keyboard
    int16_t stickY;
    uint32_t held;
    uint32_t pressed;
    uint32_t released;
};
static_assert(sizeof(PadRecord) == 20);

inline constexpr int kPadSlots = 4;

bool PfBeginPadFrame();
int PfSetPadActive(int pad, uint8_t flag);
bool PfIsPadConnected(int pad);
bool PfIsPadActive(int pad);
void PfReadPad(PadRecord* r, int pad);
bool PfIsAnyStickMoved();
bool PfIsFirstPadPresent();
uint8_t PfSetPadOption(uint8_t option);
uint8_t PfGetPadOption();
uint8_t PfSetPadComboOption(uint8_t option);
uint8_t PfGetPadComboOption();
void PfStateHook(int value);
void PfSoundStopHook();
void PfStubEmptyB();

// A scripted feed for pads 0 and 1, read by PfReadPad in place of the
// joysticks and the keyboard: the race harness drives races through it. The
// pressed and released words come from the held word against the previous
// read, as a joystick read makes them. The game never sets it.
void PfSetPadFeed(int pad, bool on);
void PfFeedPad(int pad, int16_t stickX, int16_t stickY, uint32_t held);
// The same with the analog words given instead of taken from the held word,
// as a pad with analog buttons gives them.
void PfFeedPadAnalog(int pad, int16_t stickX, int16_t stickY, uint32_t held, int16_t analogA,
                     int16_t analogB);

// Every pad slot, option and feed as at program start (tests).
void PfResetPads();
