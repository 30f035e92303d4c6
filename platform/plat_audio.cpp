// The sound device and the mixer that feeds it.
#include "platform/plat.h"
#include "platform/plat_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Mixes the playing sounds into one stream, either for an SDL device or for a caller that renders
// by hand. Opening fixes the output rate, channels and sample size; a sound created afterwards is
// converted to that format but keeps its own rate, which the mixer bridges by stepping through it
// at a fractional speed. SDL's audio thread pulls blocks through the callback while callers change
// the same records, so those changes take the device lock. The device has to stop before the
// sounds are freed.
struct PlatSound {
    std::vector<Uint8> data;  // device format and channels, the sound's own rate
    uint32_t frames = 0;
    double pos = 0.0;   // in the sound's frames
    double step = 1.0;  // sound frames per device frame
    bool playing = false;
    bool loop = false;
    float gain = 1.0f;
    float gainLeft = 1.0f, gainRight = 1.0f;
};

namespace {
struct Mixer {
    bool open = false;
    int rate = 0, channels = 0, bits = 0;
    SDL_AudioDeviceID device = 0;
    bool subsystem = false;  // we started SDL's audio service
    float master = 1.0f;
    int masterAtt = 0;
    std::vector<PlatSound*> sounds;
};
Mixer g_mix;
// Kept outside the mixer record, which opening and closing reset. Only opening reads it, so it has
// to be set first.
bool g_manual = false;

// Keeps the audio thread out while the mixer's records change.
struct MixLock {
    MixLock() {
        // Without a device there is no audio thread, so manual mixing needs no lock.
        if (g_mix.device) SDL_LockAudioDevice(g_mix.device);
    }
    ~MixLock() {
        if (g_mix.device) SDL_UnlockAudioDevice(g_mix.device);
    }
    MixLock(const MixLock&) = delete;
    MixLock& operator=(const MixLock&) = delete;
};

// Turns hundredths of a decibel into a linear factor: -600 gives about 0.5 and -2000 gives 0.1.
// Values above zero do not amplify, and -10000 or less is full silence.
float Gain(int att) {
    if (att >= 0) return 1.0f;
    if (att <= -10000) return 0.0f;
    return float(std::pow(10.0, att / 2000.0));
}

SDL_AudioFormat SdlFormat(int bits) { return bits == 8 ? AUDIO_U8 : AUDIO_S16LSB; }

// One sample of the stored data in the 16-bit range.
float Sample(const PlatSound& s, uint32_t frame, int ch) {
    const size_t i = size_t(frame) * size_t(g_mix.channels) + size_t(ch);
    // Unsigned 8-bit audio rests at 128, so 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    if (g_mix.bits == 8) return float((int(s.data[i]) - 128) * 256);
    int16_t v;
    std::memcpy(&v, &s.data[i * 2], 2);
    return float(v);
}

// Adds one voice to acc, blending neighbouring frames. A 22050 Hz sound on a 44100 Hz device has
// step 0.5 and reads positions 0, 0.5, 1, 1.5, so every second output is the mean of two frames.
void MixVoice(PlatSound& s, float* acc, int frames) {
    const int nch = g_mix.channels;
    const float side[2] = {nch == 2 ? s.gainLeft : 1.0f, nch == 2 ? s.gainRight : 1.0f};
    for (int f = 0; f < frames && s.playing; ++f) {
        if (s.pos >= double(s.frames)) {
            // The empty-sound test also keeps a looping sound of no frames away from the fmod by
            // zero below.
            if (!s.loop || s.frames == 0) {
                s.playing = false;
                s.pos = 0.0;
                break;
            }
            // Keeps the fraction across the loop point: position 100.5 in a 100-frame sound goes
            // on at 0.5. A step longer than the sound still lands inside it.
            s.pos = std::fmod(s.pos, double(s.frames));
        }
        const uint32_t i = uint32_t(s.pos);
        const float t = float(s.pos - double(i));
        uint32_t next = i + 1;
        // The last frame blends into the first when looping and into itself otherwise, so no read
        // passes the end of the data.
        if (next >= s.frames) next = s.loop ? 0 : i;
        for (int c = 0; c < nch; ++c) {
            const float a = Sample(s, i, c);
            const float v = t == 0.0f ? a : a + (Sample(s, next, c) - a) * t;
            acc[size_t(f) * size_t(nch) + size_t(c)] += v * s.gain * side[c];
        }
        s.pos += s.step;
    }
}

// Sums every playing sound into out; the caller holds the lock.
void Mix(Uint8* out, int frames) {
    const size_t n = size_t(frames) * size_t(g_mix.channels);
    std::vector<float> acc(n, 0.0f);
    for (PlatSound* s : g_mix.sounds)
        if (s->playing) MixVoice(*s, acc.data(), frames);
    for (size_t i = 0; i < n; ++i) {
        // Saturate: loud sums clip instead of wrapping round.
        const float v = std::clamp(std::nearbyint(acc[i] * g_mix.master), -32768.0f, 32767.0f);
        if (g_mix.bits == 8) {
            // 32767 / 256 rounds to 128, one past the signed 8-bit range, hence the second clamp
            // before the shift to unsigned.
            out[i] = Uint8(std::clamp(int(std::lrint(v / 256.0f)), -128, 127) + 128);
        } else {
            const int16_t s = int16_t(v);
            std::memcpy(out + i * 2, &s, 2);
        }
    }
}

// SDL holds the device lock while it calls this on the audio thread, which meets Mix's
// precondition without a MixLock.
void Callback(void*, Uint8* stream, int len) {
    const int frameBytes = g_mix.channels * g_mix.bits / 8;
    Mix(stream, len / frameBytes);
}

// Once the close returns the callback no longer runs, which is what lets PlatAudioClose delete the
// sounds. Clearing both fields makes a second call harmless.
void CloseDevice() {
    if (g_mix.device) SDL_CloseAudioDevice(g_mix.device);
    g_mix.device = 0;
    if (g_mix.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_mix.subsystem = false;
}
}  // namespace

// Returns -1 when already open, for an unsupported format, or when SDL refuses. PlatAudioShutdown
// leaves the open flag set, so reopening after it needs PlatAudioClose first.
int PlatAudioOpen(int rate, int channels, int bits) {
    if (g_mix.open || rate <= 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16))
        return -1;
    g_mix = Mixer{};
    g_mix.rate = rate;
    g_mix.channels = channels;
    g_mix.bits = bits;
    if (!g_manual) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return -1;
        g_mix.subsystem = true;
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = SdlFormat(bits);
        want.channels = Uint8(channels);
        want.samples = 512;
        want.callback = Callback;
        // No allowed changes: SDL converts to whatever the hardware takes.
        g_mix.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (g_mix.device == 0) {
            CloseDevice();
            return -1;
        }
    }
    g_mix.open = true;
    // SDL opens a device paused; the callback starts from here.
    if (g_mix.device) SDL_PauseAudioDevice(g_mix.device, 0);
    return 0;
}

