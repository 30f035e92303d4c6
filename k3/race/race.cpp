#pragma GCC diagnostic ignored "-Wunused-parameter"  // stand-ins
// Placeholder: the race is not built yet.
#include "k3/race/race.h"

#include "k3/shell/placeholder.h"

void RaceStart(int32_t kind) { PlaceholderNote("RaceStart", kind); }
void RaceEnd() { PlaceholderNote("RaceEnd"); }
bool RaceUpdateFrame(int32_t* endCode) {
    PlaceholderNote("RaceUpdateFrame");
    const bool running = PlaceholderRaceRunning();
    if (!running && endCode) *endCode = 1;
    return running;
}

// Stand-ins until the module is built.
RaceContext* RaceGetContext() { return nullptr; }
void RaceInitEntry(RaceEntry* entry, const GameInfoSub* sub) {}
void RaceRandomizeEntryTraits(RaceEntry* entry) {}
void RaceClearEntryTraits(RaceEntry* entry) {}
int32_t RaceGetCourseId() { return 0; }
int32_t RaceGetCourseClass() { return 0; }
int32_t RaceGetStage() { return 0; }
int32_t RaceGetRacerCount() { return 0; }
int32_t RaceGetLevel() { return 0; }
int32_t RaceGetKind() { return 0; }
int32_t RaceGetHumanCount() { return 0; }
bool RaceIsDecided() { return false; }
bool RaceIsPaused() { return false; }
int32_t RaceGetRank(int n) { return 0; }
int32_t RaceGetWinner() { return 0; }
int32_t RaceGetPlace(int n) { return 0; }
int32_t RaceFindRacerByRank(int rank) { return 0; }
void RaceStep() {}
void RaceSkipFrames(int32_t frames) {}
void RacePlaySe(int32_t id) {}
void RaceTogglePause() {}
void RacePauseForPad() {}
void RaceResumeForPad() {}
void RaceWatchPads() {}
void RacePauseOther() {}
void RaceResumeOther() {}
void RaceToggleSpareFlag() {}
void RaceClearSpareFlag() {}
int32_t RaceResolvePauseState4() { return 0; }
int32_t RaceResolvePauseState5() { return 0; }
int32_t RaceResolvePauseState6() { return 0; }
void RaceDrawViews() {}
void RaceSortStandings() {}
void RaceCheckFinish() {}
void RaceStoreResults() {}
int32_t RaceGetLapIndex(int n) { return 0; }
float RaceGetFinishFraction(int n) { return 0.0f; }
void RaceBuildResultOrder() {}
void RaceSetHeadless(bool headless) {}
void RaceSetCourseClassOverride(int32_t courseClass) {}
