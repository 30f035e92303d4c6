// Joysticks: two devices read as pad type, axis bytes, POV and button words.
#pragma once

#include <cstdint>

struct PlatWindow;

struct JoyState {
    uint16_t padType;  // 0 when closed
    uint8_t x, y, z, rz;
    uint16_t pov;  // 0 centred, 1..8 for 0, 45, ..., 315 degrees
    uint32_t held;
    uint32_t notHeld;
    uint32_t pressed;
    uint32_t released;
};

int JoyInit(PlatWindow* window, uint16_t* padType, int device);
void JoyExit(int device);
// Null when the device is not open.
JoyState* JoyRead(int device);
// Whether the device is open, without reading it.
bool JoyIsOpen(int device);
void JoyClearState(JoyState* s);
