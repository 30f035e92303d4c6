/*
 * Runs the road-line loader, the node searches and the computer drivers against small courses
 * written to a temporary data folder. Builders make node lists, WriteCourse stores them as the
 * loader expects, and AiLoadRoad reads them back before a search or driver is asked. The driver
 * tests put racers straight into the shared race context, make a driver call and compare throttle,
 * steering and action byte with worked values. Road, walls and context live outside the fixtures,
 * so tests free a course between cases and TearDown clears what is left.
 */
#include "k3/race/ai.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "k3/race/coll.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/clwriter.h"
#include "tools/lib/datadir.h"
#include "tools/lib/roadwriter.h"

namespace {

using Nodes = std::vector<ToolRoadNode>;

// A straight line of count nodes along +z at x, 100 apart.
Nodes StraightZ(int count, float x, float speed) {
    // Node i stands at z = 100 i, so a racer at z 1000 belongs to node 10; the driver tests rely
    // on that.
    Nodes n;
    for (int i = 0; i < count; ++i) n.push_back({x, 0, 100.0f * float(i), 0, 1, speed});
    return n;
}

// A straight line of count nodes along +x, 100 apart.
Nodes StraightX(int count) {
    // The fixed speed of 10 is what AccessorsOutsideTheLine reads back from node 4.
    Nodes n;
    for (int i = 0; i < count; ++i) n.push_back({100.0f * float(i), 0, 0, 1, 0, 10});
    return n;
}

double Deg(double rad) { return rad * 180.0 / 3.14159265359; }

// Road files in the data folder of a temporary working directory.
class AiRoadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ToolMakeDataDirs(dir_.path())); }
    // Runs after a failed ASSERT too, which skips the frees in the test body; otherwise the next
    // test would start with this one's road and walls loaded.
    void TearDown() override {
        AiFreeRoad();
        CollFree();
    }

    // The relative path works because cwd_ has made the temporary folder the working directory.
    static std::string Path(const char* name) { return std::string("Data/DAT/") + name; }

    static void WriteBytes(const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream f(Path(name), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // An ASSERT in a helper leaves just the helper: the calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE(bool(f));
    }

    // Both lines of a course id in world coordinates, stored as the game's
    // files hold them: mirrored ids keep the base file, rows 5 and up hold -x.
    static void WriteCourse(int courseId, uint32_t flag, Nodes line0, Nodes line1 = {}) {
        int mirrored = 0;
        const int row = AiGetRoadRowFor(courseId, &mirrored);
        if (line1.empty()) line1 = line0;
        Nodes* lines[2] = {&line0, &line1};
        for (int l = 0; l < 2; ++l) {
            if (mirrored)
                for (ToolRoadNode& n : *lines[l]) {
                    // The loader negates mirrored courses, so the flip here cancels out: on course
                    // 5, row 0, a node wanted at x 300 is stored as -300 and read back as 300.
                    n.x = -n.x;
                    n.dirX = -n.dirX;
                }
            const std::string path = Path(AiRoadFileTable[row][l]);
            ASSERT_TRUE(ToolWriteRoadFile(path, flag, *lines[l], row >= 5));
        }
    }

    // Must stand before cwd_: members are built in order and cwd_ takes this path. They are
    // destroyed in reverse, so this object outlives the working directory.
    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};

// ---- loading ----------------------------------------------------------------

TEST_F(AiRoadTest, WriterRoundTrip) {
    // Storing, reading and negating a float loses no digits, so the loops can compare with
    // EXPECT_EQ even for 0.6 and 1e6.
    const Nodes nodes = {{1.5f, 2.5f, -3.5f, 0.6f, 0.8f, 42},
                         {-100, 7, 250, -1, 0, 0.25f},
                         {1e6f, -1e6f, 0, 0, -1, 300}};
    // Course 0 is stored with x as it is, course 12 (row 7) with x negated, so both forms of file
    // are covered.
    for (int course : {0, 12}) {
        WriteCourse(course, 0, nodes);
        AiLoadRoad(course);
        for (int line = 0; line < 2; ++line) {
            ASSERT_EQ(AiGetNodeCount(line), 3);
            for (int i = 0; i < 3; ++i) {
                float p[3], d[3];
                AiGetNodePos(line, i, p);
                AiGetNodeDir(line, i, d);
                EXPECT_EQ(p[0], nodes[i].x);
                EXPECT_EQ(p[1], nodes[i].y);
                EXPECT_EQ(p[2], nodes[i].z);
                EXPECT_EQ(d[0], nodes[i].dirX);
                // The nodes carry just dirX and dirZ, and the accessor fills y with 0.
                EXPECT_EQ(d[1], 0.0f);
                EXPECT_EQ(d[2], nodes[i].dirZ);
                EXPECT_EQ(AiGetNodeSpeed(line, i), nodes[i].speed);
            }
        }
        AiFreeRoad();
    }
}

// The cases fit this rule: ids 0 to 4 are rows 0 to 4, ids 5 to 9 the same rows mirrored, and from
// 10 on the row is id - 5 with x negated, so 12 gives row 7. Row 21 is the ceiling, reached by 26
// and kept by 30, and a negative id falls to row 0.
TEST_F(AiRoadTest, CourseIdsPickRowMirrorAndNegation) {
    struct Case {
        int course, row, mirror;
        float x;  // x returned for a file holding x = 5, dir x = 0.6
    } cases[] = {
        {0, 0, 0, 5},    {4, 4, 0, 5},   {5, 0, 1, -5},   {7, 2, 1, -5},  {9, 4, 1, -5},
        {10, 5, 0, -5},  {12, 7, 0, -5}, {26, 21, 0, -5}, {30, 21, 0, -5}, {-3, 0, 0, 5},
    };
    for (const Case& c : cases) {
        // Built with negation off and not through WriteCourse, so the sign of x that comes back is
        // the loader's own doing.
        const std::vector<uint8_t> raw = ToolBuildRoadFile(0, {{5, 1, 2, 0.6f, 0.8f, 9}}, false);
        WriteBytes(AiRoadFileTable[c.row][0], raw);
        WriteBytes(AiRoadFileTable[c.row][1], raw);
        AiLoadRoad(c.course);
        EXPECT_EQ(AiGetRoadRow(), c.row) << c.course;
        EXPECT_EQ(AiGetMirrorFlag(), c.mirror) << c.course;
        float p[3], d[3];
        AiGetNodePos(0, 0, p);
        AiGetNodeDir(1, 0, d);
        EXPECT_EQ(p[0], c.x) << c.course;
        EXPECT_EQ(p[2], 2.0f) << c.course;
        EXPECT_EQ(d[0], c.x > 0 ? 0.6f : -0.6f) << c.course;
        EXPECT_EQ(d[2], 0.8f) << c.course;
        AiFreeRoad();
        EXPECT_EQ(AiGetNodeCount(0), 0);
    }
}

// Courses 14 and 16 are rows 9 and 11; different node counts tell which file a line came from.
TEST_F(AiRoadTest, RowsNineAndElevenHaveTheirOwnLineOne) {
    for (int course : {14, 16}) {
        WriteCourse(course, 0, StraightX(3), StraightX(5));
        AiLoadRoad(course);
        EXPECT_EQ(AiGetNodeCount(0), 3) << course;
        EXPECT_EQ(AiGetNodeCount(1), 5) << course;
    }
    EXPECT_STRNE(AiRoadFileTable[9][0], AiRoadFileTable[9][1]);
    EXPECT_STRNE(AiRoadFileTable[11][0], AiRoadFileTable[11][1]);
}

TEST_F(AiRoadTest, OpenFlagComesFromTheLineReadLast) {
    const char* f0 = AiRoadFileTable[9][0];
    const char* f1 = AiRoadFileTable[9][1];
    struct Case {
        uint32_t flag0, flag1;
        bool line1Missing;
        uint32_t want;
    } cases[] = {
        {1, 1, false, 1}, {1, 0, false, 0}, {0, 1, false, 1}, {7, 7, false, 7}, {0, 0, true, 0},
        {1, 0, true, 1},
    };
    for (const Case& c : cases) {
        WriteBytes(f0, ToolBuildRoadFile(c.flag0, StraightX(4), true));
        std::remove(Path(f1).c_str());
        if (!c.line1Missing) WriteBytes(f1, ToolBuildRoadFile(c.flag1, StraightX(4), true));
        AiLoadRoad(14);
        EXPECT_EQ(AiIsRoadOpen(), c.want);
        EXPECT_EQ(AiGetNodeCount(1), c.line1Missing ? 0 : 4);
        AiFreeRoad();
    }
    // Nothing readable: the flag of the last load stays.
    std::remove(Path(f0).c_str());
    std::remove(Path(f1).c_str());
    AiLoadRoad(14);
    EXPECT_EQ(AiIsRoadOpen(), 1u);
    EXPECT_EQ(AiGetNodeCount(0), 0);
}

