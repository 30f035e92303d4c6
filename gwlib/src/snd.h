// Sound samples: WAV files loaded into 128 numbered slots and played through
// the platform's mixer; the clamp helpers shared with the joystick module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlatWindow;
struct PlatSound;

// The file's format chunk (WAVEFORMATEX); cbSize is 0 when the chunk has none.
struct SndWaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t cbSize;
};

struct SoundSlot {
    uint8_t slot;
    uint8_t state;   // 0 stopped, 1 playing once, 2 looping, as last commanded
    uint8_t paused;  // 1 while paused by SndTogglePause
    std::string name;
    int32_t volume;  // 0..100
    int32_t pan;     // -100..100
    SndWaveFormat format;
    uint32_t dataSize;
    PlatSound* buffer;
};

inline constexpr int kSndSlots = 128;

enum {
    SND_ERR_REFUSED = -1,
    SND_ERR_ALREADY = -2,
    SND_ERR_ARGUMENT = -3,
    SND_ERR_NO_SLOT = -4,  // no device, or a slot outside 0..127 or empty
    SND_ERR_FULL = -5,
    SND_ERR_FILE = -6,
    SND_ERR_MEMORY = -7,
};

int32_t SndInit(PlatWindow* window, int32_t formatCode);
void SndExit();
int32_t SndLoad(const char* name);
void SndFree(int32_t slot);
int32_t SndPlayLoop(int32_t slot);
int32_t SndPlayOnce(int32_t slot);
int32_t SndStop(int32_t slot);
int32_t SndTogglePause(int32_t slot);
int32_t SndSetMasterVolume(int32_t volume);
int32_t SndGetMasterVolume();
int32_t SndSetVolume(int32_t slot, int32_t volume);
int32_t SndSetPan(int32_t slot, int32_t pan);
int32_t SndSetFrequency(int32_t slot, int32_t hz);
int32_t SndResetFrequency(int32_t slot);
int32_t SndGetDopplerFrequency(int32_t slot, float sourceSpeed);
float SndGetSoundSpeed();
void SndSetSoundSpeed(float speed);
void SndResetSoundSpeed();
int32_t SndSetBasePath(const char* folder);
int32_t SndVolumeToAttenuation(int32_t volume);
int32_t SndAttenuationToVolume(int32_t attenuation);
// Reads a PCM WAVE file whole: 1 with the format and the samples (rounded down
// to whole frames), 0 when it cannot be read as one.
int32_t SndReadWav(const char* path, SndWaveFormat* format, std::vector<uint8_t>* samples);

// The loaded sound in a slot, null for a bad or empty slot (tests read it).
const SoundSlot* SndGetSlot(int32_t slot);
int32_t SndGetCount();

// Clamp in place between two bounds given in either order.
void ClampInt(int32_t* value, int32_t a, int32_t b);
void ClampFloat(float* value, float a, float b);
