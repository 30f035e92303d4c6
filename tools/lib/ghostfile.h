// Writer of ghost and demo files: two channels of pad samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "k3/shell/pf_pad.h"

inline constexpr int kToolGhostFileSamples = 2700;
inline constexpr size_t kToolGhostFileSize = 8 + 2 * kToolGhostFileSamples * sizeof(PadRecord);

struct ToolGhostFile {
    int32_t count[2] = {0, 0};        // written as given, whatever the samples
    std::vector<PadRecord> samples[2];  // the first 2700 are written; missing ones are neutral
};

// Counts from the sizes of the two runs.
ToolGhostFile ToolMakeGhostFile(const std::vector<PadRecord>& channel0,
                                const std::vector<PadRecord>& channel1);
// Always 108008 bytes.
std::vector<uint8_t> ToolEncodeGhostFile(const ToolGhostFile& g);
bool ToolWriteGhostFile(const std::string& path, const ToolGhostFile& g);
// A damaged file: the encoded bytes cut to `size`, or padded with zero bytes to it.
bool ToolWriteGhostFileSized(const std::string& path, const ToolGhostFile& g, size_t size);