// A header with no records after it and a free choice of count, written to bytes 4 to 7 with the
// lowest byte first: -1 becomes FF FF FF FF.
std::vector<uint8_t> Header(uint32_t flag, int32_t count) {
    std::vector<uint8_t> b = ToolBuildRoadFile(flag, {}, false);
    for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(uint32_t(count) >> (8 * i));
    return b;
}

TEST_F(AiRoadTest, DamagedFilesLeaveTheLineEmpty) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<uint8_t> three = ToolBuildRoadFile(1, StraightX(3), false);
    std::vector<uint8_t> longer = three;
    longer.insert(longer.end(), {1, 2, 3, 4, 5});
    std::vector<uint8_t> oversized = three;
    // The count now says 4 while three records follow, so the last one would be read past the end.
    oversized[4] = 4;
    std::vector<uint8_t> huge = three;
    // Together with the next line the count becomes 0x7FFFFFFF, the largest positive 32-bit value.
    // Multiplied by a record size it no longer fits, so a length check done in 32 bits could let
    // it through.
    huge[4] = huge[5] = huge[6] = 0xFF;
    huge[7] = 0x7F;
    // A refused file and a file without nodes both end in a count of 0; they get different values
    // here because the open flag tells them apart.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int count;  // -1: refused
    } cases[] = {
        {"empty file", {}, -1},
        {"short header", std::vector<uint8_t>(three.begin(), three.begin() + 6), -1},
        {"negative count", Header(1, -1), -1},
        {"most negative count", Header(1, INT32_MIN), -1},
        {"count past the end", oversized, -1},
        {"huge count", huge, -1},
        {"last record cut", std::vector<uint8_t>(three.begin(), three.end() - 1), -1},
        {"NaN speed", ToolBuildRoadFile(1, {{0, 0, 0, 1, 0, nan}}, false), -1},
        {"infinite y", ToolBuildRoadFile(1, {{0, inf, 0, 1, 0, 1}}, false), -1},
        {"NaN x, negated", ToolBuildRoadFile(1, {{1, 0, 0, 1, 0, 1}, {nan, 0, 0, 1, 0, 1}}, true),
         -1},
        {"no nodes", Header(1, 0), 0},
        {"one node", ToolBuildRoadFile(1, StraightX(1), false), 1},
        {"bytes after the records", longer, 3},
    };
    const float p[3] = {0, 0, 0};
    for (const Case& c : cases) {
        // Line 0 good and looped, line 1 the case.
        WriteBytes(AiRoadFileTable[9][0], ToolBuildRoadFile(0, StraightX(4), true));
        WriteBytes(AiRoadFileTable[9][1], c.bytes);
        AiLoadRoad(14);
        EXPECT_EQ(AiGetNodeCount(0), 4) << c.what;
        EXPECT_EQ(AiGetNodeCount(1), c.count < 0 ? 0 : c.count) << c.what;
        EXPECT_EQ(AiIsRoadOpen(), c.count < 0 ? 0u : 1u) << c.what;
        const int n = AiGetNodeCount(1);
        // The point is where node 0 stands in the accepted lines that have nodes, so the searches
        // must find 0; on an empty line they return -1.
        EXPECT_EQ(AiFindNearestNode(1, p, -1, -1), n > 0 ? 0 : -1) << c.what;
        EXPECT_EQ(AiFindNearestNodeAround(1, p, 0, 30), n > 0 ? 0 : -1) << c.what;
        EXPECT_EQ(AiFindNearestNeighbourNode(1, 0, p), n > 0 ? 0 : -1) << c.what;
        // Index n is one past the last node, and on an empty line it is 0, so this reads outside
        // the line either way.
        EXPECT_EQ(AiGetNodeSpeed(1, n), 0.0f) << c.what;
        AiFreeRoad();
    }
}

// Outside the line the position and direction calls leave the caller's array as it was, hence the
// 7s, while the speed call returns 0. A caller that may pass a bad index has to set its arrays
// beforehand.
TEST_F(AiRoadTest, AccessorsOutsideTheLine) {
    WriteCourse(0, 0, StraightX(5));
    AiLoadRoad(0);
    // Just before, just past and far past the five nodes 0 to 4.
    for (int node : {-1, 5, 1000}) {
        float p[3] = {7, 7, 7}, d[3] = {7, 7, 7};
        AiGetNodePos(0, node, p);
        AiGetNodeDir(1, node, d);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p[i], 7.0f) << node;
            EXPECT_EQ(d[i], 7.0f) << node;
        }
        EXPECT_EQ(AiGetNodeSpeed(0, node), 0.0f) << node;
    }
    EXPECT_EQ(AiGetNodeSpeed(0, 4), 10.0f);
    EXPECT_EQ(AiGetNodeCount(2), 0);  // no third line
    // A second load without a free replaces the lines.
    WriteCourse(0, 0, StraightX(2));
    AiLoadRoad(0);
    EXPECT_EQ(AiGetNodeCount(0), 2);
}

// ---- searches ---------------------------------------------------------------

TEST_F(AiRoadTest, NearestNodeInARange) {
    WriteCourse(0, 0, StraightX(10));
    AiLoadRoad(0);
    // The range takes in first but not end, and -1 stands for the line's own bound. At x 990, end
    // 9 gives node 8 while end 100 is cut to 10 and gives 9. At x 20 with 5 to 8 the nearest node
    // allowed is 5. An empty range gives -1.
    struct Case {
        float x;
        int first, end, want;
    } cases[] = {
        {310, -1, -1, 3}, {350, -1, -1, 3},  // a tie goes to the lower index
        {360, -1, -1, 4}, {20, 5, 8, 5},    {990, 5, -1, 9}, {990, 0, 100, 9},  // end clamped
        {990, 0, 9, 8},   {0, 5, 5, -1},    {0, 9, 3, -1},   {0, 12, 100, -1},
    };
    for (const Case& c : cases) {
        // The z of 30 adds the same to the squared distance of every node and cannot change the
        // order.
        const float p[3] = {c.x, 500, 30};  // height plays no part
        EXPECT_EQ(AiFindNearestNode(0, p, c.first, c.end), c.want) << c.x << " " << c.first;
    }
    // Mirrored course: the search sees x negated.
    WriteCourse(5, 0, StraightX(10));
    AiLoadRoad(5);
    const float m[3] = {310, 0, 0};
    EXPECT_EQ(AiFindNearestNode(0, m, -1, -1), 3);
    float pos[3];
    AiGetNodePos(0, 3, pos);
    // The file holds -300 for node 3; the search above and this accessor both answer in the
    // course's own coordinates.
    EXPECT_EQ(pos[0], 300.0f);
    AiFreeRoad();
    EXPECT_EQ(AiFindNearestNode(0, m, -1, -1), -1);
    EXPECT_EQ(AiFindNearestNode(0, m, 0, 10), -1);
}

// 100 nodes round a circle; node 100 - k mirrors node k in z, exactly.
Nodes Circle() {
    // Ties must be exact to test the walking order, so the second half is copied with z negated
    // instead of computed: cos and sin of the mirrored angle could differ in the last bits.
    Nodes n(100);
    for (int k = 0; k <= 50; ++k) {
        const double a = 2 * 3.14159265358979 * k / 100;
        const float x = float(1000 * std::cos(a));
        // In floating point the sine of half a turn is a tiny value and not 0, so nodes 0 and 50
        // get their z set by hand.
        const float z = k == 0 || k == 50 ? 0.0f : float(1000 * std::sin(a));
        n[k] = {x, 0, z, 0, 1, 10};
        if (k > 0 && k < 50) n[100 - k] = {x, 0, -z, 0, 1, 10};
    }
    return n;
}

// Looped lines let the window run over the ends, open lines cut it. With centre 0 and reach 30, a
// point on node 95 is answered with 95 on a loop, but an open line offers just 0 to 30 and the
// answer is 0.
TEST_F(AiRoadTest, NearestAroundAWindow) {
    const Nodes circle = Circle();
    struct Case {
        uint32_t flag;
        int at;  // the point stands on this node
        int centre, reach, want;
    } cases[] = {
        // Looped, centre 0, reach 30: nodes 70..99 and 0..30, walked from 70.
        {0, 50, 0, 30, 70},  // 30 and 70 tie: 70 is walked first
        {0, 35, 0, 30, 30},
        {0, 65, 0, 30, 70},
        {0, 95, 0, 30, 95},
        {0, 10, 0, 30, 10},
        {0, 40, 80, 30, 50},  // window wraps at the top: 50..99, 0..10
        // Open: 0..30 only.
        {1, 65, 0, 30, 30},
        {1, 95, 0, 30, 0},
        {1, 50, 0, 30, 30},
        {1, 95, 80, 30, 95},  // 50..99
        // Reach 0 walks the whole line.
        {0, 42, 0, 0, 42},
        {1, 42, 0, 0, 42},
        {1, 42, 99, 0, 42},
    };
    for (const Case& c : cases) {
        WriteCourse(0, c.flag, circle);
        AiLoadRoad(0);
        // Standing on a node makes its distance 0, so an answer other than that node means the
        // window did not include it.
        const float p[3] = {circle[c.at].x, 0, circle[c.at].z};
        EXPECT_EQ(AiFindNearestNodeAround(0, p, c.centre, c.reach), c.want)
            << "flag " << c.flag << " at " << c.at << " centre " << c.centre;
        AiFreeRoad();
    }
}

