// Sound slots and WAV loading, heard through the mixer rendered into memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "gwlib/src/snd.h"
#include "platform/plat.h"
#include "tests/support/mix_render.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/texfile.h"
#include "tools/lib/wavwriter.h"

namespace {
// One frame of this format takes 4 bytes, and the sizes expected below are counted in it: 5 frames
// are 20 bytes. A file in it plays one file frame per device frame, which lets the tests count
// frames exactly.
constexpr ToolWavFormat kCd = {22050, 2, 16};  // the device's own format (code 8)

// The window is made on the first call and shared by later tests, since a local static is
// initialised once. PlatInit has to come before the window, so both sit in the same initialiser.
PlatWindow* Window() {
    static PlatWindow* w = [] {
        EXPECT_EQ(PlatInit(), 0);
        return PlatCreateWindow("snd", PLAT_WINDOW_FRAMED, 64, 64);
    }();
    return w;
}

// Frames (100 (i + 1), -100 (i + 1)).
std::vector<int16_t> Ramp(int n) {
    std::vector<int16_t> s;
    for (int i = 1; i <= n; ++i) s.insert(s.end(), {int16_t(100 * i), int16_t(-100 * i)});
    return s;
}

// The defaults give a plain PCM body; a case overrides the tag, the size or one field of the
// format to change one thing at a time.
std::vector<uint8_t> Fmt(ToolWavFormat f, int tag = 1, size_t size = 16) {
    return ToolWavFmtBody(f, tag, size);
}

// Gives each test an open device with code 8 and a directory of its own. Manual mixing goes on
// before SndInit, so that sound advances only when a test calls MixRender; frame counts would
// otherwise depend on the clock. TearDown goes the other way round: the device closes first, then
// the mode is switched back.
class SndTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatAudioUseManualMix(true);
        ASSERT_EQ(SndInit(Window(), 8), 0);
    }
    void TearDown() override {
        SndExit();
        PlatAudioUseManualMix(false);
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir_ / name;
        EXPECT_TRUE(ToolWriteBytes(path, bytes));
        return path;
    }
    std::string WriteRamp(int frames, const std::string& name = "ramp.wav") {
        return Write(name, ToolEncodeWav(kCd, ToolWavPack(kCd, Ramp(frames))));
    }
    TempDir dir_;
};

// The refused calls come first because they must leave no device behind; the -4 answers that
// follow depend on it. Codes 0 and 13 lie just outside the valid 1 to 12.
TEST(SndInitTest, ArgumentsDeviceAndCalls) {
    PlatAudioUseManualMix(true);
    EXPECT_EQ(SndInit(nullptr, 8), -3);
    EXPECT_EQ(SndInit(Window(), 0), -3);
    EXPECT_EQ(SndInit(Window(), 13), -3);
    // Without a device every call answers -4.
    EXPECT_EQ(SndLoad("x.wav"), -4);
    EXPECT_EQ(SndPlayOnce(0), -4);
    EXPECT_EQ(SndGetMasterVolume(), -4);
    EXPECT_EQ(SndSetMasterVolume(50), -4);
    EXPECT_EQ(SndSetBasePath("x"), -4);
    for (int code = 1; code <= 12; ++code) {
        ASSERT_EQ(SndInit(Window(), code), 0) << code;
        // A second SndInit is refused with -2 while the first device stays open, as the volume
        // read next shows. Without the SndExit that ends each turn, the next code would get -2 as
        // well.
        EXPECT_EQ(SndInit(Window(), code), -2);
        EXPECT_EQ(SndGetMasterVolume(), 100);
        SndExit();
    }
    PlatAudioUseManualMix(false);
}

