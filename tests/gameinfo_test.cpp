/*
 * Exercises the game info store, a module-wide record that is written and read by key, player and
 * sub-index and can also be copied out and in whole. Because the tests share that record, the
 * fixture resets it before each one. The cases then check the defaults, the clamping or rejection
 * of writes, the reads that yield -1, and the values that GameInfoDerive computes from what was
 * stored before it. Whole-record copies reach fields that a keyed read does not return, such as
 * the racer count.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "k3/shell/gameinfo.h"

namespace {
// Returns a detached copy: editing it leaves the store alone until GameInfoCopyIn writes it back.
GameInfo Snapshot() {
    GameInfo g;
    GameInfoCopyOut(&g);
    return g;
}

class GameInfoTest : public ::testing::Test {
protected:
    void SetUp() override { GameInfoReset(); }
};
}  // namespace

TEST_F(GameInfoTest, DefaultsAfterReset) {
    EXPECT_EQ(GameInfoGet(0, 0, 0), 2);
    EXPECT_EQ(GameInfoGet(1, 0, 0), 2);
    EXPECT_EQ(GameInfoGet(21, 0, 0), -1);
    EXPECT_EQ(GameInfoGet(24, 0, 0), 5401);
    EXPECT_EQ(GameInfoGet(17, 0, 0), 11);
    EXPECT_EQ(GameInfoGet(18, 0, 0), 11);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(GameInfoGet(13, 1, s), s);
    const GameInfo g = Snapshot();
    EXPECT_EQ(g.racerCount, 10);
    for (int id = 0; id < kGameInfoCourses; ++id) {
        // Ids 15 to 17 and those from 24 up expect 0, so 14 gives 1, 15 gives 0 and 18 gives 1
        // again.
        const uint16_t want = (id <= 14 || (id >= 18 && id <= 23)) ? 1 : 0;
        EXPECT_EQ(g.courseMask[id], want) << id;
        EXPECT_EQ(g.combatCourseMask[id], want) << id;
    }
}

// Both written values differ from their defaults, so a reset that skipped either field would fail
// here.
TEST_F(GameInfoTest, ResetUndoesChanges) {
    GameInfoSet(0, 0, 0, 4);
    GameInfoSet(13, 1, 2, 0);
    GameInfoReset();
    EXPECT_EQ(GameInfoGet(0, 0, 0), 2);
    EXPECT_EQ(GameInfoGet(13, 1, 2), 2);
}

// Each key's clamp: value written, value read back.
struct ClampCase {
    int key, player, sub, value, expect;
};
// Inherits the reset in SetUp, so no case sees a value stored by an earlier one.
class GameInfoClamp : public GameInfoTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(GameInfoClamp, StoresClampedValue) {
    const ClampCase& c = GetParam();
    GameInfoSet(c.key, c.player, c.sub, c.value);
    EXPECT_EQ(GameInfoGet(c.key, c.player, c.sub), c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GameInfoClamp,
    ::testing::Values(
        ClampCase{0, 0, 0, 99, 99}, ClampCase{0, 0, 0, -7, -7},        // mode: unchanged
        ClampCase{1, 0, 0, 5, 2}, ClampCase{1, 0, 0, 0, 1},            // humans 1..2
        ClampCase{2, 0, 0, 3, 2}, ClampCase{3, 0, 0, -1, 0}, ClampCase{4, 0, 0, 1, 1},
        ClampCase{5, 0, 0, 9, 4}, ClampCase{5, 0, 0, -3, 0},           // level 0..4
        ClampCase{6, 0, 0, 2, 1}, ClampCase{6, 1, 2, -1, 0},           // pad map 0..1
        ClampCase{7, 1, 0, 12, 11}, ClampCase{7, 0, 1, -5, 0},         // mech 0..11
        ClampCase{8, 0, 0, 8, 7}, ClampCase{9, 1, 2, 3, 2},            // type 0..7, weapon 0..2
        ClampCase{10, 0, 0, 999, 999}, ClampCase{10, 1, 1, -4, -4},    // special: unchanged
        ClampCase{11, 0, 0, 4, 3}, ClampCase{12, 0, 0, -1, 0},
        ClampCase{13, 0, 0, 7, 3}, ClampCase{13, 1, 3, -2, 0},
        ClampCase{14, 0, 0, 3, 2}, ClampCase{15, 1, 0, 2, 1},
        ClampCase{16, 0, 0, 2, 1}, ClampCase{17, 0, 0, 12, 11}, ClampCase{18, 0, 0, -1, 0},
        ClampCase{19, 0, 0, -1, -1}, ClampCase{20, 0, 0, 13, 12}, ClampCase{20, 0, 0, -1, 0},
        ClampCase{21, 0, 0, 5, 5}, ClampCase{23, 0, 0, 77, 77},
        ClampCase{24, 0, 0, 2147483647, 2147483647}),
    [](const ::testing::TestParamInfo<ClampCase>& i) {
        // Test names must be unique, and several keys occur more than once, so the index is
        // appended: the first two cases become key0_0 and key0_1.
        return "key" + std::to_string(i.param.key) + "_" + std::to_string(i.index);
    });

TEST_F(GameInfoTest, RacerBlockAddressing) {
    // Key 6 clamps the player to 0..1; key 7 addresses all ten racer blocks.
    GameInfoSet(6, 3, 0, 1);
    GameInfoSet(7, 3, 0, 5);
    GameInfoSet(7, 9, 2, 4);
    const GameInfo g = Snapshot();
    // Player 3 was clamped to 1 for key 6, so the write landed in block 1 and block 3 keeps its 0.
    EXPECT_EQ(g.racer[1].sub[0].padMap, 1);
    EXPECT_EQ(g.racer[3].sub[0].padMap, 0);
    EXPECT_EQ(g.racer[3].sub[0].mechId, 5);
    EXPECT_EQ(g.racer[9].sub[2].mechId, 4);
}

// These writes are dropped whole, unlike a value out of range, which is clamped and stored.
TEST_F(GameInfoTest, OutOfRangeWritesChangeNothing) {
    const GameInfo before = Snapshot();
    GameInfoSet(9, 0, 3, 1);     // sub outside 0..2
    GameInfoSet(7, 10, 0, 1);    // player past the ten racer blocks
    GameInfoSet(7, -1, 0, 1);
    GameInfoSet(25, 0, 0, 1);
    GameInfoSet(-1, 0, 0, 1);
    const GameInfo after = Snapshot();
    // Comparing the bytes of the whole record also catches a stray write to a field that the test
    // does not name.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(GameInfoTest, ReadsWithoutAValue) {
    GameInfoSet(22, 0, 0, 3);
    EXPECT_EQ(Snapshot().racerCount, 3);
    // The count was stored, yet its key cannot be read. A result of -1 is not proof of a missing
    // value, though, since key 21 holds -1 by default.
    EXPECT_EQ(GameInfoGet(22, 0, 0), -1);
    EXPECT_EQ(GameInfoGet(25, 0, 0), -1);
    EXPECT_EQ(GameInfoGet(-1, 0, 0), -1);
    EXPECT_EQ(GameInfoGet(9, 0, 3), -1);
    EXPECT_EQ(GameInfoGet(9, 0, -1), -1);
    // Reads clamp the player too: player 5 reads racer block 1.
    GameInfoSet(8, 1, 0, 6);
    EXPECT_EQ(GameInfoGet(8, 5, 0), 6);
}

TEST_F(GameInfoTest, DeriveCourseCombatAndRacerWords) {
    GameInfoSet(2, 0, 0, 1);
    GameInfoSet(3, 0, 0, 0);
    GameInfoSet(4, 0, 0, 2);
    GameInfoSet(0, 0, 0, 3);
    GameInfoSet(22, 0, 0, 2);
    for (int r = 0; r < 3; ++r) {
        GameInfoSet(7, r, 0, 4);  // key 7 reaches racer 2 as well
        // With r at 2 the player is clamped, so racer 1 is written a second time.
        GameInfoSet(6, r, 0, 1);  // racers 0 and 1 only
    }
    GameInfoSet(9, 0, 0, 2);
    GameInfoSet(9, 0, 1, 2);
    GameInfo g = Snapshot();
    // Set to a nonzero value through a copy, so that the 0 expected after deriving proves it was
    // cleared.
    g.extra = 1;
    GameInfoCopyIn(&g);

    GameInfoDerive();
    g = Snapshot();
    EXPECT_EQ(g.courseId, 11);
    EXPECT_EQ(g.combat, 1);
    EXPECT_EQ(g.extra, 0);
    EXPECT_EQ(g.racer[0].sub[0].padMap, 0);
    EXPECT_EQ(g.racer[1].sub[0].padMap, 0);
    EXPECT_EQ(g.racer[0].sub[0].primaryWeapon, 0);
    EXPECT_EQ(g.racer[0].sub[1].primaryWeapon, 2);  // only sub-record 0 is cleared
    EXPECT_EQ(g.racer[0].sub[0].mechId, 4);

    // Combat is both input and output: modes 1, 2 and 8 clear it, 4 sets it, and 5 keeps what was
    // there, which takes two rows to show.
    struct {
        int mode, combatBefore, combatAfter;
    } modes[] = {{1, 1, 0}, {2, 1, 0}, {8, 1, 0}, {4, 0, 1}, {5, 1, 1}, {5, 0, 0}};
    for (auto m : modes) {
        g.mode = m.mode;
        g.combat = uint8_t(m.combatBefore);
        // Stores the row's own starting combat value; otherwise the last row would begin with the
        // 1 left by the row before it.
        GameInfoCopyIn(&g);
        GameInfoDerive();
        EXPECT_EQ(Snapshot().combat, m.combatAfter) << "mode " << m.mode;
    }
}

TEST_F(GameInfoTest, DeriveStaysWithinTenRacerBlocks) {
    // Racer blocks 10 and 11 would lie over keys 11 to 18 and the course masks.
    GameInfoSet(11, 0, 0, 3);
    // Deriving zeroes words in each counted racer block, so the values checked below are nonzero
    // and an overrun would show. The negative count covers the other end, where a loop treating it
    // as unsigned would run far too long.
    GameInfoSet(22, 0, 0, 1000);
    GameInfoDerive();
    GameInfoSet(22, 0, 0, -5);
    GameInfoDerive();
    EXPECT_EQ(GameInfoGet(11, 0, 0), 3);
    EXPECT_EQ(GameInfoGet(18, 0, 0), 11);
    EXPECT_EQ(Snapshot().courseMask[4], 1);
}
