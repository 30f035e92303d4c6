// Joysticks: two devices read as pad type, axis bytes, POV and button words;
// a single-device interface with force-feedback effects beside them.
#pragma once

#include <cstdint>

struct PlatWindow;
struct PlatJoystick;
struct PlatJoyRaw;

struct JoyState {
    uint16_t padType;  // 0 when closed
    uint8_t x, y, z, rz;
    uint16_t pov;  // 0 centred, 1..8 for 0, 45, ..., 315 degrees
    uint32_t held;
    uint32_t notHeld;
    uint32_t pressed;
    uint32_t released;
};

struct JoyCustomForce {
    float samplePeriod;  // seconds
    uint32_t sampleCount;
    const int32_t* samples;
};

// Effect kinds: 1 constant, 2 ramp, 3 square, 4 sine, 5 triangle, 6 sawtooth
// up, 7 sawtooth down, 8 custom.
struct JoyEffectParams {
    uint8_t kind;
    float duration;  // seconds, 0 until stopped (refused for the ramp)
    float dirX, dirY;
    float levelA;        // constant level, ramp start or periodic magnitude
    float levelB;        // ramp end, or the period in seconds of a periodic kind
    float attackLevel, attackTime, fadeLevel, fadeTime;
    const JoyCustomForce* custom;
};

struct JoyEffect {
    uint8_t slot;
    int32_t enabled;
    int32_t handle;  // the platform's effect id
    JoyEffectParams params;
};

inline constexpr int kJoyTriggers = 13;
inline constexpr int kJoyEffectSlots = 32;

struct JoyDevice {
    PlatWindow* window;
    int32_t acquired;
    PlatJoystick* device;  // null when closed
    int32_t deadZone[4];    // x, y, z, rz, percent
    int32_t saturation[4];  // percent, as last set
    JoyState* state;
    int32_t effectAssign[kJoyTriggers];  // effect slot per trigger button, -1 none
    uint8_t effectCount;
    JoyEffect* effects[kJoyEffectSlots];
};

// Two-device interface: devices 0 and 1.
int JoyInit(PlatWindow* window, uint16_t* padType, int device);
void JoyExit(int device);
// Null when the device is not open.
JoyState* JoyRead(int device);
// Whether the device is open, without reading it.
bool JoyIsOpen(int device);
// The record of device 0 or 1, null for other numbers.
JoyDevice* JoyGetDevice(int device);
int JoySetDeviceDeadZone(int axis, int deadZone, int saturation, JoyDevice* d);
void JoyClearState(JoyState* s);

// Pad type from the device type the table knows (0x404 gamepad, 0x10204 HID
// traditional, 0x504 rudder, 0x104 unknown subtype).
uint16_t JoyDerivePadType(uint32_t deviceType, bool hasHat, bool forceFeedback);
// The read path a pad type takes; types without their own read as the nearest.
uint16_t JoyReadPath(uint16_t padType);
// One read turned into the state: s keeps the previous words for the edges.
void JoyDecode(uint16_t padType, const PlatJoyRaw* raw, bool forceButton, JoyState* s);

// Single-device interface.
int JoyInitSingle(PlatWindow* window, uint16_t* padType);
void JoyExitSingle();
JoyState* JoyReadSingle();
int JoySetAxisDeadZone(int axis, int deadZone, int saturation);
int JoySetDeadZoneX(int deadZone, int saturation);
int JoySetDeadZoneY(int deadZone, int saturation);
int JoySetDeadZoneZ(int deadZone, int saturation);
int JoySetDeadZoneRz(int deadZone, int saturation);
void JoyGetDeadZoneX(int* deadZone, int* saturation);
void JoyGetDeadZoneY(int* deadZone, int* saturation);
void JoyGetDeadZoneZ(int* deadZone, int* saturation);
void JoyGetDeadZoneRz(int* deadZone, int* saturation);
// While set, every read of a type-8 pad also holds 0x10.
void JoySetForceButton5(int flag);

// Force-feedback effects of the single device.
int JoyCreateEffect(uint32_t triggerMask, const JoyEffectParams* params);
int JoyFreeEffect(int slot);
int JoyModifyEffect(int slot, uint32_t flags, const JoyEffectParams* params);
int JoyStartEffect(int slot);
int JoyStopEffect(int slot);
void JoyEnableEffect(int slot);
void JoyDisableEffect(int slot);