// Manual mixing is not switched on here, so SndInit has to open a device through the SDL driver.
TEST(SndInitTest, OpensTheDummyDeviceAndFailsWithoutOne) {
    ASSERT_EQ(SndInit(Window(), 8), 0);
    EXPECT_TRUE(PlatAudioHasDevice());
    SndExit();

    const char* old = std::getenv("SDL_AUDIODRIVER");
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string keep = old ? old : "";
    setenv("SDL_AUDIODRIVER", "k3-no-such-driver", 1);
    EXPECT_EQ(SndInit(Window(), 8), -1);
    EXPECT_EQ(SndLoad("x.wav"), -4);
    EXPECT_EQ(SndStop(0), -4);
    SndExit();
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
}

TEST_F(SndTest, EveryPcmLayoutLoads) {
    struct Case {
        ToolWavFormat format;
        const char* what;
    } const cases[] = {
        {{22050, 2, 16}, "device format"}, {{11025, 1, 8}, "mono 8"},
        {{44100, 2, 8}, "stereo 8"},       {{8000, 1, 16}, "mono 16"},
        {{100, 1, 16}, "lowest rate"},     {{100000, 2, 16}, "highest rate"},
    };
    int32_t slot = 0;
    // Nothing is freed in between, so the expected slot rises by one per case, from 0 to 5.
    for (const Case& c : cases) {
        const std::vector<int16_t> tone = ToolWavTone(c.format, 300, 440.0, 12000);
        const std::string path = Write("t.wav", ToolEncodeWav(c.format, ToolWavPack(c.format, tone)));
        ASSERT_EQ(SndLoad(path.c_str()), slot) << c.what;
        const SoundSlot* s = SndGetSlot(slot);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->format.samplesPerSec, uint32_t(c.format.rate)) << c.what;
        EXPECT_EQ(s->format.channels, c.format.channels) << c.what;
        // The size is that of the file's own samples, not of samples converted for the device: 300
        // frames give 300 * 1 * 8 / 8 = 300 bytes in mono 8-bit and 300 * 2 * 16 / 8 = 1200 in the
        // device format.
        EXPECT_EQ(s->dataSize, 300u * c.format.channels * c.format.bits / 8) << c.what;
        EXPECT_EQ(s->name, path);
        EXPECT_EQ(s->volume, 100);
        EXPECT_EQ(s->state, 0);
        ++slot;
    }
    EXPECT_EQ(SndGetCount(), slot);
    SndPlayOnce(3);
    // Slot 3 is the 8000 Hz mono file. Its 300 frames last about 826 device frames, so all 200
    // rendered ones lie inside it; the limit of 100 leaves room for samples where the tone passes
    // zero.
    EXPECT_GT(MixNonSilentFrames(MixRender(200)), 100);
}

// The chunks may come in either order, and a LIST chunk is skipped. RIFF pads a chunk of odd size
// to an even length, so the loader has to step 4 bytes over the 3-byte LIST body to meet the next
// header. Of 7 data bytes only one whole 4-byte frame is kept.
TEST_F(SndTest, ChunkLayouts) {
    const std::vector<uint8_t> data = ToolWavPack(kCd, Ramp(5));
    struct Case {
        std::vector<ToolWavChunk> chunks;
        uint32_t dataSize;
        uint16_t cbSize;
        const char* what;
    } const cases[] = {
        {{{"data", data}, {"fmt ", Fmt(kCd)}}, 20, 0, "data before fmt"},
        {{{"fmt ", Fmt(kCd)}, {"LIST", {1, 2, 3}}, {"data", data}}, 20, 0, "odd chunk before data"},
        {{{"fmt ", Fmt(kCd, 1, 18)}, {"data", data}}, 20, 0, "18-byte format"},
        {{{"fmt ", Fmt(kCd, 1, 20)}, {"data", data}}, 20, 0, "20-byte format"},
        {{{"fmt ", Fmt(kCd)}, {"data", {1, 2, 3, 4, 5, 6, 7}}}, 4, 0, "part frame dropped"},
        {{{"fmt ", Fmt(kCd)}, {"data", {}}}, 0, 0, "empty data"},
    };
    for (const Case& c : cases) {
        const std::string path = Write("c.wav", ToolWavRaw(c.chunks));
        const int32_t slot = SndLoad(path.c_str());
        ASSERT_GE(slot, 0) << c.what;
        EXPECT_EQ(SndGetSlot(slot)->dataSize, c.dataSize) << c.what;
        EXPECT_EQ(SndGetSlot(slot)->format.cbSize, c.cbSize) << c.what;
        SndPlayOnce(slot);
        // No sample in these files is zero, so the non-silent frames equal the stored ones: 20
        // bytes give 5, 4 bytes give 1, and empty data gives 0, which still loads and plays.
        EXPECT_EQ(MixNonSilentFrames(MixRender(10)), int(c.dataSize / 4)) << c.what;
        SndFree(slot);
    }
    std::vector<uint8_t> withCb = Fmt(kCd, 1, 18);
    // Bytes 16 and 17 of the 18-byte body hold cbSize, low byte first. The 7 is kept as read,
    // although no extra bytes follow it in the chunk.
    withCb[16] = 7;
    const int32_t slot = SndLoad(Write("cb.wav", ToolWavRaw({{"fmt ", withCb}, {"data", data}})).c_str());
    ASSERT_GE(slot, 0);
    EXPECT_EQ(SndGetSlot(slot)->format.cbSize, 7);
}

