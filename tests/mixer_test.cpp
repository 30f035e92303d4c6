// The platform mixer, rendered into memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/plat.h"
#include "tests/support/mix_render.h"

namespace {
// 16-bit stereo frames as a file holds them.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    // Low byte first: -100 is 0xFF9C and goes out as 9C, FF. The cast to uint16_t makes the shift
    // work on the bit pattern, with no sign to carry.
    std::vector<uint8_t> b;
    for (int16_t s : samples) {
        b.push_back(uint8_t(uint16_t(s)));
        b.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return b;
}

PlatSound* Stereo(const std::vector<int16_t>& samples, int rate = 22050) {
    // These bytes live only until the return, while the tests play the sound afterwards.
    const std::vector<uint8_t> b = Pcm16(samples);
    return PlatSoundCreate(b.data(), b.size(), rate, 2, 16);
}

// Frames i = 0..n-1 holding (base * (i + 1), -base * (i + 1)).
std::vector<int16_t> Ramp(int n, int base = 100) {
    // A distinct value in every frame lets an output sample name its source frame: with base 100,
    // 500 is frame 4. The right side is negated so that swapped channels would show. base * n has
    // to fit 16 bits.
    std::vector<int16_t> s;
    for (int i = 0; i < n; ++i) {
        s.push_back(int16_t(base * (i + 1)));
        s.push_back(int16_t(-base * (i + 1)));
    }
    return s;
}

int Expected(int amplitude, int att) {
    // Attenuation is in hundredths of a decibel: -600 gives 10^-0.3, about 0.501, so 20000 becomes
    // 10024.
    return int(std::lround(amplitude * std::pow(10.0, att / 2000.0)));
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Manual mixing is chosen before the open and dropped after the close, so the output never
        // changes its mode while open.
        PlatAudioUseManualMix(true);
        ASSERT_EQ(PlatAudioOpen(22050, 2, 16), 0);
    }
    void TearDown() override {
        PlatAudioClose();
        PlatAudioUseManualMix(false);
    }
};

TEST_F(MixerTest, OneShotPlaysOnceThenSilence) {
    PlatSound* s = Stereo(Ramp(4));
    ASSERT_NE(s, nullptr);
    PlatSoundPlay(s, false);
    std::vector<int16_t> want = Ramp(4);
    // 8 frames are 16 samples: the ramp fills the first 8 and zeros the rest. The second render
    // shows that a finished sound does not start again.
    want.resize(16, 0);
    EXPECT_EQ(MixRender(8), want);
    EXPECT_EQ(MixNonSilentFrames(MixRender(8)), 0);
}

TEST_F(MixerTest, LoopWrapsWithNoGap) {
    PlatSound* s = Stereo(Ramp(3));
    PlatSoundPlay(s, true);
    const std::vector<int16_t> out = MixRender(10);
    const std::vector<int16_t> ramp = Ramp(3);
    // Frame 3 has to be source frame 0 again. A silent or repeated frame at the seam would shift
    // all that follow.
    for (int f = 0; f < 10; ++f) {
        EXPECT_EQ(out[size_t(f) * 2], ramp[size_t(f % 3) * 2]) << f;
        EXPECT_EQ(out[size_t(f) * 2 + 1], ramp[size_t(f % 3) * 2 + 1]) << f;
    }
}

TEST_F(MixerTest, StopKeepsThePositionAndRewindingStartsOver) {
    PlatSound* s = Stereo(Ramp(10));
    PlatSoundPlay(s, true);
    // Four frames leave the position at 4. The three silent frames rendered while stopped must not
    // advance it.
    MixRender(4);
    PlatSoundStop(s);
    EXPECT_EQ(MixNonSilentFrames(MixRender(3)), 0);
    PlatSoundPlay(s, true);
    EXPECT_EQ(MixRender(1)[0], 500);  // frame 4
    PlatSoundStop(s);
    PlatSoundSetPosition(s, 0);
    PlatSoundPlay(s, true);
    EXPECT_EQ(MixRender(1)[0], 100);
}

