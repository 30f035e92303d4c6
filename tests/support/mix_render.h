// What the mixer would play next, for suites that render it into memory.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/plat.h"

// Frames of a 16-bit stereo mix; the filler shows any sample left unwritten.
inline std::vector<int16_t> MixRender(int frames) {
    std::vector<int16_t> out(size_t(frames) * 2, 12345);
    PlatAudioRender(out.data(), frames);
    return out;
}

inline int MixNonSilentFrames(const std::vector<int16_t>& out) {
    int n = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2) n += out[i] != 0 || out[i + 1] != 0;
    return n;
}