TEST_F(SndTest, BadFilesUseNoSlot) {
    const std::vector<uint8_t> data = ToolWavPack(kCd, Ramp(8));
    const std::vector<uint8_t> good = ToolEncodeWav(kCd, data);
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t code;
        const char* what;
    };
    // Broken or contradictory files answer -6. The last three are well formed but ask for a sample
    // layout that is refused, 24 bits, 0 bits or 3 channels, and answer -1; zero channels still
    // counts as -6. Rates 99 and 100001 lie one step outside the accepted 100 to 100000.
    std::vector<Case> cases = {
        {ToolWavRaw({{"fmt ", Fmt(kCd, 3)}, {"data", data}}), -6, "format tag 3"},
        {ToolWavRaw({{"fmt ", Fmt(kCd, 1, 14)}, {"data", data}}), -6, "14-byte format"},
        {ToolWavRaw({{"fmt ", Fmt(kCd)}, {"data", data, 1000}}), -6, "data size past the file"},
        {ToolWavRaw({{"fmt ", Fmt(kCd), 5000}, {"data", data}}), -6, "format size past the file"},
        {ToolWavRaw({{"fmt ", Fmt({22050, 0, 16})}, {"data", data}}), -6, "no channels"},
        {ToolWavRaw({{"fmt ", Fmt({0, 2, 16})}, {"data", data}}), -6, "rate 0"},
        {ToolWavRaw({{"fmt ", Fmt({99, 2, 16})}, {"data", data}}), -6, "rate 99"},
        {ToolWavRaw({{"fmt ", Fmt({100001, 2, 16})}, {"data", data}}), -6, "rate 100001"},
        {ToolWavRaw({{"fmt ", Fmt(kCd)}}), -6, "no data"},
        {ToolWavRaw({{"data", data}}), -6, "no format"},
        {ToolWavRaw({{"fmt ", Fmt(kCd)}, {"data", data}}, 4000), -6, "RIFF size past the file"},
        {ToolWavRaw({{"fmt ", Fmt(kCd)}, {"data", data}}, -1, "AVI "), -6, "not WAVE"},
        {std::vector<uint8_t>(good.begin(), good.begin() + 8), -6, "truncated RIFF header"},
        {std::vector<uint8_t>(good.begin(), good.end() - 6), -6, "truncated file"},
        {{}, -6, "empty file"},
        {ToolWavRaw({{"fmt ", Fmt({22050, 2, 24})}, {"data", data}}), -1, "24-bit"},
        {ToolWavRaw({{"fmt ", Fmt({22050, 2, 0})}, {"data", data}}), -1, "0-bit"},
        {ToolWavRaw({{"fmt ", Fmt({22050, 3, 16})}, {"data", data}}), -1, "3 channels"},
    };
    std::vector<uint8_t> notRiff = good;
    notRiff[0] = 'X';
    cases.push_back({notRiff, -6, "not RIFF"});
    for (const Case& c : cases) {
        const std::string path = Write("bad.wav", c.bytes);
        EXPECT_EQ(SndLoad(path.c_str()), c.code) << c.what;
        // Checked after each file, because a slot taken before the parse failed would stay in use.
        EXPECT_EQ(SndGetCount(), 0) << c.what;
    }
    EXPECT_EQ(SndLoad((dir_ / "missing.wav").c_str()), -6);
    EXPECT_EQ(SndLoad(nullptr), -6);
    EXPECT_EQ(SndLoad(Write("ok.wav", good).c_str()), 0);
}

