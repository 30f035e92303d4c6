// The race: context and lifecycle, the race frame and step, standings, finish
// and the views pass.
#pragma once

#include <cstdint>

struct RacerState;
struct ControlRecord;
struct GameInfoSub;

struct RaceEntry {
    int32_t mechId;
    int32_t racerType;
    int32_t primaryWeapon;
    int32_t specialWeapon;
    int32_t active;      // always 1
    int32_t typeGroup;
    int32_t quarter;     // quarter-lap state 0..3
    int32_t rank;        // 1-based place
    int32_t laps;
    int32_t finished;
    uint8_t traits[4];   // nothing reads them
};
static_assert(sizeof(RaceEntry) == 44);

inline constexpr int kRaceMaxRacers = 10;

struct RaceContext {
    int32_t kind;        // 0 live, 1 recorded run, 2 no caller
    int32_t state;       // 0..6
    int32_t courseId;
    int32_t courseClass; // 0 land, 1 sea, 2 sky
    int32_t thirdDigit;
    int32_t level;
    int32_t demoNumber;  // 1..5, -1 none
    uint8_t paused;
    uint8_t spareToggle;
    uint8_t pauseUser;
    uint8_t pausePad;
    uint8_t pauseOther;
    uint8_t decided;
    int32_t raceTimer;
    int32_t frameCounter;
    int32_t endFrames;
    int32_t raceTime;    // ms of the first human finish
    int32_t racerCount;
    int32_t humanCount;
    int32_t stage;
    uint8_t timeTrial;
    uint8_t combat;
    uint8_t extra;
    uint8_t courseAvailable;
    int32_t runningOrder[kRaceMaxRacers];
    int32_t resultOrder[kRaceMaxRacers];
    int32_t watched;
    int32_t pausedLastFrame;
    int32_t ghostViewMode;
    RaceEntry* entries;
    RacerState* racers;
    ControlRecord* controls;
    RaceEntry entry[kRaceMaxRacers];
    int32_t checkpoints;
    int32_t lastStun[kRaceMaxRacers];
    uint8_t newRecord;
    uint8_t spareByte;
};

// The one race context.
RaceContext* RaceGetContext();

// Lifecycle.
void RaceStart(int32_t kind);
void RaceEnd();
void RaceInitEntry(RaceEntry* entry, const GameInfoSub* sub);
void RaceRandomizeEntryTraits(RaceEntry* entry);
void RaceClearEntryTraits(RaceEntry* entry);

int32_t RaceGetCourseId();
int32_t RaceGetCourseClass();
int32_t RaceGetStage();
int32_t RaceGetRacerCount();
int32_t RaceGetLevel();
int32_t RaceGetKind();
int32_t RaceGetHumanCount();
bool RaceIsDecided();
bool RaceIsPaused();
int32_t RaceGetRank(int n);
int32_t RaceGetWinner();
int32_t RaceGetPlace(int n);
int32_t RaceFindRacerByRank(int rank);

// Frame and step.
// True while the race goes on; false when it is over, with the end code written.
bool RaceUpdateFrame(int32_t* endCode);
void RaceStep();
void RaceSkipFrames(int32_t frames);
void RacePlaySe(int32_t id);
void RaceTogglePause();
void RacePauseForPad();
void RaceResumeForPad();
void RaceWatchPads();
void RacePauseOther();
void RaceResumeOther();
void RaceToggleSpareFlag();
void RaceClearSpareFlag();
int32_t RaceResolvePauseState4();
int32_t RaceResolvePauseState5();
int32_t RaceResolvePauseState6();

// Standings, finish, results and views.
void RaceDrawViews();
void RaceSortStandings();
void RaceCheckFinish();
void RaceStoreResults();
int32_t RaceGetLapIndex(int n);
float RaceGetFinishFraction(int n);
void RaceBuildResultOrder();

// The finish line of each course id: on axis 0 (x) or 1 (z), at the value,
// times the course scale when scaled is set.
struct RaceFinishLineRow {
    int axis;
    float at;
    bool scaled;
};
inline constexpr RaceFinishLineRow RaceFinishLineTable[27] = {
    {0, 0.0f, false},      // 0
    {0, 0.0f, false},      // 1
    {0, -7800.0f, true},   // 2
    {0, 0.0f, false},      // 3
    {1, 1500.0f, true},    // 4
    {1, 3600.0f, true},    // 5
    {0, 0.0f, false},      // 6
    {0, 0.0f, false},      // 7
    {0, -4000.0f, false},  // 8
    {0, 0.0f, false},      // 9
    {1, 8404.0f, true},    // 10
    {1, 9336.0f, true},    // 11
    {0, -1000.0f, true},   // 12
    {0, 0.0f, false},      // 13
    {0, 0.0f, false},      // 14
    {0, 0.0f, false},      // 15
    {0, 0.0f, false},      // 16
    {0, 0.0f, false},      // 17
    {0, 6000.0f, true},    // 18
    {0, 0.0f, false},      // 19
    {0, 0.0f, false},      // 20
    {1, -4480.0f, true},   // 21
    {0, 1186.3f, true},    // 22
    {1, 13937.0f, true},   // 23
    {0, 0.0f, false},      // 24
    {0, 0.0f, false},      // 25
    {0, 0.0f, false},      // 26
};

// For the race harness and tests only; the game never sets these.
// Headless: no stun pose, views or fade drawing; everything else runs.
void RaceSetHeadless(bool headless);
// -1 (default) keeps the class RaceStart sets (0); 0..2 override it.
void RaceSetCourseClassOverride(int32_t courseClass);
