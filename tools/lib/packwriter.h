// Writer of model-pack containers: a chain of typed chunks {i32 type, i32 size}
// and their bodies, ended by a chunk of size 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ToolPack {
    std::vector<uint8_t> bytes;
};

// A chunk whose size field is the body's length.
void ToolPackAddChunk(ToolPack* pack, int32_t type, const void* body, size_t length);
// A chunk whose size field says size, followed by length body bytes (for
// damaged packs: the two may differ).
void ToolPackAddRawChunk(ToolPack* pack, int32_t type, int32_t size, const void* body,
                         size_t length);
// A chunk the game skips: type other than 1 and 2, size zero bytes of body.
void ToolPackAddSkip(ToolPack* pack, int32_t type, int32_t size);
// The size-0 chunk that ends the pack.
void ToolPackAddEnd(ToolPack* pack);
bool ToolWritePack(const std::string& path, const ToolPack& pack);