TEST_F(SndTest, SlotsReusedLowestFirstAndFullAt128) {
    const std::string path = WriteRamp(4);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(SndLoad(path.c_str()), i);
    // Slots 0 to 4 are taken here. Freeing 3 twice lowers the count once, from 5 to 4; the next
    // load fills the hole at 3, and the ones after it go on from 5 to 127.
    SndFree(3);
    SndFree(3);  // already empty
    EXPECT_EQ(SndGetCount(), 4);
    EXPECT_EQ(SndLoad(path.c_str()), 3);
    for (int i = 5; i < 128; ++i) ASSERT_EQ(SndLoad(path.c_str()), i);
    EXPECT_EQ(SndLoad(path.c_str()), -5);
    SndFree(77);
    EXPECT_EQ(SndLoad(path.c_str()), 77);
}

TEST_F(SndTest, BadOrEmptySlotsAnswerMinus4) {
    ASSERT_EQ(SndLoad(WriteRamp(4).c_str()), 0);
    // Only slot 0 is loaded. -1 and 128 lie just outside the table, 1 and 127 are inside it but
    // empty, and both kinds must answer alike. The result of SndFree is not checked, so the count
    // at the end shows that it left slot 0 alone.
    for (int32_t slot : {-1, 1, 127, 128, 100000}) {
        EXPECT_EQ(SndPlayLoop(slot), -4) << slot;
        EXPECT_EQ(SndPlayOnce(slot), -4) << slot;
        EXPECT_EQ(SndStop(slot), -4) << slot;
        EXPECT_EQ(SndTogglePause(slot), -4) << slot;
        EXPECT_EQ(SndSetVolume(slot, 50), -4) << slot;
        EXPECT_EQ(SndSetPan(slot, 50), -4) << slot;
        EXPECT_EQ(SndSetFrequency(slot, 50), -4) << slot;
        EXPECT_EQ(SndResetFrequency(slot), -4) << slot;
        EXPECT_EQ(SndGetDopplerFrequency(slot, 0.0f), -4) << slot;
        SndFree(slot);
    }
    EXPECT_EQ(SndGetCount(), 1);
}

