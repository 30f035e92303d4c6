#pragma GCC diagnostic ignored "-Wunused-parameter"  // stand-ins
// Placeholder: pad polling and racer control are not built yet.
#include "k3/race/ctl.h"

#include "k3/shell/placeholder.h"

bool CtlPollPads() {
    PlaceholderNote("CtlPollPads");
    return PlaceholderPollResult();
}
int CtlReadMenuAnyPad() { return PlaceholderMenuCode(); }

// Stand-ins until the module is built.
void CtlGetPad(int pad, uint32_t* held, uint32_t* pressed, uint32_t* released, int16_t* stickX, int16_t* stickY, int16_t* analogA, int16_t* analogB) {}
void CtlClearPadButtons(int pad, uint32_t mask) {}
void CtlClearPadAxes(int pad) {}
int CtlReadMenuPad(int pad) { return 0; }
int CtlReadMenuRacePad(int pad) { return 0; }
bool CtlNoStartPressed() { return false; }
void CtlInit(RaceContext* context, const uint32_t padMap[10]) {}
bool CtlUpdateHuman(int n) { return false; }
void CtlUpdateReplay(int n) {}
bool CtlUpdateWatch(int n) { return false; }
void CtlUpdateCpu(int n) {}
void CtlUpdateAutoView(int n) {}
void CtlSetViewMode(int n, uint32_t mode) {}
void CtlSetRecordWord(int n, uint32_t value) {}
void CtlMapLand(int n, uint32_t held, uint32_t pressed, uint32_t released, int16_t analogA, int16_t analogB, int16_t stickX, int16_t stickY) {}
void CtlMapSea(int n, uint32_t held, uint32_t pressed, uint32_t released, int16_t analogB, int16_t stickX, int16_t stickY) {}
void CtlMapSky(int n, uint32_t held, uint32_t pressed, uint32_t released, int16_t analogB, int16_t stickX, int16_t stickY) {}