TEST_F(MixerTest, VolumePanAndMasterGains) {
    struct Case {
        int volume, pan, master;
        // Volume, pan and master add up per side. A negative pan lowers the right side and a
        // positive one the left, so -300 for all three gives -600 left and -900 right. At -10000 a
        // side is expected to be fully silent.
        int attLeft, attRight;  // expected attenuation per side; 1 means silent
    } const cases[] = {
        {0, 0, 0, 0, 0},
        {-600, 0, 0, -600, -600},
        {-700, 0, 0, -700, -700},
        {0, -10000, 0, 0, 1},
        {0, 10000, 0, 1, 0},
        {0, -600, 0, 0, -600},
        {0, 1200, 0, -1200, 0},
        {-10000, 0, 0, 1, 1},
        {0, 0, -600, -600, -600},
        {-300, -300, -300, -600, -900},
    };
    constexpr int kAmp = 20000;
    for (const Case& c : cases) {
        // One looped frame is enough, as every output frame is then the same. It is destroyed at
        // the end of the pass, or it would be summed into the next case.
        PlatSound* s = Stereo({kAmp, kAmp});
        PlatSoundSetVolume(s, c.volume);
        PlatSoundSetPan(s, c.pan);
        // The master volume outlives the sound, so each case sets it, zero included.
        PlatAudioSetMasterVolume(c.master);
        PlatSoundPlay(s, true);
        const std::vector<int16_t> out = MixRender(1);
        const int left = c.attLeft == 1 ? 0 : Expected(kAmp, c.attLeft);
        const int right = c.attRight == 1 ? 0 : Expected(kAmp, c.attRight);
        EXPECT_NEAR(out[0], left, 1) << c.volume << " " << c.pan << " " << c.master;
        EXPECT_NEAR(out[1], right, 1) << c.volume << " " << c.pan << " " << c.master;
        PlatSoundDestroy(s);
    }
    PlatAudioSetMasterVolume(-600);
    EXPECT_EQ(PlatAudioGetMasterVolume(), -600);
    // -600 halves the amplitude, within rounding.
    EXPECT_NEAR(Expected(kAmp, -600), kAmp / 2, kAmp / 200);
}

TEST_F(MixerTest, StepsThroughASoundAtItsOwnRateWithInterpolation) {
    // 11025 Hz on a 22050 Hz device: every other output frame lies halfway.
    PlatSound* s = Stereo({0, 0, 1000, -1000}, 11025);
    // The step is half a frame: positions 0, 0.5, 1, 1.5, 2. At 0.5 the output is midway, 500. At
    // 1.5 there is no next frame to blend with, so the last one is held, and 2 is past the end.
    PlatSoundPlay(s, false);
    EXPECT_EQ(MixRender(5), (std::vector<int16_t>{0, 0, 500, -500, 1000, -1000, 1000, -1000, 0, 0}));
}

TEST_F(MixerTest, MonoEightBitAtHalfTheRateLastsTwiceAsLong) {
    // Unsigned 8-bit samples rest at 128, so 200 is a positive level. 50 frames at half a step
    // last 100 output frames, which leaves the last 50 of the 150 silent.
    std::vector<uint8_t> b(50, 200);
    PlatSound* s = PlatSoundCreate(b.data(), b.size(), 11025, 1, 8);
    ASSERT_NE(s, nullptr);
    PlatSoundPlay(s, false);
    const std::vector<int16_t> out = MixRender(150);
    EXPECT_EQ(MixNonSilentFrames(out), 100);
    EXPECT_GT(out[0], 0);
    EXPECT_EQ(out[0], out[1]);  // mono goes to both sides
}

TEST_F(MixerTest, FrequencyChangeWhilePlayingOnlyChangesTheStep) {
    PlatSound* s = Stereo(Ramp(100, 10));
    PlatSoundPlay(s, false);
    MixRender(40);
    // The position is 40 here, whose value is 10 * 41 = 410. The step is now 2, so the next frame
    // read is 42, holding 430, and the 60 frames left last 30.
    PlatSoundSetFrequency(s, 44100);
    const std::vector<int16_t> out = MixRender(100);
    EXPECT_EQ(out[0], 410);  // carries on from frame 40
    EXPECT_EQ(out[2], 430);
    EXPECT_EQ(MixNonSilentFrames(out), 30);
}