TEST_F(AiRoadTest, NearestAroundTiesAndShortLines) {
    // Nodes 3 and 7 stand on the same spot, the point on it.
    Nodes twin = StraightX(10);
    // Shifts node 3 from x 300 to 0, where the point is; node 7 then gets the same place.
    for (ToolRoadNode& n : twin) n.x -= 300;
    twin[7] = twin[3];
    // Five nodes, 0 and 3 on the same spot.
    Nodes five = StraightX(5);
    five[3] = five[0];
    // With two nodes at distance 0 the first one walked wins, so the answer shows where the walk
    // began. It begins at centre - reach, wrapped into the line: 1 - 3 = -2 becomes 3 on five
    // nodes, and 4 - 30 = -26 becomes 4, so node 0 is met before 3. With reach 0 it begins at the
    // centre: from 5, node 7 comes before 3.
    struct Case {
        const char* what;
        Nodes nodes;
        uint32_t flag;
        int centre, reach, want;
    } cases[] = {
        {"reach 0 from 5", twin, 0, 5, 0, 7},
        {"reach 0 from 0", twin, 0, 0, 0, 3},
        {"short loop, from 1 - 3", five, 0, 1, 3, 3},   // walks 3 4 0 1 2
        {"short loop, from 4 - 30", five, 0, 4, 30, 0},  // walks 4 0 1 2 3
        {"short loop, from 1 - 30", five, 0, 1, 30, 3},  // walks 1 2 3 4 0
        {"loop exactly 2n + 1", five, 0, 0, 2, 3},     // walks 3 4 0 1 2 as written
        {"loop exactly 2n + 1, from 2", five, 0, 2, 2, 0},
        {"short open line", five, 1, 1, 30, 0},
        {"one node", StraightX(1), 0, 0, 30, 0},
        {"one node, open", StraightX(1), 1, 0, 30, 0},
        {"centre outside", five, 0, 5, 3, -1},
        {"negative centre", five, 0, -1, 3, -1},
        {"negative reach", five, 0, 1, -2, -1},
    };
    const float p[3] = {0, 0, 0};
    for (const Case& c : cases) {
        WriteCourse(0, c.flag, c.nodes);
        AiLoadRoad(0);
        EXPECT_EQ(AiFindNearestNodeAround(0, p, c.centre, c.reach), c.want) << c.what;
        AiFreeRoad();
    }
    EXPECT_EQ(AiFindNearestNodeAround(0, p, 0, 30), -1);  // no line
}

// The search weighs the node, the one before and the one after, wrapping at both ends. On a tie
// the node itself is preferred, then the previous one: at x 50 nodes 0 and 1 are both 50 away and
// 0 is kept.
TEST_F(AiRoadTest, NearestNeighbour) {
    // 0 and 1 on the x axis, 9 just behind 0; 3, 4, 5 a hairpin (3 and 5
    // close, 4 far out).
    Nodes n = StraightX(10);
    n[9] = {-100, 0, 0, 1, 0, 10};
    // Puts the nodes that are not part of the test far away at x 5000, so a wrong index would show
    // at once.
    for (int i = 2; i < 9; ++i) n[i] = {5000, 0, 1000.0f * float(i), 1, 0, 10};
    n[3] = {0, 0, 1000, 1, 0, 10};
    n[4] = {1000, 0, 1000, 1, 0, 10};
    n[5] = {0, 0, 1100, 1, 0, 10};
    // From node 4 the point (0, 1050) is 50 from both 3 and 5, and the answer is 3. At z 1060 node
    // 5 is 40 away against 60 and wins.
    struct Case {
        int node;
        float x, z;
        int want;
    } cases[] = {
        {0, 10, 0, 0},      {0, 70, 0, 1},     {0, 50, 0, 0},  // next ties the middle: middle
        {0, -90, 0, 9},     {0, -50, 0, 0},    // the last node counts on an open line too
        {9, -10, 0, 0},     {9, -60, 0, 9},    {4, 0, 1050, 3},  // the neighbours tie: previous
        {4, 0, 1040, 3},    {4, 0, 1060, 5},   {4, 900, 1000, 4},
    };
    // Both flags give one answer: unlike AiFindNearestNodeAround, this search does not stop at the
    // ends of an open line.
    for (uint32_t flag : {0u, 1u}) {
        WriteCourse(0, flag, n);
        AiLoadRoad(0);
        for (const Case& c : cases) {
            const float p[3] = {c.x, 0, c.z};
            EXPECT_EQ(AiFindNearestNeighbourNode(0, c.node, p), c.want)
                << "flag " << flag << " node " << c.node << " at " << c.x << ", " << c.z;
        }
        const float p[3] = {0, 0, 0};
        EXPECT_EQ(AiFindNearestNeighbourNode(0, -1, p), -1);
        EXPECT_EQ(AiFindNearestNeighbourNode(0, 10, p), -1);
        AiFreeRoad();
    }
    const float p[3] = {100, 0, 0};
    WriteCourse(0, 0, StraightX(1));
    AiLoadRoad(0);
    // With one node, the node and both its neighbours are node 0. With two, below, the previous
    // and the next are the same node, and node 1 stands on the point.
    EXPECT_EQ(AiFindNearestNeighbourNode(0, 0, p), 0);
    WriteCourse(0, 0, StraightX(2));
    AiLoadRoad(0);
    EXPECT_EQ(AiFindNearestNeighbourNode(0, 0, p), 1);
    EXPECT_EQ(AiFindNearestNeighbourNode(0, 1, p), 1);
    AiFreeRoad();
    EXPECT_EQ(AiFindNearestNeighbourNode(0, 0, p), -1);
}

// The state counts the marks passed and moves on only when the node equals the next mark exactly,
// so stepping from 24 to 26 misses one. Marks are quarters rounded down: 101 nodes give 25, 50 and
// 75, and 76 is no mark. States 3, 5 and -1 stay as they are.
TEST_F(AiRoadTest, QuarterMarks) {
    struct Case {
        int count, state, node, want;
    } cases[] = {
        {100, 0, 25, 1}, {100, 0, 24, 0}, {100, 0, 26, 0},  // jumped over: no mark
        {100, 1, 50, 2}, {100, 1, 25, 1}, {100, 2, 75, 3}, {100, 2, 50, 2},
        {100, 3, 0, 3},  {100, 3, 75, 3}, {100, 5, 25, 5}, {100, -1, 25, -1},
        {101, 0, 25, 1}, {101, 1, 50, 2}, {101, 2, 75, 3}, {101, 2, 76, 2},
        {4, 0, 1, 1},    {4, 1, 2, 2},    {4, 2, 3, 3},
    };
    for (const Case& c : cases) {
        WriteCourse(0, 0, StraightX(c.count));
        AiLoadRoad(0);
        EXPECT_EQ(AiUpdateQuarterMark(c.state, c.node), c.want)
            << c.count << " nodes, state " << c.state << " node " << c.node;
        AiFreeRoad();
    }
    // A racer moving one node a step passes all three marks.
    for (int count : {100, 101}) {
        WriteCourse(0, 0, StraightX(count));
        AiLoadRoad(0);
        int state = 0;
        // The result is fed back in, so a mark is reached with the one before it already counted.
        for (int node = 0; node < count; ++node) state = AiUpdateQuarterMark(state, node);
        EXPECT_EQ(state, 3) << count;
        AiFreeRoad();
    }
}

// The foot is the point of the segment square to p. When it falls beyond an end the result is -1
// and foot keeps its 99s; a foot right on an end, x 0 or 10, still counts.
TEST_F(AiRoadTest, DistanceToSegment) {
    const float seg[4] = {0, 0, 10, 0};
    struct Case {
        float x, z, want, footX;
    } cases[] = {
        {5, 3, 3, 5}, {0, -4, 4, 0}, {10, 2, 2, 10}, {-0.5f, 1, -1, 99}, {10.5f, 1, -1, 99},
    };
    for (const Case& c : cases) {
        float foot[2] = {99, 99};
        const float p[2] = {c.x, c.z};
        EXPECT_FLOAT_EQ(AiGetDistanceToSegment(foot, p, seg), c.want) << c.x;
        EXPECT_FLOAT_EQ(foot[0], c.footX) << c.x;
        // The foot pointer is optional: null gives the same distance.
        EXPECT_EQ(AiGetDistanceToSegment(nullptr, p, seg), AiGetDistanceToSegment(foot, p, seg));
    }
}

