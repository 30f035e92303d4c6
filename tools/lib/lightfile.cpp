#include "tools/lib/lightfile.h"

#include <cstring>

#include "platform/plat.h"

namespace {
void Put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}
void PutFloats(std::vector<uint8_t>* out, const float* f, int n) {
    for (int i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, &f[i], 4);
        Put32(out, w);
    }
}
}  // namespace

std::vector<uint8_t> ToolEncodeLightTracks(const std::vector<ToolLightTrack>& tracks) {
    std::vector<uint8_t> out;
    Put32(&out, uint32_t(tracks.size()));
    for (const ToolLightTrack& t : tracks) {
        Put32(&out, t.id);
        Put32(&out, uint32_t(t.keys.size()));
        Put32(&out, t.type);
        for (const LightTrackKey& k : t.keys) {
            Put32(&out, k.header);
            PutFloats(&out, k.position, 3);
            Put32(&out, k.unused);
            PutFloats(&out, k.spotDirection, 3);
            PutFloats(&out, k.ambient, 4);
            PutFloats(&out, k.diffuse, 4);
            PutFloats(&out, k.specular, 4);
            PutFloats(&out, &k.spotCutoff, 1);
            PutFloats(&out, &k.spotExponent, 1);
            PutFloats(&out, &k.linearAttenuation, 1);
        }
    }
    return out;
}

bool ToolWriteLightTracks(const std::string& path, const std::vector<ToolLightTrack>& tracks) {
    const std::vector<uint8_t> bytes = ToolEncodeLightTracks(tracks);
    return PlatWriteFileAtomic(path.c_str(), bytes.data(), bytes.size());
}