void PlatAudioClose() {
    CloseDevice();
    for (PlatSound* s : g_mix.sounds) delete s;
    g_mix = Mixer{};
}

void PlatAudioShutdown() { CloseDevice(); }

bool PlatAudioIsOpen() { return g_mix.open; }

bool PlatAudioHasDevice() { return g_mix.device != 0; }

void PlatAudioSetMasterVolume(int att) {
    MixLock lock;
    g_mix.masterAtt = std::clamp(att, -10000, 0);
    g_mix.master = Gain(g_mix.masterAtt);
}

int PlatAudioGetMasterVolume() { return g_mix.masterAtt; }

// The mixer lists the new sound, so PlatAudioClose deletes it too and the caller's pointer ends
// there.
PlatSound* PlatSoundCreate(const void* data, size_t bytes, int rate, int channels, int bits) {
    if (!g_mix.open || (!data && bytes) || rate <= 0 || (channels != 1 && channels != 2) ||
        (bits != 8 && bits != 16))
        return nullptr;
    const size_t inFrame = size_t(channels) * size_t(bits / 8);
    // A trailing partial frame is dropped: 10 bytes of 16-bit stereo make 2 frames.
    const size_t frames = bytes / inFrame;
    if (frames > 0xFFFFFFFFu / 4) return nullptr;
    SDL_AudioCVT cvt;
    // The same rate on both sides keeps the frame count unchanged; step alone accounts for the
    // rate.
    if (SDL_BuildAudioCVT(&cvt, SdlFormat(bits), Uint8(channels), rate, SdlFormat(g_mix.bits),
                          Uint8(g_mix.channels), rate) < 0)
        return nullptr;
    PlatSound* s = new PlatSound;
    s->frames = uint32_t(frames);
    s->step = double(rate) / double(g_mix.rate);
    const size_t inBytes = frames * inFrame;
    const size_t outBytes = frames * size_t(g_mix.channels) * size_t(g_mix.bits / 8);
    if (cvt.needed && inBytes > 0) {
        // SDL converts in place, so the buffer needs room for the largest intermediate stage.
        std::vector<Uint8> work(inBytes * size_t(cvt.len_mult));
        std::memcpy(work.data(), data, inBytes);
        cvt.buf = work.data();
        cvt.len = int(inBytes);
        if (SDL_ConvertAudio(&cvt) != 0 || size_t(cvt.len_cvt) < outBytes) {
            delete s;
            return nullptr;
        }
        work.resize(outBytes);
        s->data = std::move(work);
    } else {
        const Uint8* p = static_cast<const Uint8*>(data);
        s->data.assign(p, p + inBytes);
    }
    MixLock lock;
    g_mix.sounds.push_back(s);
    return s;
}