TEST_F(MixerTest, SumsSaturateInsteadOfWrapping) {
    // The sum has to be held wider than 16 bits and clipped once: 49 voices of -12000 make
    // -588000. Three of 10000 stay in range and must come out exact.
    struct Case {
        int16_t value;
        int voices;
        int16_t want;
    } const cases[] = {
        {32767, 2, 32767},
        {-32768, 2, -32768},
        {20000, 3, 32767},
        {-12000, 49, -32768},
        {10000, 3, 30000},
    };
    for (const Case& c : cases) {
        std::vector<PlatSound*> voices;
        for (int i = 0; i < c.voices; ++i) {
            voices.push_back(Stereo({c.value, c.value}));
            PlatSoundPlay(voices.back(), true);
        }
        const std::vector<int16_t> out = MixRender(2);
        // Index 0 is the left side of the first frame and 3 the right side of the second, so both
        // sides and the loop are covered.
        EXPECT_EQ(out[0], c.want) << c.value << " x" << c.voices;
        EXPECT_EQ(out[3], c.want) << c.value << " x" << c.voices;
        for (PlatSound* v : voices) PlatSoundDestroy(v);
    }
}

TEST_F(MixerTest, EmptySoundPlaysSilence) {
    PlatSound* s = PlatSoundCreate(nullptr, 0, 22050, 2, 16);
    ASSERT_NE(s, nullptr);
    // Looping is the hard case here: with no frames there is nothing to wrap to, and the render
    // still has to return.
    PlatSoundPlay(s, true);
    EXPECT_EQ(MixNonSilentFrames(MixRender(4)), 0);
}

TEST_F(MixerTest, RefusesLayoutsItCannotPlay) {
    const std::vector<uint8_t> b(64, 1);
    // One bad value at a time: 24 bits, 3 channels, 0 channels, a rate of 0. The other arguments
    // are ones that the tests above play.
    EXPECT_EQ(PlatSoundCreate(b.data(), b.size(), 22050, 2, 24), nullptr);
    EXPECT_EQ(PlatSoundCreate(b.data(), b.size(), 22050, 3, 16), nullptr);
    EXPECT_EQ(PlatSoundCreate(b.data(), b.size(), 22050, 0, 16), nullptr);
    EXPECT_EQ(PlatSoundCreate(b.data(), b.size(), 0, 2, 16), nullptr);
    // The fixture has already opened the output, and a second open is refused even with the same
    // format.
    EXPECT_EQ(PlatAudioOpen(22050, 2, 16), -1);  // already open
}

TEST(MixerEightBit, OutputIsUnsignedAndClips) {
    // Done without the fixture, because the output itself has to be 8-bit mono.
    PlatAudioUseManualMix(true);
    ASSERT_EQ(PlatAudioOpen(11025, 1, 8), 0);
    // Around the midpoint of 128, 100 is -28 and comes back unchanged. Two voices of 250 add up to
    // 128 + 2 * 122 = 372, which clips to 255.
    const std::vector<uint8_t> loud(4, 250), quiet(4, 100);
    PlatSound* a = PlatSoundCreate(quiet.data(), quiet.size(), 11025, 1, 8);
    PlatSoundPlay(a, true);
    std::vector<uint8_t> out(4, 0);
    PlatAudioRender(out.data(), 4);
    EXPECT_EQ(out, quiet);
    PlatSoundDestroy(a);
    for (int i = 0; i < 2; ++i) PlatSoundPlay(PlatSoundCreate(loud.data(), 4, 11025, 1, 8), true);
    PlatAudioRender(out.data(), 4);
    EXPECT_EQ(out, std::vector<uint8_t>(4, 255));
    PlatAudioClose();
    PlatAudioUseManualMix(false);
}

TEST(MixerDevice, DummyDriverOpensAndAMissingDriverFails) {
    // Manual mixing is off here, so the open goes through to the audio driver.
    ASSERT_EQ(PlatAudioOpen(22050, 2, 16), 0);
    EXPECT_TRUE(PlatAudioHasDevice());
    PlatSound* s = Stereo(Ramp(64));
    ASSERT_NE(s, nullptr);
    PlatSoundPlay(s, true);
    // Closed while a looped sound is still playing on the device.
    PlatAudioClose();
    EXPECT_FALSE(PlatAudioIsOpen());

    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string keep = old ? old : "";
    setenv("SDL_AUDIODRIVER", "k3-no-such-driver", 1);
    EXPECT_EQ(PlatAudioOpen(22050, 2, 16), -1);
    EXPECT_FALSE(PlatAudioIsOpen());
    // The same arguments make a valid empty sound in EmptySoundPlaysSilence. Here they give null
    // because no output is open.
    EXPECT_EQ(PlatSoundCreate(nullptr, 0, 22050, 2, 16), nullptr);
    PlatAudioClose();
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    // A failed open must leave nothing behind that blocks a later one.
    EXPECT_EQ(PlatAudioOpen(22050, 2, 16), 0);
    PlatAudioClose();
}
}  // namespace
