// Pad polling, menu readers and per-racer control.
#pragma once

#include <cstdint>

struct RaceContext;

struct ControlRecord {
    uint32_t controller;  // pad slot 0..3, 4 the computer
    uint32_t spare0;
    uint8_t pauseOwner;
    uint8_t hudShown;
    uint8_t spareByte;
    uint8_t action;
    float throttle;
    float steering;
    uint32_t viewMode;
    uint32_t recordWord;
    uint32_t spare1;
    uint32_t padMap;
    float brake;
};
static_assert(sizeof(ControlRecord) == 40);

inline constexpr uint32_t kCtlComputer = 4;

// False when the five-button combination ends the frame, else true.
bool CtlPollPads();
void CtlGetPad(int pad, uint32_t* held, uint32_t* pressed, uint32_t* released, int16_t* stickX,
               int16_t* stickY, int16_t* analogA, int16_t* analogB);
void CtlClearPadButtons(int pad, uint32_t mask);
void CtlClearPadAxes(int pad);
// Menu codes: 0 nothing, 1 up, 2 down, 3 left, 4 right, 5 confirm, 6 back,
// 7 start, 8 analog A, 9 analog B.
int CtlReadMenuAnyPad();
int CtlReadMenuPad(int pad);
int CtlReadMenuRacePad(int pad);
bool CtlNoStartPressed();

void CtlInit(RaceContext* context, const uint32_t padMap[10]);
bool CtlUpdateHuman(int n);
void CtlUpdateReplay(int n);
bool CtlUpdateWatch(int n);
void CtlUpdateCpu(int n);
void CtlUpdateAutoView(int n);
void CtlSetViewMode(int n, uint32_t mode);
void CtlSetRecordWord(int n, uint32_t value);
void CtlMapLand(int n, uint32_t held, uint32_t pressed, uint32_t released, int16_t analogA,
                int16_t analogB, int16_t stickX, int16_t stickY);
void CtlMapSea(int n, uint32_t held, uint32_t pressed, uint32_t released, int16_t analogB,
               int16_t stickX, int16_t stickY);
void CtlMapSky(int n, uint32_t held, uint32_t pressed, uint32_t released, int16_t analogB,
               int16_t stickX, int16_t stickY);
