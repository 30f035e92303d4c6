// GameInfo: the numbered game parameters the front end and the race exchange.
#pragma once

#include <cstddef>
#include <cstdint>

// One sub-record of a racer block, per course class (0 land, 1 sea, 2 sky).
struct GameInfoSub {
    int32_t padMap;         // key 6
    int32_t mechId;         // key 7
    int32_t racerType;      // key 8
    int32_t primaryWeapon;  // key 9
    int32_t specialWeapon;  // key 10
};

struct GameInfoRacer {
    GameInfoSub sub[3];
    int32_t startSlot;
};

struct GameInfoPlayer {
    int32_t key13[4];
    int32_t key14;
    int32_t key15;
};

inline constexpr int kGameInfoRacers = 10;
inline constexpr int kGameInfoCourses = 27;

struct GameInfo {
    int32_t mode;        // key 0
    uint8_t combat;      // derived
    uint8_t extra;       // derived
    uint8_t spare[2];
    int32_t demoNumber;  // key 21
    int32_t humanCount;  // key 1
    int32_t racerCount;  // key 22
    int32_t courseDigit[3];  // keys 2, 3, 4
    int32_t courseId;    // derived
    int32_t stage;       // key 20
    int32_t level;       // key 5
    int32_t targetTime;  // key 24
    int32_t winFlag;     // key 19
    int32_t secondResult;  // key 23
    GameInfoRacer racer[kGameInfoRacers];  // keys 6 to 10
    int32_t key11;
    int32_t key12;
    GameInfoPlayer player[2];  // keys 13 to 15
    int32_t key16;
    int32_t key17;
    int32_t key18;
    uint16_t courseMask[kGameInfoCourses];
    uint16_t combatCourseMask[kGameInfoCourses];
};

static_assert(sizeof(GameInfo) == 872);
static_assert(offsetof(GameInfo, combat) == 4);
static_assert(offsetof(GameInfo, extra) == 5);
static_assert(offsetof(GameInfo, demoNumber) == 8);
static_assert(offsetof(GameInfo, humanCount) == 12);
static_assert(offsetof(GameInfo, racerCount) == 16);
static_assert(offsetof(GameInfo, courseDigit) == 20);
static_assert(offsetof(GameInfo, courseId) == 32);
static_assert(offsetof(GameInfo, stage) == 36);
static_assert(offsetof(GameInfo, level) == 40);
static_assert(offsetof(GameInfo, targetTime) == 44);
static_assert(offsetof(GameInfo, winFlag) == 48);
static_assert(offsetof(GameInfo, secondResult) == 52);
static_assert(offsetof(GameInfo, racer) == 56);
static_assert(sizeof(GameInfoRacer) == 64);
static_assert(offsetof(GameInfo, key11) == 696);
static_assert(offsetof(GameInfo, key12) == 700);
static_assert(offsetof(GameInfo, player) == 704);
static_assert(sizeof(GameInfoPlayer) == 24);
static_assert(offsetof(GameInfo, key16) == 752);
static_assert(offsetof(GameInfo, key17) == 756);
static_assert(offsetof(GameInfo, key18) == 760);
static_assert(offsetof(GameInfo, courseMask) == 764);
static_assert(offsetof(GameInfo, combatCourseMask) == 818);

void GameInfoReset();
void GameInfoSet(int32_t key, int32_t player, int32_t sub, int32_t value);
int32_t GameInfoGet(int32_t key, int32_t player, int32_t sub);
void GameInfoDerive();
void GameInfoCopyOut(GameInfo* out);
void GameInfoCopyIn(const GameInfo* in);
// Entry points kept for the interface; they do nothing.
void GameInfoStubEmpty();
bool GameInfoStubFalse();
int GameInfoStubZero();
