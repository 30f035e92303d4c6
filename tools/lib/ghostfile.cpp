/*
 * Turns two runs of pad samples into a fixed-size byte image, two counts followed by two equally
 * long sample blocks, and hands it to an atomic file write, cut or padded on request.
 */
#include "tools/lib/ghostfile.h"

#include "gwlib/src/bytes.h"
#include "platform/plat.h"

ToolGhostFile ToolMakeGhostFile(const std::vector<PadRecord>& channel0,
                                const std::vector<PadRecord>& channel1) {
    ToolGhostFile g;
    // The count keeps the full run length: 3000 samples give 3000 here, though the encoder stores
    // only the first 2700.
    g.count[0] = int32_t(channel0.size());
    g.count[1] = int32_t(channel1.size());
    g.samples[0] = channel0;
    g.samples[1] = channel1;
    return g;
}

std::vector<uint8_t> ToolEncodeGhostFile(const ToolGhostFile& g) {
    std::vector<uint8_t> out;
    out.reserve(kToolGhostFileSize);
    BytesPut32(&out, uint32_t(g.count[0]));
    BytesPut32(&out, uint32_t(g.count[1]));
    for (const std::vector<PadRecord>& ch : g.samples) {
        for (size_t i = 0; i < size_t(kToolGhostFileSamples); ++i) {
            // Padding a short run keeps the second channel at a fixed offset, 8 + 2700 * 20 =
            // 54008.
            const PadRecord s = i < ch.size() ? ch[i] : PadRecord{};
            for (int16_t v : {s.analogA, s.analogB, s.stickX, s.stickY}) BytesPut16(&out, uint16_t(v));
            for (uint32_t v : {s.held, s.pressed, s.released}) BytesPut32(&out, v);
        }
    }
    return out;
}

bool ToolWriteGhostFile(const std::string& path, const ToolGhostFile& g) {
    return ToolWriteGhostFileSized(path, g, kToolGhostFileSize);
}

bool ToolWriteGhostFileSized(const std::string& path, const ToolGhostFile& g, size_t size) {
    std::vector<uint8_t> bytes = ToolEncodeGhostFile(g);
    // A size of 4 leaves just the first count.
    bytes.resize(size, 0);
    return PlatWriteFileAtomic(path.c_str(), bytes.data(), bytes.size());
}