// ---- drivers ----------------------------------------------------------------

// Racers filled directly on a course of straight lines along +z.
class AiDriveTest : public AiRoadTest {
protected:
    // Racer and context state lives outside the fixture and survives a test, so it is reset here
    // before AiInit is given the context.
    void SetUp() override {
        AiRoadTest::SetUp();
        ctx_ = RaceGetContext();
        *ctx_ = RaceContext{};
        // Must follow the reset above, which would otherwise wipe the pointers again.
        ctx_->entries = ctx_->entry;
        ctx_->racers = RcrGetState(0);
        ctx_->racerCount = 1;
        ctx_->level = 2;
        ctx_->raceTimer = 1000;
        // Prepares all slots although racerCount starts at 1, so a test can raise the count and
        // find the extra racers ready.
        for (int i = 0; i < kRcrMax; ++i) {
            RacerState* r = RcrGetState(i);
            *r = RacerState{};
            r->heading[2] = 1;
            // Steering is an angle in degrees divided by this, so with 100 a heading of 17 degrees
            // counts as 0.17.
            r->turnCoef = 100;
            r->body[0].radius = 21;
            r->body[0].length = 45;
            r->speed = 40;
            // Ranks count from 1 and the running order from 0, so the racer ahead of rank 2 is
            // runningOrder[0].
            ctx_->runningOrder[i] = i;
            ctx_->entry[i].rank = i + 1;
        }
        AiInit(ctx_);
    }
    void TearDown() override {
        AiInit(nullptr);
        AiRoadTest::TearDown();
    }

    // Both lines: 100 nodes along z at x = 0, speed 50, looped.
    void Road(int courseId = 0, float speed = 50) {
        WriteCourse(courseId, 0, StraightZ(100, 0, speed));
        AiLoadRoad(courseId);
        ctx_->courseId = courseId;
    }

    // Sets the place and the node on both lines and nothing more: speed, lap, heading and drift
    // stay as the previous case left them, so a case that depends on them sets them itself.
    RacerState* Put(int n, float x, float z, int node) {
        RacerState* r = RcrGetState(n);
        r->pos[0] = x;
        r->pos[2] = z;
        r->rawNode[0] = r->rawNode[1] = node;
        return r;
    }

    // Positive degrees turn towards +x. Steering has the opposite sense: a positive value turns
    // towards -x, which is why a heading of 23 degrees asks for positive steering.
    static void Turn(RacerState* r, float degrees) {
        const double a = degrees * 3.14159265358979 / 180;
        r->heading[0] = float(std::sin(a));
        r->heading[2] = float(std::cos(a));
    }

    struct Out {
        // Start values that stand out, so a test can see when a driver left an output unwritten.
        float throttle = -9, steering = -9;
        uint8_t action = 77;
    };
    using Driver = void (*)(int, float*, float*, uint8_t*);
    static Out Drive(Driver d, int n) {
        Out o;
        d(n, &o.throttle, &o.steering, &o.action);
        return o;
    }

    RaceContext* ctx_ = nullptr;
};

// The line's speed is 50. Below it the throttle is full; from 50 to 52.6 it is 0.8, from 52.7 to
// 55.3 it is 0.6, and from 55.4 it stays at 0.1. An airborne racer gets 0 even when slow.
TEST_F(AiDriveTest, LandThrottleBands) {
    Road();
    struct Case {
        float speed;
        int airborne;
        float want;
    } cases[] = {
        {40, 0, 1.0f},   {50, 0, 0.8f},   {52.6f, 0, 0.8f}, {52.7f, 0, 0.6f},
        {55.3f, 0, 0.6f}, {55.4f, 0, 0.1f}, {90, 0, 0.1f},   {40, 3, 0.0f},
    };
    for (const Case& c : cases) {
        RacerState* r = Put(0, 0, 1000, 10);
        r->speed = c.speed;
        r->airborne = c.airborne;
        const Out o = Drive(AiDriveLand, 0);
        EXPECT_EQ(o.throttle, c.want) << c.speed;
        EXPECT_FLOAT_EQ(o.steering, 0.12f) << c.speed;  // the pull onto the line
        EXPECT_EQ(o.action, 0) << c.speed;
    }
}

// The offset d is x / 10. The pull is 0.4 d with a floor of 0.12, so x 2.5 gives 0.12 and not 0.1.
// Above d 1 it grows faster: x 25 gives 0.4 + 0.6 x 1.5 = 1.3, cut to 1.
TEST_F(AiDriveTest, LandLineGain) {
    Road();
    struct Case {
        float x, z;
        int node;
        float steering, throttle;
    } cases[] = {
        {0, 1000, 10, 0.12f, 1},     {2.5f, 1000, 10, 0.12f, 1},  // d 0.25
        {-2.5f, 1000, 10, -0.12f, 1}, {5, 1000, 10, 0.2f, 1},       // 0.4 d
        {15, 1000, 10, 0.7f, 1},      {-15, 1050, 10, -0.7f, 1},    // 0.4 + 0.6 (d - 1)
        {25, 1000, 10, 1.0f, 0},      // full: the hard steer takes the throttle
        {30, 1500, 10, 0.12f, 1},     // beyond the segment's end
        {30, -500, 0, 0.12f, 1},      // node 0: from node 99 back round to node 1
    };
    for (const Case& c : cases) {
        // The segment of node 10 runs from node 9 to node 11, z 900 to 1100. At z 1500 the foot
        // falls outside it, no offset is measured and just the 0.12 pull is left.
        Put(0, c.x, c.z, c.node);
        const Out o = Drive(AiDriveLand, 0);
        EXPECT_NEAR(o.steering, c.steering, 1e-5) << c.x << ", " << c.z;
        EXPECT_NEAR(o.throttle, c.throttle, 1e-6) << c.x << ", " << c.z;
    }
}

TEST_F(AiDriveTest, LandDeadZoneAndHardSteer) {
    Road();
    // The dead zone ends somewhere between 0.07, which becomes 0, and 0.11, which passes. The
    // throttle cut likewise starts between 0.84, still at full throttle, and 0.9.
    struct Case {
        float x, heading, steering, throttle;
    } cases[] = {
        // Heading steer angle / 100 plus a 0.12 pull towards the node at x 0.
        {-1, 17, 0.0f, 1},    // 0.17 - 0.12: inside the dead zone
        {-1, 23, 0.11f, 1},
        {-1, 5, 0.0f, 1},     // 0.05 - 0.12
        {-1, 1, -0.11f, 1},
        {1, 78, 0.9f, 0.2f},  // 0.9 scales full throttle to 0.2
        {-1, -78, -0.9f, 0.2f},
        {1, 72, 0.84f, 1},
    };
    for (const Case& c : cases) {
        RacerState* r = Put(0, c.x, 1000, 10);
        Turn(r, c.heading);
        const Out o = Drive(AiDriveLand, 0);
        EXPECT_NEAR(o.steering, c.steering, 1e-4) << c.heading;
        EXPECT_NEAR(o.throttle, c.throttle, 1e-4) << c.heading;
    }
}