TEST_F(SndTest, PlayStopAndPause) {
    ASSERT_EQ(SndLoad(WriteRamp(10).c_str()), 0);
    const SoundSlot* s = SndGetSlot(0);
    ASSERT_EQ(SndPlayOnce(0), 0);
    EXPECT_EQ(s->state, 1);
    EXPECT_EQ(MixNonSilentFrames(MixRender(20)), 10);
    EXPECT_EQ(s->state, 1);  // ran to its end, still reads playing once

    ASSERT_EQ(SndPlayLoop(0), 0);
    EXPECT_EQ(s->state, 2);
    // 13 frames run once through the 10-frame loop and 3 into the next turn. The frame due next
    // has index 3 and the left value 100 * 4 = 400. The 5 frames rendered during the pause must
    // not move that position.
    MixRender(13);
    ASSERT_EQ(SndTogglePause(0), 0);
    EXPECT_EQ(s->paused, 1);
    EXPECT_EQ(MixNonSilentFrames(MixRender(5)), 0);
    ASSERT_EQ(SndTogglePause(0), 0);
    EXPECT_EQ(s->paused, 0);
    EXPECT_EQ(MixRender(1)[0], 400);  // frame 3 of the second turn
    EXPECT_EQ(s->state, 2);

    SndPlayLoop(0);
    EXPECT_EQ(MixRender(1)[0], 100);  // a play starts over
    // Paused first, so that SndStop has both a state and a pause flag to clear.
    SndTogglePause(0);
    ASSERT_EQ(SndStop(0), 0);
    EXPECT_EQ(s->state, 0);
    EXPECT_EQ(s->paused, 0);
    SndTogglePause(0);  // stopped: stays stopped
    EXPECT_EQ(s->paused, 0);
    EXPECT_EQ(MixNonSilentFrames(MixRender(5)), 0);

    // The stop rewound: the buffer itself resumes at the first frame.
    SndPlayLoop(0);
    MixRender(6);
    SndStop(0);
    // The platform call goes round SndPlayLoop, which starts over by itself and would hide a stop
    // that left the position at frame 6.
    PlatSoundPlay(s->buffer, true);
    EXPECT_EQ(MixRender(1)[0], 100);
}

TEST_F(SndTest, VolumePanAndMasterVolume) {
    // A single looped frame: each rendered frame has the same level before scaling, wherever the
    // position is.
    const std::vector<int16_t> flat = {20000, 20000};
    ASSERT_EQ(SndLoad(Write("f.wav", ToolEncodeWav(kCd, ToolWavPack(kCd, flat))).c_str()), 0);
    const SoundSlot* s = SndGetSlot(0);
    // Attenuation counts in hundredths of a decibel, so the amplitude factor is 10^(att / 2000):
    // -600 turns 20000 into 10024, -700 into 8934 and -1400 into 3991.
    const auto scaled = [](int att) { return int(std::lround(20000 * std::pow(10.0, att / 2000.0))); };
    // Volume and master are held to 0 to 100, pan to -100 to 100. Pan lowers only the far side: -6
    // takes 600 off the right, -100 silences it. The slot's volume and the master add up as
    // attenuations, so 50 and 50 give -700 - 700 = -1400.
    struct Case {
        int32_t volume, pan, master;
        int32_t keptVolume, keptPan, keptMaster;
        int left, right;  // -1: silent
    } const cases[] = {
        {100, 0, 100, 100, 0, 100, 0, 0},
        {50, 0, 100, 50, 0, 100, -700, -700},
        {150, 0, 100, 100, 0, 100, 0, 0},
        {-5, 0, 100, 0, 0, 100, -1, -1},
        {100, -150, 100, 100, -100, 100, 0, -1},
        {100, -100, 100, 100, -100, 100, 0, -1},
        {100, 100, 100, 100, 100, 100, -1, 0},
        {100, -6, 100, 100, -6, 100, 0, -600},
        {100, 0, 50, 100, 0, 50, -700, -700},
        {100, 0, 150, 100, 0, 100, 0, 0},
        {50, 0, 50, 50, 0, 50, -1400, -1400},
    };
    for (const Case& c : cases) {
        SndSetVolume(0, c.volume);
        SndSetPan(0, c.pan);
        SndSetMasterVolume(c.master);
        EXPECT_EQ(s->volume, c.keptVolume);
        EXPECT_EQ(s->pan, c.keptPan);
        EXPECT_EQ(SndGetMasterVolume(), c.keptMaster);
        SndPlayLoop(0);
        const std::vector<int16_t> out = MixRender(1);
        // Here -1 is a marker and not an attenuation; scaled(-1) would expect nearly the full
        // level. The tolerance of 1 covers rounding.
        EXPECT_NEAR(out[0], c.left == -1 ? 0 : scaled(c.left), 1) << c.volume << "/" << c.pan;
        EXPECT_NEAR(out[1], c.right == -1 ? 0 : scaled(c.right), 1) << c.volume << "/" << c.pan;
    }
    // The last case left the master at 50, so reading 100 afterwards proves a reset. The slots go
    // with the exit, so s must not be read from here on; TearDown closes the second device.
    SndExit();
    PlatAudioUseManualMix(true);
    ASSERT_EQ(SndInit(Window(), 8), 0);
    EXPECT_EQ(SndGetMasterVolume(), 100);  // back to full after an exit
}

