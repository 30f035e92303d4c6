// Sound device set-up and the sound tables.
#pragma once

#include <cstdint>

struct PlatWindow;

// A play or stop request for one sound id.
struct SeRequest {
    int32_t channel;  // passed through, not used
    int32_t count;    // always 1, not used
    int32_t id;       // row 0..48 of the sound-effect table
    int32_t command;  // 1 start, anything else stop
};

void SysInitSound(PlatWindow* window);
void SysExitSound();
int32_t SysPlaySe(const SeRequest* request);
