// Sound samples in 128 slots over the platform's mixer.
#include "gwlib/src/snd.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "gwlib/src/bytes.h"
#include "platform/plat.h"

namespace {
struct SndFormatCode {
    int rate, channels, bits;
};
// Format codes 1..12.
constexpr SndFormatCode kSndFormats[] = {
    {11025, 1, 8},  {11025, 2, 8},  {11025, 1, 16}, {11025, 2, 16},
    {22050, 1, 8},  {22050, 2, 8},  {22050, 1, 16}, {22050, 2, 16},
    {44100, 1, 8},  {44100, 2, 8},  {44100, 1, 16}, {44100, 2, 16},
};

// Attenuation in hundredths of a decibel for volumes 0..100.
constexpr int32_t kSndVolumeTable[101] = {
    -9640, -4610, -3920, -3510, -3230, -3000, -2820, -2670, -2530, -2420,
    -2310, -2210, -2130, -2050, -1970, -1900, -1840, -1780, -1720, -1670,
    -1620, -1570, -1520, -1480, -1440, -1390, -1360, -1320, -1280, -1250,
    -1210, -1180, -1150, -1120, -1090, -1060, -1030, -1000, -980,  -950,
    -930,  -900,  -880,  -850,  -830,  -810,  -790,  -760,  -740,  -720,
    -700,  -680,  -660,  -640,  -630,  -610,  -590,  -570,  -550,  -540,
    -520,  -500,  -490,  -470,  -460,  -440,  -420,  -410,  -400,  -380,
    -370,  -350,  -340,  -320,  -310,  -300,  -280,  -270,  -260,  -250,
    -230,  -220,  -210,  -200,  -180,  -170,  -160,  -150,  -140,  -130,
    -120,  -105,  -95,   -85,   -75,   -65,   -55,   -45,   -35,   -25,
    -10,
};

constexpr float kSndDefaultSpeed = 340.0f;
// These bound a WAV file's rate, the rate SndSetFrequency passes on and the result of
// SndGetDopplerFrequency.
constexpr int32_t kSndMinHz = 100, kSndMaxHz = 100000;
// Larger files are refused before they are read.
constexpr long kSndMaxFileBytes = 256L * 1024 * 1024;

float g_speed = kSndDefaultSpeed;
std::string g_basePath;  // empty: none
bool g_device = false;
int32_t g_masterVolume = 100;
int32_t g_count = 0;
// Owns the records: SndLoad allocates one, SndFree deletes it and nulls the entry.
SoundSlot* g_slots[kSndSlots] = {};

// Null when the device is closed, the number is out of range or the slot is empty, so callers need
// one test.
SoundSlot* Slot(int32_t slot) {
    if (!g_device || slot < 0 || slot >= kSndSlots) return nullptr;
    return g_slots[slot];
}

// The size is checked before the resize, so an oversized file costs no memory. An empty file
// succeeds; a short read fails with *out already resized.
bool ReadWhole(const char* path, std::vector<uint8_t>* out) {
    FILE* f = PlatOpenFile(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = size >= 0 && size <= kSndMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(size_t(size));
        ok = std::fread(out->data(), 1, out->size(), f) == out->size();
    }
    std::fclose(f);
    return ok;
}

// Finds a chunk in [begin, end) from the start, each chunk followed by a pad
// byte when its size is odd. False when it is missing or runs past the end.
bool FindChunk(const std::vector<uint8_t>& file, size_t begin, size_t end, const char* id,
               size_t* body, size_t* size) {
    // Needs begin <= end <= file.size(), which SndReadWav has checked, because end - pos is
    // unsigned.
    size_t pos = begin;
    while (end - pos >= 8) {
        const size_t n = BytesU32(&file[pos + 4]);
        // Tested before the id, so a cut-off chunk fails even when it is the one sought.
        if (n > end - pos - 8) return false;
        if (std::memcmp(&file[pos], id, 4) == 0) {
            *body = pos + 8;
            *size = n;
            return true;
        }
        // A 5-byte chunk at 12 puts the next header at 12 + 8 + 5 + 1 = 26. If the last pad byte
        // is missing, pos ends one past end, and the test below keeps end - pos from wrapping.
        pos += 8 + n + (n & 1);
        if (pos > end) return false;
    }
    return false;
}
}  // namespace