void PlatSoundDestroy(PlatSound* s) {
    if (!s) return;
    {
        MixLock lock;
        g_mix.sounds.erase(std::remove(g_mix.sounds.begin(), g_mix.sounds.end(), s),
                           g_mix.sounds.end());
    }
    // Off the list, the sound is out of the mixer's reach and can be freed without the lock.
    delete s;
}

// Leaves the position alone: a stopped sound resumes where it was, one that ran out starts again
// from 0.
void PlatSoundPlay(PlatSound* s, bool loop) {
    if (!s) return;
    MixLock lock;
    s->playing = true;
    s->loop = loop;
}

void PlatSoundStop(PlatSound* s) {
    if (!s) return;
    MixLock lock;
    s->playing = false;
}

void PlatSoundSetPosition(PlatSound* s, uint32_t frame) {
    if (!s) return;
    MixLock lock;
    // The very end is allowed: the next mix then stops the sound, or wraps a looping one to its
    // start.
    s->pos = double(std::min(frame, s->frames));
}

void PlatSoundSetVolume(PlatSound* s, int att) {
    if (!s) return;
    MixLock lock;
    s->gain = Gain(att);
}

// Only the far side is turned down: pan 2000 keeps the right at 1 and cuts the left to 0.1.
void PlatSoundSetPan(PlatSound* s, int pan) {
    if (!s) return;
    MixLock lock;
    s->gainLeft = Gain(-pan);
    s->gainRight = Gain(pan);
}

// Alters speed and pitch together: 44100 on a 22050 Hz device gives step 2, skipping every other
// frame.
void PlatSoundSetFrequency(PlatSound* s, int hz) {
    if (!s || hz <= 0) return;
    MixLock lock;
    s->step = double(hz) / double(g_mix.rate);
}

void PlatAudioUseManualMix(bool on) { g_manual = on; }

// The buffer must hold the given number of frames in the opened format. Voices advance just as
// they do under the callback.
void PlatAudioRender(void* out, int frames) {
    if (!out || frames <= 0 || !g_mix.open) return;
    MixLock lock;
    Mix(static_cast<Uint8*>(out), frames);
}
