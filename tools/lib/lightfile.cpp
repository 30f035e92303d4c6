#include "tools/lib/lightfile.h"

#include <cstring>

#include "gwlib/src/bytes.h"
#include "platform/plat.h"

namespace {
void PutFloats(std::vector<uint8_t>* out, const float* f, int n) {
    for (int i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, &f[i], 4);
        BytesPut32(out, w);
    }
}
}  // namespace

std::vector<uint8_t> ToolEncodeLightTracks(const std::vector<ToolLightTrack>& tracks) {
    std::vector<uint8_t> out;
    BytesPut32(&out, uint32_t(tracks.size()));
    for (const ToolLightTrack& t : tracks) {
        BytesPut32(&out, t.id);
        BytesPut32(&out, uint32_t(t.keys.size()));
        BytesPut32(&out, t.type);
        for (const LightTrackKey& k : t.keys) {
            BytesPut32(&out, k.header);
            PutFloats(&out, k.position, 3);
            BytesPut32(&out, k.unused);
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