void ClampInt(int32_t* value, int32_t a, int32_t b) {
    if (!value) return;
    const int32_t lo = a < b ? a : b, hi = a < b ? b : a;
    if (*value < lo) *value = lo;
    if (*value > hi) *value = hi;
}

// NaN fails both comparisons and stays as it is.
void ClampFloat(float* value, float a, float b) {
    if (!value) return;
    const float lo = a < b ? a : b, hi = a < b ? b : a;
    if (*value < lo) *value = lo;
    if (*value > hi) *value = hi;
}

// The ends bypass the table: 0 and below give -10000, 100 and above give 0. Volume 50 gives -700.
int32_t SndVolumeToAttenuation(int32_t volume) {
    if (volume >= 100) return 0;
    if (volume <= 0) return -10000;
    return kSndVolumeTable[volume];
}

// Walks down from 100 while the next lower entry is at or above the target. For -700 the target is
// -710: entry 50, -700, passes, entry 49, -720, fails, so the result is 50. -10000 lies below the
// whole table and gives 0.
int32_t SndAttenuationToVolume(int32_t attenuation) {
    const int32_t a = attenuation < -10 ? attenuation - 10 : attenuation;
    int32_t v = 100;
    while (v > 0 && kSndVolumeTable[v - 1] >= a) --v;
    return v;
}

// *format and *samples are written only after every check has passed, so a 0 leaves the caller's
// values alone.
int32_t SndReadWav(const char* path, SndWaveFormat* format, std::vector<uint8_t>* samples) {
    if (!path || !format || !samples) return 0;
    std::vector<uint8_t> file;
    if (!ReadWhole(path, &file) || file.size() < 12) return 0;
    if (std::memcmp(&file[0], "RIFF", 4) != 0 || std::memcmp(&file[8], "WAVE", 4) != 0) return 0;
    const size_t riff = BytesU32(&file[4]);
    // riff counts from byte 8 and includes the 4-byte WAVE id. These bounds keep end at or after
    // begin and inside the file.
    if (riff < 4 || riff > file.size() - 8) return 0;
    const size_t begin = 12, end = 8 + riff;
    size_t at, n;
    if (!FindChunk(file, begin, end, "fmt ", &at, &n) || n < 16) return 0;
    const uint8_t* p = &file[at];
    SndWaveFormat f{};
    f.formatTag = BytesU16(p);
    f.channels = BytesU16(p + 2);
    f.samplesPerSec = BytesU32(p + 4);
    f.avgBytesPerSec = BytesU32(p + 8);
    f.blockAlign = BytesU16(p + 12);
    f.bitsPerSample = BytesU16(p + 14);
    f.cbSize = n >= 18 ? BytesU16(p + 16) : 0;
    if (f.formatTag != 1 || f.channels == 0 || f.samplesPerSec < uint32_t(kSndMinHz) ||
        f.samplesPerSec > uint32_t(kSndMaxHz))
        return 0;
    if (!FindChunk(file, begin, end, "data", &at, &n)) return 0;
    // Drops a partial last frame: 16-bit stereo has 4-byte frames, so 1003 bytes become 1000. A
    // frame size of 0, from under 8 bits in all, must not reach the division.
    const size_t frame = size_t(f.channels) * f.bitsPerSample / 8;
    if (frame > 0) n -= n % frame;
    *format = f;
    samples->assign(file.begin() + long(at), file.begin() + long(at + n));
    return 1;
}