TEST_F(AiDriveTest, LandRubberBand) {
    Road();
    ctx_->racerCount = 2;
    // Close behind racer 0, full throttle drops to 0.6, 0.85, 0.9 or 0.95 at levels 0 to 3; at
    // level 0 a gap of -29 counts and -30 does not. In front, the throttle loses a share for each
    // node, with a floor of 0.6: at level 4 it is 0.01, so gap 10 gives 0.9, and at level 0 it is
    // 0.2, so gap 1 gives 0.8.
    struct Case {
        bool leads;  // racer 1 ranks ahead of racer 0
        int level, gap;
        float speed;
        int airborne;
        float want;
    } cases[] = {
        // Ranked behind racer 0: held back when close behind at full throttle.
        {false, 0, -20, 40, 0, 0.6f},  {false, 0, -40, 40, 0, 1.0f}, {false, 0, -30, 40, 0, 1.0f},
        {false, 0, -29, 40, 0, 0.6f},  {false, 1, -14, 40, 0, 0.85f}, {false, 1, -15, 40, 0, 1.0f},
        {false, 2, -9, 40, 0, 0.9f},   {false, 3, -9, 40, 0, 0.95f}, {false, 4, -9, 40, 0, 1.0f},
        {false, 2, -10, 40, 0, 1.0f},  {false, 0, 0, 40, 0, 1.0f},   {false, 0, 5, 40, 0, 1.0f},
        {false, 0, -20, 50, 0, 0.8f},  // only a full throttle is held back
        {false, 0, -120, 40, 0, 1.0f},  // more than a lap behind
        // Ranked ahead: damped per node, then the lead rule below level 4.
        {true, 4, 99, 40, 0, 0.6f},  // a lap ahead: 1 - 0.99, raised to 0.6
        {true, 4, 10, 40, 0, 0.9f},    {true, 4, 250, 40, 0, 0.6f},  {true, 4, 1, 50, 0, 0.79f},
        {true, 0, 1, 40, 0, 0.8f},     {true, 0, 49, 40, 0, 0.6f},   {true, 0, 50, 40, 0, 0.4f},
        {true, 0, 99, 40, 0, 0.4f},    {true, 0, 100, 40, 0, 0.2f},  {true, 0, 198, 40, 0, 0.2f},
        {true, 0, 199, 40, 0, 0.05f},  {true, 3, 3, 40, 0, 0.862f},  {true, 1, 60, 40, 0, 0.4f},
        {true, 2, 120, 40, 0, 0.2f},   {true, 3, 250, 40, 0, 0.05f},
        {true, 0, 250, 40, 2, 0.0f},  // airborne: 0 stays 0
        {true, 0, 0, 40, 0, 1.0f},     {true, 0, -5, 40, 0, 1.0f},
    };
    for (const Case& c : cases) {
        // Below level 4 a lead of 50 nodes cuts the throttle to 0.4, 100 to 0.2 and 199 to 0.05;
        // level 4 stays at 0.6 even with 250.
        ctx_->level = c.level;
        // Running order and ranks change together, so the driver sees one consistent picture
        // whichever it reads.
        ctx_->runningOrder[0] = c.leads ? 1 : 0;
        ctx_->runningOrder[1] = c.leads ? 0 : 1;
        ctx_->entry[1].rank = c.leads ? 1 : 2;
        ctx_->entry[0].rank = c.leads ? 2 : 1;
        RacerState* r0 = Put(0, 0, 1000, 0);
        r0->speed = 60;  // faster: no pass
        RacerState* r1 = Put(1, 0, 1000, 50);
        r1->speed = c.speed;
        r1->airborne = c.airborne;
        // gap = 50 - node0 + (lap - lap0) x 99
        const int laps = int(std::floor((c.gap + 49) / 99.0));
        r1->lap = 2 + laps;
        r0->lap = 2;
        r0->rawNode[0] = 50 - (c.gap - laps * 99);
        const Out o = Drive(AiDriveLand, 1);
        EXPECT_NEAR(o.throttle, c.want, 1e-6)
            << (c.leads ? "leading" : "behind") << ", level " << c.level << " gap " << c.gap;
        // Confirms that laps and nodes really produced the gap the row asks for; without it a
        // wrong sum could still land in the right throttle band.
        EXPECT_EQ(r1->nodeGap, c.gap);
    }
}

// Degrees by which a racer at (x, z) from a racer at the origin heading +z,
// of the given size, lies inside its half-angle.
double AimOff(double x, double z, double size) {
    // World distances are divided by 10 to match the sizes. For (5, 200) and size 21 the
    // half-angle is atan(21 / 20.006), about 46.39 degrees, and the racer lies 1.43 degrees off
    // the heading, which leaves 44.96.
    return Deg(std::atan(size / (std::hypot(x, z) / 10))) - Deg(std::atan(std::fabs(x) / z));
}

TEST_F(AiDriveTest, PassAndCatchTests) {
    ctx_->racerCount = 4;
    ctx_->runningOrder[0] = 3;  // the racer ahead of rank 2
    const double off = AimOff(5, 200, 21);
    // The time is distance / 10 over the difference in speed. At 200 with 60 against 50 that is 2
    // s, under the limit of 3. At 400 it is 4 s: too long for a racer going the same way, but
    // within the 6 s for one facing this racer, whose size also counts 1.4 times.
    struct Case {
        const char* what;
        bool catchTest;  // aimed at racer 0 instead of the racer ahead
        float x, z, headingZ, speed;
        int rank;
        int result;
        double steering;
    } cases[] = {
        {"ahead, right", false, 5, 200, 1, 50, 2, 1, off / 100},  // turns away
        {"ahead, left", false, -5, 200, 1, 50, 2, 1, -off / 100},
        {"no closing", false, 5, 200, 1, 60, 2, 0, 0},
        {"too far for 3", false, 5, 400, 1, 50, 2, 0, 0},
        {"facing: 6 and 1.4 x", false, 5, 400, -1, 50, 2, 1, AimOff(5, 400, 1.4 * 21) / 100},
        {"outside the cone", false, 300, 100, 1, 40, 2, 0, 0},
        {"rank 1", false, 5, 200, 1, 50, 1, 0, 0},
        {"rank 0", false, 5, 200, 1, 50, 0, 0, 0},
        {"rank beyond the field", false, 5, 200, 1, 50, 12, 0, 0},
        {"catch", true, 5, 200, 1, 50, 2, 1, -off / 100},  // turns towards
        {"catch, left", true, -5, 200, 1, 50, 2, 1, off / 100},
        {"catch: pulling away passes", true, 5, 200, 1, 70, 2, 1, -off / 100},
        {"catch: 20 s, same way", true, 5, 200, 1, 59, 2, 0, 0},
        {"catch: 20 s, facing", true, 5, 200, -1, 59, 2, 1, -AimOff(5, 200, 1.4 * 21) / 100},
        {"catch: too far", true, 5, 20000, 1, 50, 2, 0, 0},
        {"catch: no closing", true, 5, 200, 1, 60, 2, 0, 0},
        {"catch: rank 1", true, 5, 200, 1, 50, 1, 0, 0},
    };
    for (const Case& c : cases) {
        ctx_->entry[2].rank = c.rank;
        RacerState* me = Put(2, 0, 0, 0);
        me->speed = 60;
        // The pass test finds racer 3 through runningOrder[0], the catch test goes for racer 0
        // directly, so the row places whichever racer its test looks at.
        RacerState* other = Put(c.catchTest ? 0 : 3, c.x, c.z, 0);
        other->heading[2] = c.headingZ;
        other->speed = c.speed;
        // Stays 9 when the answer is 0: the steering is written only on success.
        float s = 9;
        const int got = c.catchTest ? AiCanCatchRacerZero(2, &s) : AiSteerToPassRacerAhead(2, &s);
        EXPECT_EQ(got, c.result) << c.what;
        if (c.result) {
            EXPECT_NEAR(s, c.steering, 1e-4) << c.what;
        } else {
            EXPECT_EQ(s, 9.0f) << c.what;
        }
    }
    // A large offset clamps to full steering (racer 3 at (5, 200) again).
    ctx_->entry[2].rank = 2;
    Put(3, 5, 200, 0)->speed = 50;
    // About 44.96 degrees over 4.68 is 9.6, far beyond full steering.
    RcrGetState(2)->turnCoef = 4.68f;
    float s = 0;
    EXPECT_EQ(AiSteerToPassRacerAhead(2, &s), 1);
    EXPECT_EQ(s, 1.0f);
}

// A pass takes over the whole decision: the steering is the pass angle, without the pull of the
// line. With dash set the throttle becomes 1 + 2 x (1 - steering), about 2.1 for a steering of
// 0.45.
TEST_F(AiDriveTest, LandPassAndDash) {
    Road();
    ctx_->racerCount = 4;
    ctx_->entry[2].rank = 2;
    ctx_->entry[0].rank = 4;
    ctx_->runningOrder[0] = 3;
    const double off = AimOff(5, 200, 21);
    struct Case {
        const char* what;
        bool passing;
        int dash;
        float zeroZ;
        double steering, throttle;
    } cases[] = {
        // Passing: the speed throttle stands, nothing else runs.
        {"pass", true, 0, -5000, off / 100, 1.0},
        {"pass and dash", true, 1, -5000, off / 100, 1 + 2 * (1 - off / 100)},
        // Not passing, racer 0 behind (gap 5): no dash; the lead damping 1 - 5 x 0.08.
        {"dash, leading", false, 1, -5000, 0.12, 0.6},
    };
    for (const Case& c : cases) {
        RacerState* me = Put(2, 0, 1000, 10);
        me->speed = 40;
        me->dash = c.dash;
        // At x 5000 racer 3 is nearly at a right angle to the heading and far outside the cone, so
        // the pass test fails.
        RacerState* other = Put(3, c.passing ? 5 : 5000, 1200, 12);
        other->speed = 30;
        RacerState* zero = Put(0, 0, c.zeroZ, 5);
        zero->speed = 40;
        const Out o = Drive(AiDriveLand, 2);
        EXPECT_NEAR(o.steering, c.steering, 1e-4) << c.what;
        EXPECT_NEAR(o.throttle, c.throttle, 1e-4) << c.what;
        EXPECT_EQ(o.action, c.passing ? 77 : 0) << c.what;  // not written while passing
    }
    // Dash with racer 0 ahead (gap < 1): the catch test steers towards it.
    RacerState* me = Put(2, 0, 1000, 10);
    me->dash = 1;
    me->speed = 40;
    Put(3, 5000, 1200, 12)->speed = 30;
    // Node 12 against 10 makes the gap -2: racer 0 is ahead on the line although its rank is the
    // last.
    RacerState* zero = Put(0, 5, 1200, 12);
    zero->speed = 30;
    const Out o = Drive(AiDriveLand, 2);
    EXPECT_NEAR(o.steering, -off / 100, 1e-4);
    EXPECT_NEAR(o.throttle, 1 + 2 * (1 - off / 100), 1e-4);
}

