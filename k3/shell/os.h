// The operating-system version record and the marker file "./Data/vorkan2.ini"
// (binary despite its name): a 4-byte value 0..4 or a 148-byte version record.
// Not used by the game.
#pragma once

#include <cstdint>

inline constexpr const char* kOsMarkerPath = "./Data/vorkan2.ini";
inline constexpr uint32_t kOsVersionSize = 148;

// The record's layout, little-endian: u32 size (148), major, minor, build,
// platform id, then 128 bytes of text; the rest zero.
struct OsVersionRecord {
    uint8_t bytes[kOsVersionSize];
};

// Fills the record of the running system; false (the record zero) on failure.
bool OsGetVersion(OsVersionRecord* out);
// True when the running system's record equals the stored one byte for byte.
bool OsMatchVersion(const OsVersionRecord* stored);
// Mode 1 writes the version record, any other mode value clamped to 0..4.
bool OsWriteMarker(int32_t mode, int32_t value);
// By the file's size: 4 bytes, the value when 1..4 (else 0); 148 bytes, 1 when
// it is this system's record; anything else, a stale record or no file is
// reset to a 4-byte 0, and reads 0.
int32_t OsReadMarker();
bool OsResetMarker();
