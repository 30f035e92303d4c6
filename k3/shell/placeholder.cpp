#include "k3/shell/placeholder.h"

namespace {
std::vector<std::string> g_calls;
int g_ghostRead = 0;
bool g_raceRunning = true;
int g_menuCode = 0;
bool g_pollOk = true;

constexpr int kRacers = 10;
int32_t g_stun[kRacers] = {};
bool g_lockTarget[kRacers] = {};
float g_chargeRatio[kRacers] = {};
int32_t g_chargeUsed[kRacers] = {};

bool IsRacer(int racer) { return racer >= 0 && racer < kRacers; }
}  // namespace

void PlaceholderNote(const char* call, int arg) {
    // Bounded: a long run must not grow without end.
    if (g_calls.size() >= 65536) g_calls.erase(g_calls.begin(), g_calls.begin() + 32768);
    g_calls.push_back(std::string(call) + "(" + std::to_string(arg) + ")");
}
const std::vector<std::string>& PlaceholderCalls() { return g_calls; }
void PlaceholderClearCalls() { g_calls.clear(); }

void PlaceholderSetGhostReadResult(int r) { g_ghostRead = r; }
void PlaceholderSetRaceRunning(bool running) { g_raceRunning = running; }
void PlaceholderSetMenuCode(int code) { g_menuCode = code; }
void PlaceholderSetPollResult(bool ok) { g_pollOk = ok; }

int PlaceholderGhostReadResult() { return g_ghostRead; }
bool PlaceholderRaceRunning() { return g_raceRunning; }
int PlaceholderMenuCode() { return g_menuCode; }
bool PlaceholderPollResult() { return g_pollOk; }

void PlaceholderSetStunTimer(int racer, int32_t frames) {
    if (IsRacer(racer)) g_stun[racer] = frames;
}
void PlaceholderSetLockTarget(int racer, bool hasTarget) {
    if (IsRacer(racer)) g_lockTarget[racer] = hasTarget;
}
void PlaceholderSetChargeRatio(int racer, float ratio) {
    if (IsRacer(racer)) g_chargeRatio[racer] = ratio;
}
void PlaceholderClearRacerAnswers() {
    for (int i = 0; i < kRacers; ++i) {
        g_stun[i] = 0;
        g_lockTarget[i] = false;
        g_chargeRatio[i] = 0.0f;
        g_chargeUsed[i] = 0;
    }
}

int32_t PlaceholderStunTimer(int racer) { return IsRacer(racer) ? g_stun[racer] : 0; }
bool PlaceholderLockTarget(int racer) { return IsRacer(racer) && g_lockTarget[racer]; }
float PlaceholderChargeRatio(int racer) { return IsRacer(racer) ? g_chargeRatio[racer] : 0.0f; }
void PlaceholderAddChargeUsed(int racer, int32_t amount) {
    if (IsRacer(racer)) g_chargeUsed[racer] += amount;
}
int32_t PlaceholderChargeUsed(int racer) { return IsRacer(racer) ? g_chargeUsed[racer] : 0; }
