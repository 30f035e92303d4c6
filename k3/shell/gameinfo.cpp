/*
 * Holds the one live GameInfo record and gives access to it by key number. GameInfoSet forces most
 * values into range and ignores unknown keys, while GameInfoGet answers -1 for a key it cannot
 * read. GameInfoDerive works out the fields that depend on others, so it has to run after the
 * course digits, mode and racer count are set. The copy functions move the whole record at once
 * and bypass the range checks.
 */
#include "k3/shell/gameinfo.h"

#include <algorithm>

namespace {
// Course mask entry: 1 for ids 0 to 14 and 18 to 23, 0 for 15 to 17 and 24 to 26. The zeros are
// the courses whose first digit is 1 or 2 and whose second is 2, as in 1*9 + 2*3 + 0 = 15.
constexpr uint16_t M(int id) { return (id <= 14 || (id >= 18 && id <= 23)) ? 1 : 0; }

constexpr GameInfoRacer kRacer0 = {};
constexpr GameInfoPlayer kPlayer0 = {{0, 1, 2, 3}, 0, 0};

constexpr GameInfo kDefaults = {
    2,                  // mode
    0, 0, {0, 0},       // combat, extra, spare
    -1,                 // demo number
    2,                  // human count
    10,                 // racer count
    {0, 0, 0},          // course digits
    0,                  // course id
    0,                  // stage
    0,                  // level
    5401,               // target time
    0,                  // win flag
    0,                  // second result
    {kRacer0, kRacer0, kRacer0, kRacer0, kRacer0, kRacer0, kRacer0, kRacer0, kRacer0, kRacer0},
    0, 0,               // keys 11, 12
    {kPlayer0, kPlayer0},
    0, 11, 11,          // keys 16, 17, 18
    {M(0), M(1), M(2), M(3), M(4), M(5), M(6), M(7), M(8), M(9), M(10), M(11), M(12), M(13),
     M(14), M(15), M(16), M(17), M(18), M(19), M(20), M(21), M(22), M(23), M(24), M(25), M(26)},
    {M(0), M(1), M(2), M(3), M(4), M(5), M(6), M(7), M(8), M(9), M(10), M(11), M(12), M(13),
     M(14), M(15), M(16), M(17), M(18), M(19), M(20), M(21), M(22), M(23), M(24), M(25), M(26)},
};

GameInfo g_info = kDefaults;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }
// A player index out of range goes to the nearer player: 5 becomes 1, -3 becomes 0.
int32_t Player(int32_t p) { return Clamp(p, 0, 1); }

// Racer-block word for keys 6 to 10; null for a sub outside 0..2.
int32_t* RacerWord(int32_t key, int32_t racer, int32_t sub) {
    if (sub < 0 || sub > 2) return nullptr;
    GameInfoSub& s = g_info.racer[racer].sub[sub];
    // Listed in key order, since key - 6 is the index. The key must be 6 to 10 and the racer 0 to
    // 9; the callers see to both.
    int32_t* words[] = {&s.padMap, &s.mechId, &s.racerType, &s.primaryWeapon, &s.specialWeapon};
    return words[key - 6];
}

// Value range of keys 6 to 9 (key 10 is stored unchanged).
constexpr int32_t kRacerWordMax[] = {1, 11, 7, 2};
}  // namespace

void GameInfoReset() { g_info = kDefaults; }

