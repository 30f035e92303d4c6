/*
 * Turns light tracks into the bytes of a light track file and writes them in one call: the track
 * count, then for each track its id, key count and type, followed by its keys.
 */
#include "tools/lib/lightfile.h"

#include "gwlib/src/bytes.h"
#include "platform/plat.h"

std::vector<uint8_t> ToolEncodeLightTracks(const std::vector<ToolLightTrack>& tracks) {
    std::vector<uint8_t> out;
    BytesPut32(&out, uint32_t(tracks.size()));
    for (const ToolLightTrack& t : tracks) {
        BytesPut32(&out, t.id);
        BytesPut32(&out, uint32_t(t.keys.size()));
        BytesPut32(&out, t.type);
        // The order of these calls is the file layout, so even the unused field must be written:
        // without it, the later values of the key would shift.
        for (const LightTrackKey& k : t.keys) {
            BytesPut32(&out, k.header);
            for (float f : k.position) BytesPutF32(&out, f);
            BytesPut32(&out, k.unused);
            for (float f : k.spotDirection) BytesPutF32(&out, f);
            for (float f : k.ambient) BytesPutF32(&out, f);
            for (float f : k.diffuse) BytesPutF32(&out, f);
            for (float f : k.specular) BytesPutF32(&out, f);
            BytesPutF32(&out, k.spotCutoff);
            BytesPutF32(&out, k.spotExponent);
            BytesPutF32(&out, k.linearAttenuation);
        }
    }
    return out;
}

bool ToolWriteLightTracks(const std::string& path, const std::vector<ToolLightTrack>& tracks) {
    const std::vector<uint8_t> bytes = ToolEncodeLightTracks(tracks);
    return PlatWriteFileAtomic(path.c_str(), bytes.data(), bytes.size());
}