int32_t SndInit(PlatWindow* window, int32_t formatCode) {
    if (!window || formatCode < 1 || formatCode > 12) return SND_ERR_ARGUMENT;
    if (g_device) return SND_ERR_ALREADY;
    g_speed = kSndDefaultSpeed;
    // Codes count from 1: code 5 is row 4, 22050 Hz mono 8-bit.
    const SndFormatCode& c = kSndFormats[formatCode - 1];
    if (PlatAudioOpen(c.rate, c.channels, c.bits) != 0) return SND_ERR_REFUSED;
    g_device = true;
    g_basePath.clear();
    // Moves the mixer's level to one that a 0..100 volume gives. Both calls return early unless
    // g_device is set, hence the order above.
    SndSetMasterVolume(SndGetMasterVolume());
    return 0;
}

void SndExit() {
    g_basePath.clear();
    // Runs before g_device is cleared, since SndFree finds its record through Slot and would
    // otherwise free nothing, and before the mixer closes, since it still stops and destroys
    // buffers.
    for (int32_t i = 0; i < kSndSlots; ++i) SndFree(i);
    g_count = 0;
    PlatAudioClose();
    g_device = false;
    g_masterVolume = 100;
}

// Returns the lowest free slot number or a negative SND_ERR code, so freed numbers are used again.
int32_t SndLoad(const char* name) {
    if (!g_device) return SND_ERR_NO_SLOT;
    if (g_count >= kSndSlots) return SND_ERR_FULL;
    if (!name) return SND_ERR_FILE;
    const std::string path = g_basePath.empty() ? std::string(name) : g_basePath + "/" + name;
    SndWaveFormat format;
    std::vector<uint8_t> samples;
    if (!SndReadWav(path.c_str(), &format, &samples)) return SND_ERR_FILE;
    PlatSound* buffer = PlatSoundCreate(samples.data(), samples.size(), int(format.samplesPerSec),
                                        format.channels, format.bitsPerSample);
    if (!buffer) return SND_ERR_REFUSED;
    int32_t free = 0;
    while (free < kSndSlots && g_slots[free]) ++free;
    SoundSlot* s = free < kSndSlots ? new (std::nothrow) SoundSlot{} : nullptr;
    if (!s) {
        // No record owns the buffer yet, so it has to be released here.
        PlatSoundDestroy(buffer);
        return free < kSndSlots ? SND_ERR_MEMORY : SND_ERR_FULL;
    }
    s->slot = uint8_t(free);
    s->name = name;
    s->volume = 100;
    s->format = format;
    s->dataSize = uint32_t(samples.size());
    s->buffer = buffer;
    g_slots[free] = s;
    ++g_count;
    return free;
}

void SndFree(int32_t slot) {
    SoundSlot* s = Slot(slot);
    if (!s) return;
    PlatSoundStop(s->buffer);
    PlatSoundDestroy(s->buffer);
    delete s;
    g_slots[slot] = nullptr;
    --g_count;
}

namespace {
int32_t Start(int32_t slot, bool loop) {
    SoundSlot* s = Slot(slot);
    if (!s) return SND_ERR_NO_SLOT;
    // Stopping and rewinding first makes a sound that is already playing or paused begin again.
    PlatSoundStop(s->buffer);
    PlatSoundSetPosition(s->buffer, 0);
    PlatSoundPlay(s->buffer, loop);
    s->state = loop ? 2 : 1;
    s->paused = 0;
    return 0;
}
}  // namespace

int32_t SndPlayLoop(int32_t slot) { return Start(slot, true); }

int32_t SndPlayOnce(int32_t slot) { return Start(slot, false); }

int32_t SndStop(int32_t slot) {
    SoundSlot* s = Slot(slot);
    if (!s) return SND_ERR_NO_SLOT;
    PlatSoundStop(s->buffer);
    PlatSoundSetPosition(s->buffer, 0);
    s->state = 0;
    s->paused = 0;
    return 0;
}

