// Writer of light track files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gwlib/src/lit.h"

struct ToolLightTrack {
    uint32_t id = 0;
    uint32_t type = 0;  // 0..2 a light of that type, 3 the global ambient
    std::vector<LightTrackKey> keys;
};

std::vector<uint8_t> ToolEncodeLightTracks(const std::vector<ToolLightTrack>& tracks);
bool ToolWriteLightTracks(const std::string& path, const std::vector<ToolLightTrack>& tracks);
