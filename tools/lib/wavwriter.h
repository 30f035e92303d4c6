// Writer of PCM WAVE files, a tone and noise generator, and raw chunk layouts
// for damaged files in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ToolWavFormat {
    int rate = 22050;
    int channels = 2;
    int bits = 16;  // 8 (unsigned) or 16 (signed)
};

// Interleaved samples in the 16-bit range to the file's sample bytes.
std::vector<uint8_t> ToolWavPack(const ToolWavFormat& format, const std::vector<int16_t>& samples);
// A "fmt " chunk body of the given size (16 or more; bytes past 16 are zero).
std::vector<uint8_t> ToolWavFmtBody(const ToolWavFormat& format, int formatTag = 1,
                                    size_t size = 16);
// RIFF "WAVE" with "fmt " then "data" holding the sample bytes as given.
std::vector<uint8_t> ToolEncodeWav(const ToolWavFormat& format, const std::vector<uint8_t>& data);
bool ToolWriteWav(const std::string& path, const ToolWavFormat& format,
                  const std::vector<int16_t>& samples);

// Generators: interleaved, every channel alike.
std::vector<int16_t> ToolWavTone(const ToolWavFormat& format, uint32_t frames, double hz,
                                 int amplitude);
std::vector<int16_t> ToolWavNoise(const ToolWavFormat& format, uint32_t frames, int amplitude,
                                  uint32_t seed);

// Raw layout: chunks in order, each with the size it declares (its body's
// size unless set) and a pad byte after odd bodies; the RIFF size likewise.
struct ToolWavChunk {
    std::string id;  // four characters
    std::vector<uint8_t> body;
    int64_t declaredSize = -1;
};
std::vector<uint8_t> ToolWavRaw(const std::vector<ToolWavChunk>& chunks, int64_t riffSize = -1,
                                const std::string& form = "WAVE");
