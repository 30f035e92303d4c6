// Sound device set-up and the sound tables: the 49 sound effects loaded at
// start-up and kept, and one music track at a time.
#pragma once

#include <cstdint>
#include <vector>

struct PlatWindow;

// A play or stop request for one sound id.
struct SeRequest {
    int32_t channel;  // passed through, not used
    int32_t count;    // always 1, not used
    int32_t id;       // row 0..48 of the sound-effect table
    int32_t command;  // 1 start, anything else stop
};

// One sound-effect row; the sample handle lives in the module.
struct SysSeRow {
    const char* path;
    int32_t kind;   // 1 looping, 2 one-shot
    int32_t fourth; // 2 in every row, not read
};

inline constexpr int kSysSeRows = 49;
inline constexpr int kSysMusicRows = 8;
inline constexpr int32_t kSysSeLoop = 1;
inline constexpr int32_t kSysSeOnce = 2;

inline constexpr SysSeRow SysSeTable[kSysSeRows] = {
    {".\\Data\\Se\\blade.wav", 2, 2},
    {".\\Data\\Se\\cancel.wav", 2, 2},
    {".\\Data\\Se\\carsol.wav", 2, 2},
    {".\\Data\\Se\\count1.wav", 2, 2},
    {".\\Data\\Se\\count2.wav", 2, 2},
    {".\\Data\\Se\\crash.wav", 2, 2},
    {".\\Data\\Se\\drift1.wav", 1, 2},
    {".\\Data\\Se\\drift2.wav", 1, 2},
    {".\\Data\\Se\\explosion.wav", 2, 2},
    {".\\Data\\Se\\gun.wav", 1, 2},
    {".\\Data\\Se\\lockon.wav", 1, 2},
    {".\\Data\\Se\\ok.wav", 2, 2},
    {".\\Data\\Se\\riful.wav", 2, 2},
    {".\\Data\\Se\\step_l.wav", 2, 2},
    {".\\Data\\Se\\step_s.wav", 2, 2},
    {".\\Data\\Se\\warning1.wav", 1, 2},
    {".\\Data\\Se\\warning2.wav", 1, 2},
    {".\\Data\\Se\\max.wav", 2, 2},
    {".\\Data\\Se\\lasaerbarcan.wav", 1, 2},
    {".\\Data\\Se\\kaden.wav", 1, 2},
    {".\\Data\\Se\\vexifly.wav", 1, 2},
    {".\\Data\\Se\\blade.wav", 2, 2},
    {".\\Data\\Se\\cancel.wav", 2, 2},
    {".\\Data\\Se\\carsol.wav", 2, 2},
    {".\\Data\\Se\\count1.wav", 2, 2},
    {".\\Data\\Se\\count2.wav", 2, 2},
    {".\\Data\\Se\\crash.wav", 2, 2},
    {".\\Data\\Se\\drift1.wav", 1, 2},
    {".\\Data\\Se\\drift2.wav", 1, 2},
    {".\\Data\\Se\\explosion.wav", 2, 2},
    {".\\Data\\Se\\gun.wav", 1, 2},
    {".\\Data\\Se\\lockon.wav", 1, 2},
    {".\\Data\\Se\\ok.wav", 2, 2},
    {".\\Data\\Se\\riful.wav", 2, 2},
    {".\\Data\\Se\\step_l.wav", 2, 2},
    {".\\Data\\Se\\step_s.wav", 2, 2},
    {".\\Data\\Se\\warning1.wav", 1, 2},
    {".\\Data\\Se\\warning2.wav", 1, 2},
    {".\\Data\\Se\\max.wav", 2, 2},
    {".\\Data\\Se\\lasaerbarcan.wav", 1, 2},
    {".\\Data\\Se\\kaden.wav", 1, 2},
    {".\\Data\\Se\\vexifly.wav", 1, 2},
    {".\\Data\\Se\\step_m.wav", 2, 2},
    {".\\Data\\Se\\sniper.wav", 2, 2},
    {".\\Data\\Se\\autosel.wav", 1, 2},
    {".\\Data\\Se\\step_m.wav", 2, 2},
    {".\\Data\\Se\\sniper.wav", 2, 2},
    {".\\Data\\Se\\ready22khz.wav", 2, 2},
    {".\\Data\\Se\\se01.wav", 2, 2},
};

inline constexpr const char* SysMusicTable[kSysMusicRows] = {
    ".\\Data\\Bgm\\bgm1.wav",
    ".\\Data\\Bgm\\stage1.wav",
    ".\\Data\\Bgm\\stage2.wav",
    ".\\Data\\Bgm\\stage3.wav",
    ".\\Data\\Bgm\\stage4.wav",
    ".\\Data\\Bgm\\stage5.wav",
    ".\\Data\\Bgm\\DrQ.wav",
    ".\\Data\\Bgm\\ending.wav",
};

// The two start-up messages (the system's own texts).
inline constexpr const char* kSysSoundInitFailed = "DirectSoundを初期化できませんでした";
inline constexpr const char* kSysSoundTableFull = "最大登録数を越えている ";

// True for a looping row; false for one-shot rows and ids outside the table.
bool SysIsSeLoop(int32_t id);

void SysInitSound(PlatWindow* window);
void SysExitSound();
// The start-up loads of the 49 rows, on an open device.
void SysLoadSeTable();
// The first argument is not used. Does not stop a playing track first.
void SysPlayMusic(int32_t unused, int32_t row);
void SysStopMusic();
// Both toggle the music's pause.
void SysPauseMusic();
void SysResumeMusic();
int32_t SysPlaySe(const SeRequest* request);
int32_t SysPlaySeRequest(const SeRequest* request);
// Volume, pan and pitch commands end here.
void SysSetSeParam(int32_t command, int32_t value);
void SysSetMusicParam(int32_t command, int32_t value);
int32_t SysGetMusicIndex();

// State for tests: a row's sample handle (-1 none), the music handle and flag,
// and the latest requests handed to SysPlaySe (bounded).
int32_t SysGetSeHandle(int32_t id);
int32_t SysGetMusicHandle();
bool SysIsMusicOn();
const std::vector<SeRequest>& SysGetSeRequestLog();
void SysClearSeRequestLog();
