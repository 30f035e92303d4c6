// Little-endian fields of the game's files: read by the loaders, written by tools/.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Builds the value from single bytes, so neither the host's byte order nor the alignment of b
// matters; b must have two readable bytes.
inline uint16_t BytesU16(const unsigned char* b) { return uint16_t(b[0] | b[1] << 8); }
inline uint32_t BytesU32(const unsigned char* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
inline int32_t BytesI32(const unsigned char* b) { return int32_t(BytesU32(b)); }
// Goes through memcpy because reading the integer through a float pointer would break the aliasing
// rules. Bytes 00 00 80 3F give 1.0.
inline float BytesF32(const unsigned char* b) {
    const uint32_t u = BytesU32(b);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Keeps only the low 16 bits: 0x12345 is stored as 45 23.
inline void BytesPut16(std::vector<uint8_t>* o, uint32_t v) {
    o->push_back(uint8_t(v));
    o->push_back(uint8_t(v >> 8));
}
inline void BytesPut32(std::vector<uint8_t>* o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o->push_back(uint8_t(v >> (8 * i)));
}
inline void BytesPutF32(std::vector<uint8_t>* o, float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    BytesPut32(o, u);
}