TEST_F(SndTest, FrequencyAndDoppler) {
    ASSERT_EQ(SndLoad(WriteRamp(100).c_str()), 0);
    SndPlayOnce(0);
    MixRender(40);
    ASSERT_EQ(SndSetFrequency(0, 44100), 0);
    // 60 of the 100 frames are left, and 44100 Hz uses up two per device frame, which makes 30.
    // The rate changes in mid-play without moving the position.
    EXPECT_EQ(MixNonSilentFrames(MixRender(100)), 30);
    SndPlayOnce(0);
    SndSetFrequency(0, 50);  // clamps to 100 Hz
    // 200 device frames at 100 Hz cover 200 * 100 / 22050, about 0.9 of a file frame, so the left
    // value stays below the second frame's 200. Index 398 is the left sample of the last rendered
    // frame.
    const std::vector<int16_t> slow = MixRender(200);
    EXPECT_EQ(MixNonSilentFrames(slow), 200);
    EXPECT_LT(slow[398], 200);  // not yet past its first frame
    SndResetFrequency(0);
    // The reset does not rewind: about 99.1 file frames remain, and at one per device frame they
    // reach into 100 device frames.
    EXPECT_EQ(MixNonSilentFrames(MixRender(200)), 100);

    // The rates follow 22050 * 340 / (340 - speed), held to 100 to 100000: 170 gives 44100, -340
    // gives 11025, and 339.9 gives about 75 million, cut to 100000. At the speed of sound the
    // divisor is zero and beyond it negative, yet the top rate is wanted. Minus infinity and NaN
    // end at the bottom.
    struct Case {
        float speed;
        int32_t hz;
    } const cases[] = {
        {340.0f, 100000},
        {1000.0f, 100000},
        {0.0f, 22050},
        {170.0f, 44100},
        {-340.0f, 11025},
        {-std::numeric_limits<float>::infinity(), 100},
        {std::numeric_limits<float>::quiet_NaN(), 100},
        {339.9f, 100000},
    };
    for (const Case& c : cases) EXPECT_EQ(SndGetDopplerFrequency(0, c.speed), c.hz) << c.speed;
    SndSetSoundSpeed(100.0f);
    EXPECT_EQ(SndGetSoundSpeed(), 100.0f);
    EXPECT_EQ(SndGetDopplerFrequency(0, 100.0f), 100000);
    EXPECT_EQ(SndGetDopplerFrequency(0, 50.0f), 44100);
    SndResetSoundSpeed();
    EXPECT_EQ(SndGetSoundSpeed(), 340.0f);
}

TEST_F(SndTest, LowRateMonoEightBitFileKeepsItsPitch) {
    // 11025 Hz mono 8-bit on the 22050 Hz stereo 16-bit device: each file frame
    // lasts two device frames, both sides alike.
    constexpr ToolWavFormat kLow = {11025, 1, 8};
    const std::vector<int16_t> tone = ToolWavTone(kLow, 200, 441.0, 12000);
    ASSERT_EQ(SndLoad(Write("low.wav", ToolEncodeWav(kLow, ToolWavPack(kLow, tone))).c_str()), 0);
    SndPlayOnce(0);
    const std::vector<int16_t> out = MixRender(500);
    int last = 0, crossings = 0;
    for (int f = 0; f < 500; ++f) {
        EXPECT_EQ(out[size_t(f) * 2], out[size_t(f) * 2 + 1]) << f;
        if (out[size_t(f) * 2] != 0) last = f;
        // Counts rising crossings, one per period. The start of the tone has no negative sample
        // before it and is not counted, while a last negative sample followed by silence is; hence
        // 7 or 8.
        if (f > 0 && out[size_t(f - 1) * 2] < 0 && out[size_t(f) * 2] >= 0) ++crossings;
    }
    // 200 file frames fill device frames 0 to 399. Without rate conversion the sound would end
    // near frame 200.
    EXPECT_GE(last, 396);
    EXPECT_LE(last, 400) << "length in device frames doubles";
    // 200 frames at 11025 Hz of 441 Hz: 8 periods, at 50 device frames each.
    EXPECT_GE(crossings, 7);
    EXPECT_LE(crossings, 8);
}

