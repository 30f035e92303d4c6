/*
 * Maps sound-effect ids to sample handles and runs the music track. SysInitSound opens the device
 * before loading the effects, and SysExitSound frees the handles before closing it. Play requests
 * are logged, checked against the table and passed on according to the row's kind, while the music
 * keeps its own handle, row and on flag.
 */
#include "k3/shell/sound.h"

#include "gwlib/src/snd.h"
#include "platform/plat.h"

namespace {
constexpr int32_t kNoSound = -1;
constexpr size_t kLogLimit = 4096;

// Every handle starts as "no sound": 0 is a real slot.
int32_t g_seHandle[kSysSeRows];
int32_t g_musicRow = 0;
int32_t g_musicOn = 0;
int32_t g_musicHandle = kNoSound;
std::vector<SeRequest> g_log;

void ResetHandles() {
    for (int32_t& h : g_seHandle) h = kNoSound;
}

// Fills the handles during static initialisation, so a request made before SysInitSound finds no
// sample instead of slot 0.
struct HandlesInit {
    HandlesInit() { ResetHandles(); }
} g_handlesInit;

void Log(const SeRequest& r) {
    // Bounded: a long run must not grow without end.
    if (g_log.size() >= kLogLimit) g_log.erase(g_log.begin(), g_log.begin() + kLogLimit / 2);
    g_log.push_back(r);
}
}  // namespace

bool SysIsSeLoop(int32_t id) {
    return id >= 0 && id < kSysSeRows && SysSeTable[id].kind == kSysSeLoop;
}

void SysInitSound(PlatWindow* window) {
    // Done before the device opens, so after a failed start every row reads as having no sample.
    ResetHandles();
    if (SndInit(window, 8) != 0) {
        PlatMessageBox(kSysSoundInitFailed, "Error");
        return;
    }
    SysLoadSeTable();
}

void SysLoadSeTable() {
    ResetHandles();
    for (int i = 0; i < kSysSeRows; ++i) {
        const int32_t h = SndLoad(SysSeTable[i].path);
        // A full table ends the loading and the remaining rows keep -1. Other results are stored
        // as they come; SysPlaySeRequest tests for negative ones.
        if (h == SND_ERR_FULL) {
            PlatMessageBox(kSysSoundTableFull, "Error");
            return;
        }
        g_seHandle[i] = h;
    }
}

void SysExitSound() {
    for (int32_t& h : g_seHandle) {
        SndFree(h);
        h = kNoSound;
    }
    SndFree(g_musicHandle);
    g_musicHandle = kNoSound;
    g_musicOn = 0;
    SndExit();
}

void SysPlayMusic(int32_t, int32_t row) {
    if (row < 0 || row >= kSysMusicRows) return;
    g_musicRow = row;
    // Set before the load, so the music counts as on even if the file fails to load, until
    // SysStopMusic clears it.
    g_musicOn = 1;
    g_musicHandle = SndLoad(SysMusicTable[row]);
    if (g_musicHandle >= 0) SndPlayLoop(g_musicHandle);
}

void SysStopMusic() {
    if (!g_musicOn) return;
    SndStop(g_musicHandle);
    SndFree(g_musicHandle);
    g_musicHandle = kNoSound;
    g_musicOn = 0;
}

void SysPauseMusic() {
    if (g_musicOn) SndTogglePause(g_musicHandle);
}
void SysResumeMusic() {
    if (g_musicOn) SndTogglePause(g_musicHandle);
}

int32_t SysPlaySe(const SeRequest* request) { return SysPlaySeRequest(request); }

int32_t SysPlaySeRequest(const SeRequest* request) {
    if (!request) return SND_ERR_ARGUMENT;
    // Logged before the id check, so requests with bad ids appear in the log too; null ones do
    // not.
    Log(*request);
    const int32_t id = request->id;
    if (id < 0 || id >= kSysSeRows) return SND_ERR_ARGUMENT;
    const int32_t h = g_seHandle[id];
    // No sample behind the row (no device, a failed load, a full table): the
    // library's answer for a slot it does not hold.
    if (h < 0) return SND_ERR_NO_SLOT;
    const bool loop = SysSeTable[id].kind == kSysSeLoop;
    if (request->command == 1) return loop ? SndPlayLoop(h) : SndPlayOnce(h);
    // A stop request for a one-shot row does nothing and returns 0, leaving the sample to play
    // out.
    return loop ? SndStop(h) : 0;
}

void SysSetSeParam(int32_t, int32_t) {}
void SysSetMusicParam(int32_t, int32_t) {}
// The row outlives SysStopMusic, so this gives the last track started, or 0 before the first.
int32_t SysGetMusicIndex() { return g_musicRow; }

int32_t SysGetSeHandle(int32_t id) {
    return id >= 0 && id < kSysSeRows ? g_seHandle[id] : kNoSound;
}
int32_t SysGetMusicHandle() { return g_musicHandle; }
bool SysIsMusicOn() { return g_musicOn != 0; }
const std::vector<SeRequest>& SysGetSeRequestLog() { return g_log; }
void SysClearSeRequestLog() { g_log.clear(); }