// Rank 1 has nobody to pass, and the catch test refuses it as well. Even with dash set and racer 0
// close in front the line's 0.12 pull steers, while the dash still raises the throttle to 1 + 2 x
// 0.88 = 2.76.
TEST_F(AiDriveTest, RankOneNeverPassesOrCatches) {
    Road();
    ctx_->racerCount = 2;
    ctx_->entry[1].rank = 1;
    ctx_->entry[0].rank = 2;
    ctx_->runningOrder[0] = 1;
    ctx_->runningOrder[1] = 0;
    RacerState* me = Put(1, 0, 1000, 10);
    me->speed = 40;
    me->dash = 1;
    // Racer 0 straight ahead and slower, and ahead on the line (gap < 1).
    RacerState* zero = Put(0, 5, 1100, 11);
    zero->speed = 20;
    float s = 9;
    EXPECT_EQ(AiSteerToPassRacerAhead(1, &s), 0);
    EXPECT_EQ(AiCanCatchRacerZero(1, &s), 0);
    EXPECT_EQ(s, 9.0f);
    const Out o = Drive(AiDriveLand, 1);
    EXPECT_FLOAT_EQ(o.steering, 0.12f);
    EXPECT_NEAR(o.throttle, 1 + 2 * (1 - 0.12), 1e-5);
}

TEST_F(AiDriveTest, OddAndEvenRacersFollowTheirLines) {
    for (int course : {14, 16}) {
        // Line 0 at x 0 (speed 30), line 1 at x 50 (speed 80).
        WriteCourse(course, 0, StraightZ(100, 0, 30), StraightZ(100, 50, 80));
        AiLoadRoad(course);
        ctx_->courseId = course;
        ctx_->racerCount = 3;
        ctx_->runningOrder[0] = 1;
        ctx_->runningOrder[1] = 2;
        ctx_->runningOrder[2] = 0;
        ctx_->entry[1].rank = 1;
        ctx_->entry[2].rank = 2;
        ctx_->entry[0].rank = 3;
        // On the same node as the others, so the gap is 0 and neither the hold-back nor the lead
        // damping touches the throttle.
        Put(0, 0, 0, 10);
        // Equal speeds mean no closing, so racer 2 does not try to pass racer 1.
        for (int n : {1, 2}) Put(n, 5, 1000, 10)->speed = 50;
        const Out odd = Drive(AiDriveLand, 1);
        EXPECT_EQ(odd.throttle, 0.1f) << course;      // 20 over line 0's speed
        EXPECT_FLOAT_EQ(odd.steering, 0.2f) << course;  // 0.5 off line 0, towards -x
        const Out even = Drive(AiDriveLand, 2);
        EXPECT_EQ(even.steering, -1.0f) << course;  // 4.5 off line 1, towards +x
        EXPECT_EQ(even.throttle, 0.0f) << course;   // hard steer on a full throttle
        AiFreeRoad();
    }
}

TEST_F(AiDriveTest, LandBattleDrivesTheSame) {
    Road();
    RacerState* r = Put(0, 7, 1000, 10);
    // Off the line and turned by 20 degrees, so both parts of the steering are in play when the
    // two drivers are compared.
    Turn(r, 20);
    const Out a = Drive(AiDriveLand, 0), b = Drive(AiDriveLandBattle, 0);
    EXPECT_EQ(a.throttle, b.throttle);
    EXPECT_EQ(a.steering, b.steering);
    EXPECT_EQ(a.action, b.action);
}

TEST_F(AiDriveTest, EmptyLineGivesZeroedNodes) {
    // No road files: every node accessor answers outside the line.
    AiLoadRoad(0);
    ctx_->racerCount = 2;
    Put(0, 10, 10, 0);
    // Node -1 is what the searches answer on an empty line, so the drivers have to cope with it as
    // input.
    Put(1, -10, 10, -1);
    for (Driver d : {AiDriveLand, AiDriveSea, AiDriveSeaBattle, AiDriveSeaNarrow, AiDriveSky,
                     AiDriveSkyBattle}) {
        for (int n : {0, 1}) {
            const Out o = Drive(d, n);
            // No particular value is asked for; a segment or direction of length zero must just
            // not turn into NaN or infinity.
            EXPECT_TRUE(std::isfinite(o.throttle));
            EXPECT_TRUE(std::isfinite(o.steering));
        }
    }
}

// With no context the driver still writes 0 to throttle and steering, over the -9 they start with,
// so a caller does not read stale values.
TEST_F(AiDriveTest, NoContextGivesAStillPad) {
    AiInit(nullptr);
    const Out o = Drive(AiDriveLand, 0);
    EXPECT_EQ(o.throttle, 0.0f);
    EXPECT_EQ(o.steering, 0.0f);
}

// ---- sea and sky -------------------------------------------------------------

TEST_F(AiDriveTest, LargestExcessGivesZero) {
    Road();
    ctx_->kind = 2;  // no speed scaling
    // Ten over the line's speed gives 0 in these drivers, where AiDriveLand keeps 0.1 for its
    // largest excess. Three over still gives 0.6.
    struct Case {
        Driver driver;
        float speed, want;
    } cases[] = {
        {AiDriveSea, 60, 0},         {AiDriveSeaBattle, 60, 0}, {AiDriveSky, 60, 0},
        {AiDriveSkyBattle, 60, 0},   {AiDriveSea, 53, 0.6f},    {AiDriveSky, 53, 0.6f},
        {AiDriveSeaNarrow, 60, 0},
    };
    for (const Case& c : cases) {
        Put(0, 0, 1000, 10)->speed = c.speed;
        EXPECT_EQ(Drive(c.driver, 0).throttle, c.want) << c.speed;
    }
}

TEST_F(AiDriveTest, WallProbe) {
    Road();
    ctx_->kind = 2;
    std::vector<ToolClTriangle> tris;
    // The racer stands at z 500. A wall at 560 is 60 away, inside 21 + 45 = 66, while one at 600
    // is reached only with the capsule offsets. The small body, 10 + 10, gets the least reach of
    // 50, so a wall 45 away counts and one 60 away does not.
    struct Case {
        const char* what;
        float wallZ, radius, length, offset0, offset1, speed, heading;
        float throttle, steering;
    } cases[] = {
        {"slow, facing the wall", 560, 21, 45, 0, 0, 5, 0, 0, 1},
        {"slow, at 30 degrees", 560, 21, 45, 0, 0, 5, 30, 1, -1},
        {"fast: half a turn away", 560, 21, 45, 0, 0, 20, 0, 1, 0.62f},
        {"small racer: 50 at least", 545, 10, 10, 0, 0, 5, 0, 0, 1},
        {"small racer, wall at 60", 560, 10, 10, 0, 0, 5, 0, 1, 0.12f},
        {"capsule offsets widen it", 600, 21, 45, 10, 30, 5, 0, 0, 1},
        {"no offsets, wall at 100", 600, 21, 45, 0, 0, 5, 0, 1, 0.12f},
    };
    for (const Case& c : cases) {
        tris.clear();
        ToolClAddWall(&tris, 100, c.wallZ, -100, c.wallZ, -50, 100, kClWall);  // faces -z
        ASSERT_TRUE(ToolWriteClFile(Path("K2_C1.dat"), tris, 50, kToolClCourseMargin));
        // Reads the file written just above, so it cannot move up; CollFree at the end of the
        // round drops these walls before the next set.
        CollLoad(0);
        RacerState* r = Put(0, 0, 500, 5);
        r->body[0].radius = c.radius;
        r->body[0].length = c.length;
        r->body[0].offset[0] = c.offset0;
        r->body[0].offset[1] = c.offset1;
        r->speed = c.speed;
        Turn(r, c.heading);
        // At speed 5 a wall in reach takes over the steering entirely. At 20 it adds 0.5 to the
        // line's 0.12, which makes 0.62, and leaves the throttle full.
        const Out o = Drive(AiDriveSeaBattle, 0);
        EXPECT_EQ(o.throttle, c.throttle) << c.what;
        EXPECT_NEAR(o.steering, c.steering, 1e-5) << c.what;
        CollFree();
    }
}

