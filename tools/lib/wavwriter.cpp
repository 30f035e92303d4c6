/*
 * Turns 16-bit samples into RIFF WAVE bytes and generates test signals to feed it. Samples are
 * packed to the file's width, wrapped as a "data" chunk behind a "fmt " chunk, then laid out by
 * the raw chunk writer, which also accepts sizes that disagree with the contents. The same format
 * must be used for generating, packing and encoding, since nothing cross-checks them.
 */
#include "tools/lib/wavwriter.h"

#include <algorithm>
#include <cmath>

#include "gwlib/src/bytes.h"
#include "tools/lib/texfile.h"

std::vector<uint8_t> ToolWavPack(const ToolWavFormat& format, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) {
        // The high byte is kept and shifted to unsigned: -32768 gives 0, 0 gives 128, 32767 gives
        // 255. Any other bit depth is written as 16-bit.
        if (format.bits == 8)
            out.push_back(uint8_t((s >> 8) + 128));
        else
            BytesPut16(&out, uint16_t(s));
    }
    return out;
}

std::vector<uint8_t> ToolWavFmtBody(const ToolWavFormat& format, int formatTag, size_t size) {
    // Bytes per frame across all channels: 2 channels at 16 bits give 4, so 22050 Hz gives a byte
    // rate of 88200.
    const int align = format.channels * format.bits / 8;
    std::vector<uint8_t> b;
    BytesPut16(&b, uint32_t(formatTag));
    BytesPut16(&b, uint32_t(format.channels));
    BytesPut32(&b, uint32_t(format.rate));
    BytesPut32(&b, uint32_t(format.rate * align));
    BytesPut16(&b, uint32_t(align));
    BytesPut16(&b, uint32_t(format.bits));
    b.resize(size, 0);
    return b;
}

std::vector<uint8_t> ToolWavRaw(const std::vector<ToolWavChunk>& chunks, int64_t riffSize,
                                const std::string& form) {
    std::vector<uint8_t> body(form.begin(), form.end());
    for (const ToolWavChunk& c : chunks) {
        body.insert(body.end(), c.id.begin(), c.id.end());
        // Only a negative value means unset, so a declared size of 0 is written as 0.
        BytesPut32(&body, uint32_t(c.declaredSize >= 0 ? c.declaredSize : int64_t(c.body.size())));
        body.insert(body.end(), c.body.begin(), c.body.end());
        // The pad follows the real body length and is left out of the chunk's own size, but the
        // default RIFF size below counts it.
        if (c.body.size() & 1) body.push_back(0);
    }
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    BytesPut32(&out, uint32_t(riffSize >= 0 ? riffSize : int64_t(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> ToolEncodeWav(const ToolWavFormat& format, const std::vector<uint8_t>& data) {
    return ToolWavRaw({{"fmt ", ToolWavFmtBody(format)}, {"data", data}});
}

bool ToolWriteWav(const std::string& path, const ToolWavFormat& format,
                  const std::vector<int16_t>& samples) {
    return ToolWriteBytes(path, ToolEncodeWav(format, ToolWavPack(format, samples)));
}

std::vector<int16_t> ToolWavTone(const ToolWavFormat& format, uint32_t frames, double hz,
                                 int amplitude) {
    std::vector<int16_t> out;
    const double w = 2.0 * M_PI * hz / format.rate;
    for (uint32_t i = 0; i < frames; ++i) {
        // Clamping comes before the narrowing, so an amplitude above 32767 flattens the peaks
        // instead of wrapping their sign.
        const auto v = int16_t(std::clamp(std::lround(amplitude * std::sin(w * i)), -32768L, 32767L));
        out.insert(out.end(), size_t(format.channels), v);
    }
    return out;
}

std::vector<int16_t> ToolWavNoise(const ToolWavFormat& format, uint32_t frames, int amplitude,
                                  uint32_t seed) {
    std::vector<int16_t> out;
    uint32_t state = seed;
    for (uint32_t i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits map to -1 up to just below 1; the low bits of such a generator repeat
        // quickly. The same seed gives the same noise.
        const double u = double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
        const auto v = int16_t(std::clamp(std::lround(amplitude * u), -32768L, 32767L));
        out.insert(out.end(), size_t(format.channels), v);
    }
    return out;
}