// Pausing stops the buffer without the rewind that SndStop does, and keeps state so that resuming
// knows whether to loop.
int32_t SndTogglePause(int32_t slot) {
    SoundSlot* s = Slot(slot);
    if (!s) return SND_ERR_NO_SLOT;
    if (s->state == 0) {
        s->paused = 0;
    } else if (s->paused) {
        PlatSoundPlay(s->buffer, s->state == 2);
        s->paused = 0;
    } else {
        PlatSoundStop(s->buffer);
        s->paused = 1;
    }
    return 0;
}

int32_t SndSetMasterVolume(int32_t volume) {
    if (!g_device) return SND_ERR_NO_SLOT;
    ClampInt(&volume, 0, 100);
    g_masterVolume = volume;
    PlatAudioSetMasterVolume(SndVolumeToAttenuation(volume));
    return 0;
}

int32_t SndGetMasterVolume() {
    if (!g_device) return SND_ERR_NO_SLOT;
    // The mixer's level is the source here, so the result follows the mixer and not the last
    // volume set.
    g_masterVolume = SndAttenuationToVolume(PlatAudioGetMasterVolume());
    return g_masterVolume;
}

int32_t SndSetVolume(int32_t slot, int32_t volume) {
    SoundSlot* s = Slot(slot);
    if (!s) return SND_ERR_NO_SLOT;
    ClampInt(&volume, 0, 100);
    s->volume = volume;
    PlatSoundSetVolume(s->buffer, SndVolumeToAttenuation(volume));
    return 0;
}

int32_t SndSetPan(int32_t slot, int32_t pan) {
    SoundSlot* s = Slot(slot);
    if (!s) return SND_ERR_NO_SLOT;
    ClampInt(&pan, -100, 100);
    s->pan = pan;
    PlatSoundSetPan(s->buffer, pan * 100);
    return 0;
}

int32_t SndSetFrequency(int32_t slot, int32_t hz) {
    SoundSlot* s = Slot(slot);
    if (!s) return SND_ERR_NO_SLOT;
    ClampInt(&hz, kSndMinHz, kSndMaxHz);
    PlatSoundSetFrequency(s->buffer, hz);
    return 0;
}

int32_t SndResetFrequency(int32_t slot) {
    SoundSlot* s = Slot(slot);
    if (!s) return SND_ERR_NO_SLOT;
    // The file's rate passes the clamp unchanged, because SndReadWav refuses rates outside it.
    return SndSetFrequency(slot, int32_t(s->format.samplesPerSec));
}

// Computes a rate without setting it. Positive speeds raise it: 22050 Hz, a source at 34 and sound
// at 340 give 22050 * 340 / 306 = 24500.
int32_t SndGetDopplerFrequency(int32_t slot, float sourceSpeed) {
    SoundSlot* s = Slot(slot);
    if (!s) return SND_ERR_NO_SLOT;
    const float c = g_speed;
    // Keeps a zero or negative divisor out of the quotient below.
    if (sourceSpeed >= c) return kSndMaxHz;
    const float hz = float(s->format.samplesPerSec) * c / (c - sourceSpeed);
    // Clamped before the cast: a NaN or huge quotient has no integer value.
    if (hz >= float(kSndMaxHz)) return kSndMaxHz;
    // Negated so that NaN, which fails every comparison, ends here too.
    if (!(hz >= float(kSndMinHz))) return kSndMinHz;
    return int32_t(hz);
}

float SndGetSoundSpeed() { return g_speed; }

void SndSetSoundSpeed(float speed) { g_speed = speed; }

void SndResetSoundSpeed() { g_speed = kSndDefaultSpeed; }

int32_t SndSetBasePath(const char* folder) {
    if (!g_device) return SND_ERR_NO_SLOT;
    g_basePath.clear();
    if (!folder) return 0;
    // SndLoad adds its own slash, so trailing ones are dropped: data/snd/ is kept as data/snd.
    std::string path = folder;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    g_basePath = path;
    return 0;
}

const SoundSlot* SndGetSlot(int32_t slot) {
    return slot >= 0 && slot < kSndSlots ? g_slots[slot] : nullptr;
}

int32_t SndGetCount() { return g_count; }