TEST_F(AiDriveTest, NarrowSeaWallProbe) {
    Road(12);
    ctx_->level = 3;  // no throttle cap
    // This driver adds no fixed 0.12 pull, so a steering of 0 means that no wall was felt. With a
    // reach of 22 the wall 20 away counts and the one 45 away does not.
    struct Case {
        float wallZ, speed, throttle, steering;
    } cases[] = {
        {520, 5, 0, 0.5f},      // slow, facing: half a turn, no throttle
        {520, 15, 1, 0.5f},     // moves 0.5 away
        {545, 5, 1, 0},         // 1.1 x 20 reaches 22: no minimum
        {520, 25, 1, 0},        // 90 km/h: no probe
    };
    for (const Case& c : cases) {
        std::vector<ToolClTriangle> tris;
        ToolClAddWall(&tris, 100, c.wallZ, -100, c.wallZ, -50, 100, kClWall);
        // Course 12 takes its walls from this file name, as course 0 does from K2_C1.dat.
        ASSERT_TRUE(ToolWriteClFile(Path("field2.dat"), tris, 50, kToolClCourseMargin));
        CollLoad(12);
        RacerState* r = Put(0, 0, 500, 5);
        r->body[0].radius = 10;
        r->body[0].length = 10;
        r->speed = c.speed;
        const Out o = Drive(AiDriveSeaNarrow, 0);
        EXPECT_EQ(o.throttle, c.throttle) << c.wallZ << " " << c.speed;
        EXPECT_NEAR(o.steering, c.steering, 1e-6) << c.wallZ << " " << c.speed;
        EXPECT_EQ(o.action, 77);  // not written
        CollFree();
    }
}

// Line 1 nodes at (100 i, 1000): the target node shows in the steering.
double NarrowSteer(int target, double fromX = 0, double fromZ = 0) {
    // The steering that faces the target: its angle from +z in degrees over the turn coefficient
    // of 100, negative because the node lies towards +x. Node 2 seen from the origin is at 11.3
    // degrees, so about -0.113.
    return -Deg(std::atan2(100.0 * target - fromX, 1000 - fromZ)) / 100;
}

TEST_F(AiDriveTest, NarrowSeaLookAhead) {
    Nodes fan;
    // Nodes side by side at z 1000 each lie at their own angle from the racer, so the steering
    // tells which one was chosen.
    for (int i = 0; i < 20; ++i) fan.push_back({100.0f * float(i), 0, 1000, 0, 1, 500});
    // Look-ahead grows with speed: 12 nodes at 360 km/h, still 10 at 345 and 2 at 90. From node 15
    // of 20, 15 + 12 = 27 wraps to 7. On course 9, levels 0 and 1 shorten it and the fraction is
    // dropped: 12 x 0.7 = 8.4 gives 8.
    struct Case {
        int course, level;
        float kmh;
        int raw, target;
    } cases[] = {
        {12, 3, 360, 0, 12}, {12, 3, 310, 0, 10}, {12, 3, 260, 0, 8}, {12, 3, 210, 0, 7},
        {12, 3, 160, 0, 4},  {12, 3, 110, 0, 3},  {12, 3, 90, 0, 2},  {12, 3, 345, 0, 10},
        {12, 3, 360, 15, 7},  // wraps past the last node
        {9, 0, 360, 0, 8},   // 12 x 0.7
        {9, 1, 360, 0, 10},  // 12 x 0.85
        {9, 2, 360, 0, 12},  {9, 0, 110, 0, 2},  // 3 x 0.7
    };
    for (const Case& c : cases) {
        WriteCourse(c.course, 0, fan);
        AiLoadRoad(c.course);
        // The fixture's race timer of 1000 is past the first 480, so the fixed target point of
        // course 9 stays out of these rows.
        ctx_->courseId = c.course;
        ctx_->level = c.level;
        RacerState* r = Put(0, 0, 0, c.raw);
        r->speed = c.kmh / 3.6f;
        const Out o = Drive(AiDriveSeaNarrow, 0);
        EXPECT_NEAR(o.steering, NarrowSteer(c.target), 1e-4)
            << "course " << c.course << " level " << c.level << " " << c.kmh << " km/h";
        AiFreeRoad();
    }
    // The heading turned by 0.3 x drift: 30 degrees to +x, target node 2.
    WriteCourse(12, 0, fan);
    AiLoadRoad(12);
    ctx_->courseId = 12;
    RacerState* r = Put(0, 0, 0, 0);
    r->speed = 10;
    // 0.3 x 100 is 30 degrees; less the 11.3 degrees to node 2 it leaves 18.7, a steering of about
    // 0.187.
    r->drift = 100;
    const double want = (30 - Deg(std::atan2(200.0, 1000))) / 100;
    EXPECT_NEAR(Drive(AiDriveSeaNarrow, 0).steering, want, 1e-4);
}

TEST_F(AiDriveTest, NarrowSeaCourseNineTargetPoint) {
    Nodes fan;
    for (int i = 0; i < 20; ++i) fan.push_back({100.0f * float(i), 0, 1000, 0, 1, 500});
    WriteCourse(9, 0, fan);
    AiLoadRoad(9);
    ctx_->courseId = 9;
    ctx_->level = 2;
    // The offsets are 1100 and 400, an angle of about 70 degrees and so a steering of about -0.70.
    const double point = -Deg(std::atan2(1100.0, 400.0)) / 100;  // (1000, 500) from (-100, 100)
    // The fixed point is used early in lap 0 by a racer at negative x and positive z. Each row
    // after the second breaks one of these conditions and gets the normal look-ahead to node 2;
    // the time limit lies between 479 and 480.
    struct Case {
        int timer, lap;
        float x, z;
        double steering;
    } cases[] = {
        {0, 0, -100, 100, point},
        {479, 0, -100, 100, point},
        {480, 0, -100, 100, NarrowSteer(2, -100, 100)},
        {0, 1, -100, 100, NarrowSteer(2, -100, 100)},
        {0, 0, 100, 100, NarrowSteer(2, 100, 100)},
        {0, 0, -100, -100, NarrowSteer(2, -100, -100)},
    };
    for (const Case& c : cases) {
        ctx_->raceTimer = c.timer;
        RacerState* r = Put(0, c.x, c.z, 0);
        // Speed 10 is 36 km/h, slow enough for a look-ahead of 2 nodes.
        r->speed = 10;
        r->lap = c.lap;
        EXPECT_NEAR(Drive(AiDriveSeaNarrow, 0).steering, c.steering, 1e-4)
            << c.timer << " " << c.lap << " " << c.x << " " << c.z;
    }
}

TEST_F(AiDriveTest, NarrowSeaThrottleCaps) {
    // Caps rise with the level. With the extra flag set and racer 0 ahead, the next level's cap
    // applies: on course 12 level 0 goes from 0.65 to 0.75 and level 1 from 0.75 to 0.85.
    struct Case {
        int course, level;
        uint8_t extra;
        bool zeroAhead;
        float cap;
    } cases[] = {
        {9, 0, 0, false, 0.6f},   {9, 1, 0, false, 0.75f}, {9, 2, 0, false, 1.0f},
        {12, 0, 0, false, 0.65f}, {12, 1, 0, false, 0.75f}, {12, 2, 0, false, 0.85f},
        {12, 3, 0, false, 1.0f},  {12, 0, 0, true, 0.65f},  // without the flag rank plays no part
        {12, 0, 1, true, 0.75f},  {12, 0, 1, false, 0.65f}, {12, 1, 1, true, 0.85f},
        {12, 3, 1, true, 1.0f},   {9, 4, 1, true, 1.0f},    // clamped to 3
    };
    for (const Case& c : cases) {
        Road(c.course);
        ctx_->level = c.level;
        ctx_->extra = c.extra;
        ctx_->racerCount = 2;
        ctx_->entry[0].rank = c.zeroAhead ? 1 : 2;
        ctx_->entry[1].rank = c.zeroAhead ? 2 : 1;
        Put(0, 0, 0, 0)->speed = 100;
        // Far below the line's 50, so the driver wants full throttle and the result is the cap
        // itself.
        Put(1, 0, 1000, 10)->speed = 10;
        EXPECT_EQ(Drive(AiDriveSeaNarrow, 1).throttle, c.cap)
            << "course " << c.course << " level " << c.level << " extra " << int(c.extra);
        AiFreeRoad();
    }
}

