/*
 * Keeps a marker file holding either a four-byte number or a snapshot of the OS version, told
 * apart on reading by file size alone. A snapshot reads as 1 while it matches the running system
 * byte for byte. An unreadable, odd-sized or outdated marker is replaced with 0.
 */
#include "k3/shell/os.h"

#include <cstring>
#include <vector>

#include "gwlib/src/bytes.h"
#include "platform/plat.h"

namespace {
bool WriteValue(int32_t value) {
    std::vector<uint8_t> b;
    BytesPut32(&b, uint32_t(value));
    return PlatWriteFileAtomic(kOsMarkerPath, b.data(), b.size());
}
}  // namespace

bool OsGetVersion(OsVersionRecord* out) {
    if (!out) return false;
    // Cleared first, so a failed query leaves zeros, not stale bytes.
    std::memset(out->bytes, 0, sizeof out->bytes);
    PlatOsVersion v;
    if (!PlatGetOsVersion(&v)) return false;
    std::vector<uint8_t> b;
    for (uint32_t w : {kOsVersionSize, v.major, v.minor, v.build, v.platformId}) BytesPut32(&b, w);
    b.insert(b.end(), v.text, v.text + sizeof v.text);
    std::memcpy(out->bytes, b.data(), b.size());
    return true;
}

bool OsMatchVersion(const OsVersionRecord* stored) {
    OsVersionRecord now;
    return stored && OsGetVersion(&now) &&
           std::memcmp(now.bytes, stored->bytes, kOsVersionSize) == 0;
}

// Mode 1 ignores value, and if the version query fails the old marker stays.
bool OsWriteMarker(int32_t mode, int32_t value) {
    if (mode == 1) {
        OsVersionRecord r;
        return OsGetVersion(&r) && PlatWriteFileAtomic(kOsMarkerPath, r.bytes, kOsVersionSize);
    }
    // Clamped to 0..4: -3 is stored as 0, 9 as 4.
    return WriteValue(value < 0 ? 0 : value > 4 ? 4 : value);
}

int32_t OsReadMarker() {
    std::vector<unsigned char> b;
    const bool read = PlatReadFile(kOsMarkerPath, &b);
    if (read && b.size() == 4) {
        const int32_t v = BytesI32(b.data());
        // An out-of-range number reads as 0 but stays in the file.
        return v >= 1 && v <= 4 ? v : 0;
    }
    if (read && b.size() == kOsVersionSize) {
        OsVersionRecord stored;
        std::memcpy(stored.bytes, b.data(), kOsVersionSize);
        if (OsMatchVersion(&stored)) return 1;
    }
    OsResetMarker();
    return 0;
}

bool OsResetMarker() { return WriteValue(0); }
