/*
 * Builds a model pack by appending chunk headers and bodies to one byte vector, then writes it out
 * in a single call. Nothing adds the closing chunk automatically, so call ToolPackAddEnd last,
 * before ToolWritePack.
 */
#include "tools/lib/packwriter.h"

#include "gwlib/src/bytes.h"
#include "platform/plat.h"


void ToolPackAddRawChunk(ToolPack* pack, int32_t type, int32_t size, const void* body,
                         size_t length) {
    BytesPut32(&pack->bytes, uint32_t(type));
    BytesPut32(&pack->bytes, uint32_t(size));
    const uint8_t* b = static_cast<const uint8_t*>(body);
    // A null body leaves just the 8-byte header, whatever length says.
    if (b) pack->bytes.insert(pack->bytes.end(), b, b + length);
}

void ToolPackAddChunk(ToolPack* pack, int32_t type, const void* body, size_t length) {
    ToolPackAddRawChunk(pack, type, int32_t(length), body, length);
}

void ToolPackAddSkip(ToolPack* pack, int32_t type, int32_t size) {
    ToolPackAddRawChunk(pack, type, size, nullptr, 0);
    // A size of zero or less adds no body.
    if (size > 0) pack->bytes.resize(pack->bytes.size() + size_t(size), 0);
}

void ToolPackAddEnd(ToolPack* pack) { ToolPackAddRawChunk(pack, 0, 0, nullptr, 0); }

bool ToolWritePack(const std::string& path, const ToolPack& pack) {
    return PlatWriteFileAtomic(path.c_str(), pack.bytes.data(), pack.bytes.size());
}