TEST_F(AiDriveTest, SeaAndSkySpeedScaling) {
    Road(0, 100);
    ctx_->racerCount = 4;
    // The factor scales the line's speed of 100, and the throttle bands then count from the scaled
    // value. For 0.98 that is 98: speed 97 gives full throttle, 99 gives 0.8 and 102 gives 0.6.
    struct Case {
        const char* what;
        Driver driver;
        int kind;
        uint8_t extra;
        int level, thirdDigit, rank, rank0;
        float factor;
        // The sky driver stops at 0.94 because it limits the throttle to 1 - 0.5 x steering and
        // the line's pull is 0.12. The 0.8 and 0.6 of the faster runs lie below that limit and
        // come out unchanged.
        float full;  // the throttle below the scaled speed
    } cases[] = {
        {"sea", AiDriveSea, 0, 0, 2, 0, 2, 3, 0.98f, 1},
        {"sea, racer 0 ahead", AiDriveSea, 0, 0, 2, 1, 3, 1, 0.98f, 1},
        {"sea, third", AiDriveSea, 0, 0, 2, 2, 3, 4, 0.94f, 1},
        {"sea, level 4", AiDriveSea, 0, 0, 4, 0, 1, 2, 0.12f, 1},
        {"sea, kind 2", AiDriveSea, 2, 0, 2, 0, 2, 3, 1.0f, 1},
        {"sea, extra", AiDriveSea, 0, 1, 2, 0, 2, 1, 1.06f, 1},
        {"sea, extra, level 0", AiDriveSea, 0, 1, 0, 0, 2, 3, 0.86f, 1},
        {"sea, extra, level 4 clamped", AiDriveSea, 0, 1, 4, 0, 2, 1, 1.06f, 1},
        {"sky", AiDriveSky, 0, 0, 0, 0, 2, 3, 0.64f, 0.94f},
        {"sky, level 3, first", AiDriveSky, 0, 0, 3, 0, 1, 2, 1.01f, 0.94f},
        {"sky, extra", AiDriveSky, 0, 1, 1, 0, 2, 1, 0.93f, 0.94f},
        {"sky battle: none", AiDriveSkyBattle, 0, 0, 0, 0, 2, 3, 1.0f, 1},
        {"sea battle: none", AiDriveSeaBattle, 0, 0, 2, 0, 2, 3, 1.0f, 1},
    };
    for (const Case& c : cases) {
        ctx_->kind = c.kind;
        ctx_->extra = c.extra;
        ctx_->level = c.level;
        ctx_->thirdDigit = c.thirdDigit;
        for (int i = 0; i < 4; ++i) Put(i, 3000, -3000, 0)->speed = 1000;  // nobody to pass
        ctx_->entry[2].rank = c.rank;
        ctx_->entry[0].rank = c.rank0;
        // Has to come after the loop, which moved racer 2 away as well.
        RacerState* r = Put(2, 0, 1000, 10);
        const float scaled = c.factor * 100;
        r->speed = scaled - 1;
        EXPECT_FLOAT_EQ(Drive(c.driver, 2).throttle, c.full) << c.what;
        r->speed = scaled + 4;
        EXPECT_FLOAT_EQ(Drive(c.driver, 2).throttle, 0.6f) << c.what;
        r->speed = scaled + 1;
        EXPECT_FLOAT_EQ(Drive(c.driver, 2).throttle, 0.8f) << c.what;
    }
}

TEST_F(AiDriveTest, SeaNodeSpeedRules) {
    // Kind 2 turns the scaling off, so the limits show by themselves. Line speed 100 acts as 62 at
    // level 0, so 61 gets full throttle and 63 gets 0.8. On course 13, 50 x 0.9 = 45 makes 46 too
    // fast.
    struct Case {
        int course, level;
        uint8_t extra;
        float nodeSpeed, speed, want;
    } cases[] = {
        {0, 0, 0, 100, 61, 1.0f},  {0, 0, 0, 100, 63, 0.8f},   // clamped to 62
        {0, 1, 0, 100, 69, 1.0f},  {0, 1, 0, 100, 71, 0.8f},   // clamped to 70
        {0, 0, 1, 100, 63, 1.0f},  // not with the extra flag
        {10, 2, 0, 30, 60, 1.0f},  // course 10: at least 66
        {13, 0, 0, 50, 46, 0.8f},  // course 13, levels 0 and 1: x 0.9
        {13, 2, 0, 50, 46, 1.0f},
    };
    for (const Case& c : cases) {
        Road(c.course, c.nodeSpeed);
        ctx_->kind = 2;
        ctx_->level = c.level;
        ctx_->extra = c.extra;
        Put(0, 0, 1000, 10)->speed = c.speed;
        EXPECT_EQ(Drive(AiDriveSea, 0).throttle, c.want) << "course " << c.course << " level "
                                                         << c.level << " " << c.speed;
        AiFreeRoad();
    }
}

TEST_F(AiDriveTest, SeaActionAndFarNode) {
    // The action byte becomes 1 when three things hold: course 10, level 2 or above, and event32
    // set. The last three rows drop one each.
    struct Case {
        int course, level;
        uint8_t event32;
        uint8_t action;
    } cases[] = {
        {10, 2, 1, 1}, {10, 4, 1, 1}, {10, 2, 0, 0}, {10, 1, 1, 0}, {0, 2, 1, 0},
    };
    for (const Case& c : cases) {
        Road(c.course, 100);
        ctx_->kind = 2;
        ctx_->level = c.level;
        RacerState* r = Put(0, 0, 1000, 10);
        r->speed = 40;
        r->event32 = c.event32;
        const Out o = Drive(AiDriveSea, 0);
        EXPECT_EQ(o.action, c.action) << c.course << " " << c.level;
        EXPECT_EQ(Drive(AiDriveSeaBattle, 0).action, 77);  // the battle driver writes none
        AiFreeRoad();
    }
    // Look-ahead node more than 50 away: drift decides.
    Road(0, 100);
    ctx_->kind = 2;
    // The racer is 1000 from the line, 100 in the driver's units and so over the 50. A drift of 10
    // either way leaves the limited heading steer; at 20 either way it gives full steering with
    // the sign of the drift.
    struct Far {
        float drift, steering;
    } far[] = {{0, 0.4f}, {10, 0.4f}, {-10, 0.4f}, {-20, -1}, {20, 1}};
    for (const Far& f : far) {
        RacerState* r = Put(0, 1000, 1000, 10);
        Turn(r, 60);  // heading steer 0.6, limited to 0.4
        r->drift = f.drift;
        EXPECT_NEAR(Drive(AiDriveSea, 0).steering, f.steering, 1e-5) << f.drift;
    }
}

TEST_F(AiDriveTest, SeaAndSkyLineGainBounds) {
    Road();
    ctx_->kind = 2;
    // The sea drivers measure against the look-ahead node's neighbours (nodes
    // 11 and 13 here), the sky drivers against their own node's.
    struct Case {
        Driver driver;
        float x, z, steering;
    } cases[] = {
        {AiDriveSea, 0.5f, 1200, 0.12f},   {AiDriveSea, 2, 1200, 0.08f},
        {AiDriveSea, 7, 1200, 0.22f},      {AiDriveSea, 12, 1200, 1.0f},
        {AiDriveSea, 7, 1000, 0.12f},      // behind the look-ahead segment
        {AiDriveSeaBattle, 2, 1200, 0.12f}, {AiDriveSeaBattle, 4, 1200, 0.16f},
        {AiDriveSeaBattle, 7, 1200, 0.22f}, {AiDriveSky, 2, 1000, 0.12f},
        {AiDriveSky, 7, 1000, 0.28f},      {AiDriveSkyBattle, 15, 1000, 0.7f},
    };
    // AiDriveSea gives up the 0.12 floor sooner than the others: x 2 gives 0.4 x 0.2 = 0.08, where
    // AiDriveSeaBattle and AiDriveSky still give 0.12. At x 7 the sky driver has the plain 0.4 x
    // 0.7 = 0.28.
    for (const Case& c : cases) {
        Put(0, c.x, c.z, 10);
        EXPECT_NEAR(Drive(c.driver, 0).steering, c.steering, 1e-5) << c.x << ", " << c.z;
    }
    // Sky: no throttle beyond 0.75 of steering, and 1 - 0.5 |steering| at most.
    Put(0, 25, 1000, 10);
    EXPECT_EQ(Drive(AiDriveSky, 0).throttle, 0.0f);
    EXPECT_EQ(Drive(AiDriveSkyBattle, 0).throttle, 0.0f);
    // The steering here is 0.7, so AiDriveSky allows 1 - 0.35 = 0.65, while AiDriveSkyBattle has
    // no such limit and keeps full throttle.
    Put(0, 15, 1000, 10);
    EXPECT_NEAR(Drive(AiDriveSky, 0).throttle, 0.65f, 1e-6);
    EXPECT_EQ(Drive(AiDriveSkyBattle, 0).throttle, 1.0f);
}

}  // namespace
