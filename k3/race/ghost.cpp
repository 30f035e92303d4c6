#pragma GCC diagnostic ignored "-Wunused-parameter"  // stand-ins
// Placeholder: the recorder is not built yet.
#include "k3/race/ghost.h"

#include "k3/shell/placeholder.h"

int GhostReadFile(const char* path) {
    PlaceholderNote((std::string("GhostReadFile:") + (path ? path : "")).c_str());
    return PlaceholderGhostReadResult();
}

// Stand-ins until the module is built.
void GhostReset() {}
void GhostRecordPad(int channel, uint32_t held, uint32_t pressed, uint32_t released, int16_t stickX, int16_t stickY, int16_t analogA, int16_t analogB) {}
bool GhostReadPad(int channel, uint32_t* held, uint32_t* pressed, uint32_t* released, int16_t* stickX, int16_t* stickY, int16_t* analogA, int16_t* analogB) { return false; }
void GhostRecordContacts(const uint8_t flags[10]) {}
bool GhostReadContacts(uint8_t flags[10]) { return false; }
bool GhostWriteFile(const char* path) { return false; }
bool GhostSaveForCourse() { return false; }
void GhostLoadForCourse(int demoGhost) {}
void GhostPrepareReplay() {}
int32_t GhostGetCount(int channel) { return 0; }
int32_t GhostGetCursor(int channel) { return 0; }
const PadRecord* GhostGetSample(int channel, int index) { return nullptr; }
