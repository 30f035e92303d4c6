#include "k3/shell/placeholder.h"

namespace {
std::vector<std::string> g_calls;
int g_menuResult = 0;
int g_ghostRead = 0;
bool g_raceRunning = true;
int g_menuCode = 0;
bool g_pollOk = true;
bool g_targetsStanding = false;

constexpr int kRacers = 10;
int32_t g_stun[kRacers] = {};
bool g_crashing[kRacers] = {};
bool g_lockTarget[kRacers] = {};
float g_animFrame[kRacers] = {};

bool IsRacer(int racer) { return racer >= 0 && racer < kRacers; }
}  // namespace

void PlaceholderNote(const char* call, int arg) {
    // Bounded: a long run must not grow without end.
    if (g_calls.size() >= 65536) g_calls.erase(g_calls.begin(), g_calls.begin() + 32768);
    g_calls.push_back(std::string(call) + "(" + std::to_string(arg) + ")");
}
const std::vector<std::string>& PlaceholderCalls() { return g_calls; }
void PlaceholderClearCalls() { g_calls.clear(); }

void PlaceholderSetMenuResult(int r) { g_menuResult = r; }
void PlaceholderSetGhostReadResult(int r) { g_ghostRead = r; }
void PlaceholderSetRaceRunning(bool running) { g_raceRunning = running; }
void PlaceholderSetMenuCode(int code) { g_menuCode = code; }
void PlaceholderSetPollResult(bool ok) { g_pollOk = ok; }
void PlaceholderSetTargetsStanding(bool standing) { g_targetsStanding = standing; }

int PlaceholderMenuResult() { return g_menuResult; }
int PlaceholderGhostReadResult() { return g_ghostRead; }
bool PlaceholderRaceRunning() { return g_raceRunning; }
int PlaceholderMenuCode() { return g_menuCode; }
bool PlaceholderPollResult() { return g_pollOk; }
bool PlaceholderTargetsStanding() { return g_targetsStanding; }

void PlaceholderSetStunTimer(int racer, int32_t frames) {
    if (IsRacer(racer)) g_stun[racer] = frames;
}
void PlaceholderSetCrashing(int racer, bool crashing) {
    if (IsRacer(racer)) g_crashing[racer] = crashing;
}
void PlaceholderSetLockTarget(int racer, bool hasTarget) {
    if (IsRacer(racer)) g_lockTarget[racer] = hasTarget;
}
void PlaceholderSetAnimFrame(int racer, float frame) {
    if (IsRacer(racer)) g_animFrame[racer] = frame;
}
void PlaceholderClearRacerAnswers() {
    for (int i = 0; i < kRacers; ++i) {
        g_animFrame[i] = 0.0f;
        g_stun[i] = 0;
        g_crashing[i] = false;
        g_lockTarget[i] = false;
    }
}

int32_t PlaceholderStunTimer(int racer) { return IsRacer(racer) ? g_stun[racer] : 0; }
bool PlaceholderCrashing(int racer) { return IsRacer(racer) && g_crashing[racer]; }
bool PlaceholderLockTarget(int racer) { return IsRacer(racer) && g_lockTarget[racer]; }
float PlaceholderAnimFrame(int racer) { return IsRacer(racer) ? g_animFrame[racer] : 0.0f; }