TEST_F(SndTest, PathsGoThroughTheResolverAndTheBasePath) {
    std::filesystem::create_directories(dir_ / "Data/Se");
    Write("Data/Se/Beep.WAV", ToolEncodeWav(kCd, ToolWavPack(kCd, Ramp(4))));
    {
        WorkingDir cwd(dir_.path());
        // Backslashes and the wrong case must still find Data/Se/Beep.WAV. The path is relative,
        // so it needs the working directory held by this block; the loads after it depend on the
        // base path instead.
        EXPECT_EQ(SndLoad(".\\Data\\Se\\beep.wav"), 0);
    }
    ASSERT_EQ(SndSetBasePath((dir_.path() + "/Data\\/").c_str()), 0);
    EXPECT_EQ(SndLoad("se/beep.wav"), 1);
    EXPECT_EQ(SndSetBasePath("//"), 0);  // nothing left: cleared
    EXPECT_EQ(SndLoad("se/beep.wav"), -6);
    // The base is set again first, because the "//" call had already cleared it and a null without
    // effect would go unnoticed.
    SndSetBasePath((dir_.path() + "/Data").c_str());
    SndSetBasePath(nullptr);
    EXPECT_EQ(SndLoad("se/beep.wav"), -6);
}

// Each direction has its own cases because the two are not exact inverses: volume 99 gives -25,
// but -25 gives 98. Input beyond either end is held there, so 150 counts as 100 and -20000 as
// silence.
TEST(SndTables, VolumeAndAttenuation) {
    struct Case {
        int32_t volume, attenuation;
    } const toAtt[] = {{100, 0}, {0, -10000}, {50, -700}, {1, -4610}, {99, -25}, {90, -120},
                       {150, 0}, {-5, -10000}};
    for (const Case& c : toAtt) EXPECT_EQ(SndVolumeToAttenuation(c.volume), c.attenuation) << c.volume;
    const Case toVol[] = {{100, 0},   {0, -10000}, {50, -700}, {98, -25}, {100, -10},
                          {94, -65},  {0, -9640},  {1, -4600}, {60, -520}, {100, 500},
                          {85, -160}, {0, -20000}};
    for (const Case& c : toVol)
        EXPECT_EQ(SndAttenuationToVolume(c.attenuation), c.volume) << c.attenuation;
}

// 150 gives 100 whether the bounds come as 100, 0 or as 0, 100. Equal bounds leave a single value,
// so 7 between 3 and 3 becomes 3.
TEST(SndClamp, EitherOrderOfBounds) {
    struct Case {
        int32_t value, a, b, want;
    } const cases[] = {{150, 100, 0, 100}, {-5, 100, 0, 0}, {50, 100, 0, 50}, {150, 0, 100, 100},
                       {-5, 0, 100, 0},    {7, 3, 3, 3}};
    for (const Case& c : cases) {
        int32_t v = c.value;
        ClampInt(&v, c.a, c.b);
        EXPECT_EQ(v, c.want) << c.value << " " << c.a << " " << c.b;
    }
    float f = 2.5f;
    ClampFloat(&f, 1.0f, -1.0f);
    EXPECT_EQ(f, 1.0f);
    f = -2.5f;
    ClampFloat(&f, 1.0f, -1.0f);
    EXPECT_EQ(f, -1.0f);
}
}  // namespace