// Keys 0, 10, 19 and 21 to 24 are stored as given, since some carry values outside a small range:
// -1 in key 21 for no demo, 2147483647 in key 24 after an abort. The others are clamped, so 20 for
// key 20 is stored as 12.
void GameInfoSet(int32_t key, int32_t player, int32_t sub, int32_t value) {
    switch (key) {
    case 0: g_info.mode = value; break;
    case 19: g_info.winFlag = value; break;
    case 21: g_info.demoNumber = value; break;
    case 22: g_info.racerCount = value; break;
    case 23: g_info.secondResult = value; break;
    case 24: g_info.targetTime = value; break;
    case 1: g_info.humanCount = Clamp(value, 1, 2); break;
    case 2:
    case 3:
    case 4: g_info.courseDigit[key - 2] = Clamp(value, 0, 2); break;
    case 5: g_info.level = Clamp(value, 0, 4); break;
    case 11: g_info.key11 = Clamp(value, 0, 3); break;
    case 12: g_info.key12 = Clamp(value, 0, 3); break;
    case 16: g_info.key16 = Clamp(value, 0, 1); break;
    case 17: g_info.key17 = Clamp(value, 0, 11); break;
    case 18: g_info.key18 = Clamp(value, 0, 11); break;
    case 20: g_info.stage = Clamp(value, 0, 12); break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: {
        // Key 7 addresses all ten racer blocks; an index past them is ignored.
        if (key == 7 && (player < 0 || player >= kGameInfoRacers)) return;
        // Keys 6 and 8 to 10 reach only the first two racer blocks, one for each player.
        const int32_t racer = key == 7 ? player : Player(player);
        int32_t* w = RacerWord(key, racer, sub);
        if (!w) return;
        *w = key == 10 ? value : Clamp(value, 0, kRacerWordMax[key - 6]);
        break;
    }
    // A sub out of range is clamped here, where the racer keys ignore the write.
    case 13: g_info.player[Player(player)].key13[Clamp(sub, 0, 3)] = Clamp(value, 0, 3); break;
    case 14: g_info.player[Player(player)].key14 = Clamp(value, 0, 2); break;
    case 15: g_info.player[Player(player)].key15 = Clamp(value, 0, 1); break;
    default: break;
    }
}

int32_t GameInfoGet(int32_t key, int32_t player, int32_t sub) {
    switch (key) {
    case 0: return g_info.mode;
    case 1: return g_info.humanCount;
    case 2:
    case 3:
    case 4: return g_info.courseDigit[key - 2];
    case 5: return g_info.level;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: {
        // The player is clamped to 0 or 1 for key 7 too, so racer blocks 2 to 9 are seen only
        // through GameInfoCopyOut.
        const int32_t* w = RacerWord(key, Player(player), sub);
        return w ? *w : -1;
    }
    case 11: return g_info.key11;
    case 12: return g_info.key12;
    case 13: return g_info.player[Player(player)].key13[Clamp(sub, 0, 3)];
    case 14: return g_info.player[Player(player)].key14;
    case 15: return g_info.player[Player(player)].key15;
    case 16: return g_info.key16;
    case 17: return g_info.key17;
    case 18: return g_info.key18;
    case 19: return g_info.winFlag;
    case 20: return g_info.stage;
    case 21: return g_info.demoNumber;
    case 23: return g_info.secondResult;
    case 24: return g_info.targetTime;
    default: return -1;  // key 22 has no read case
    }
}

void GameInfoDerive() {
    // The digits are a base-3 number: 1, 1, 2 gives 9 + 3 + 2 = 14. With digits of 0 to 2 the id
    // runs from 0 to 26, one for each entry of the course masks.
    g_info.courseId = g_info.courseDigit[0] * 9 + g_info.courseDigit[1] * 3 + g_info.courseDigit[2];
    g_info.extra = 0;
    // A mode outside these cases leaves the combat flag as it was.
    switch (g_info.mode) {
    case 1:
    case 2:
    case 8: g_info.combat = 0; break;
    case 3:
    case 4: g_info.combat = 1; break;
    default: break;
    }
    // The racer count is stored unclamped: stay within the ten racer blocks.
    const int32_t n = std::min(g_info.racerCount, kGameInfoRacers);
    // A negative count runs no pass. Only the land sub-record is cleared.
    for (int32_t r = 0; r < n; ++r) {
        g_info.racer[r].sub[0].padMap = 0;
        g_info.racer[r].sub[0].primaryWeapon = 0;
    }
}

void GameInfoCopyOut(GameInfo* out) {
    if (out) *out = g_info;
}

// Takes the record as it is, with no clamping; null leaves the current one in place.
void GameInfoCopyIn(const GameInfo* in) {
    if (in) g_info = *in;
}

void GameInfoStubEmpty() {}
bool GameInfoStubFalse() { return false; }
int GameInfoStubZero() { return 0; }
