// The generated data set: every course id's collision meshes and road lines,
// written as k3-mkdata writes them and read back through the game's loaders.
#include "tools/lib/coursegen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gwlib/src/bytes.h"
#include "k3/race/ai.h"
#include "k3/race/coll.h"
#include "k3/race/course.h"
#include "k3/race/mesh.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/pf_data.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/datadir.h"

namespace {

// Ids run from 0 to 26. The tests index the collision, grid and finish line tables with them, and
// use the same bound for the rows of AiRoadFileTable, so every one of those tables needs at least
// this many rows.
constexpr int kIds = 27;

// Both ends count: 10, 11 and 12. These ids are left out of the finish strip test and of the check
// that node 0 lies ahead of the front slot.
bool IsArena(int id) { return id >= 10 && id <= 12; }

// Opening at the end makes tellg give the size. A file that can't be opened yields an empty vector
// rather than an error, so callers have to check for emptiness themselves: two missing files would
// compare equal.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> b(f ? size_t(f.tellg()) : 0);
    f.seekg(0);
    f.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
    return b;
}

// The layout and mesh that make a course id's files.
struct MeshOf {
    const ToolCourseLayout* layout;
    int mesh;
};

// Ids can share files, so the match is on the pair of file names and not on the id: the mesh
// returned may carry another courseId. The names are compared as strings, since comparing the
// table's pointers would not compare the text. The layout pointer refers into the generator's list
// and is not owned; without a match it is null and mesh is -1.
MeshOf FindMesh(int id) {
    for (const ToolCourseLayout& l : ToolCourseLayouts())
        for (size_t m = 0; m < l.meshes.size(); ++m) {
            const int c = l.meshes[m].courseId;
            if (std::string(CollFileTable[c].wall) == CollFileTable[id].wall &&
                std::string(CollFileTable[c].ground) == CollFileTable[id].ground)
                return {&l, int(m)};
        }
    return {nullptr, -1};
}

// A racer's place on the grid, as the racer set-up puts it: rank r stands
// 100 + 400 (r - 1) behind the start point, 50 aside by parity; from id 10
// on every other racer faces back (and so stands ahead).
struct Slot {
    float p[3];
    float dir[3];
    int rank;
};

// Worked example: with direction (0, 0, 1), rank 2 stands 100 + 400 = 500 back along z and 50
// towards positive x, while rank 1 stands 100 back and 50 towards negative x.
std::vector<Slot> GridSlots(int id) {
    const RcrGridRow& g = RcrGridTable[id];
    const float sc = CourseGetScale(id);
    std::vector<Slot> slots;
    // From id 10 on, all ten ranks are produced for both facings, twenty slots in all, so
    // whichever way a rank faces its place is covered. Turning d round also turns "behind", which
    // puts the second ten on the other side of the start point.
    for (float facing : {1.0f, -1.0f}) {
        if (facing < 0 && id < 10) break;
        const float d[3] = {g.dir[0] * facing, 0, g.dir[2] * facing};
        for (int r = 1; r <= 10; ++r) {
            // Only x and z of the start point take the course scale; its height is used as it
            // stands in the table.
            Slot s{{g.start[0] * sc, g.start[1], g.start[2] * sc}, {d[0], 0, d[2]}, r};
            s.p[0] -= (100.0f + 400.0f * float(r - 1)) * d[0];
            s.p[2] -= (100.0f + 400.0f * float(r - 1)) * d[2];
            const float side = r % 2 == 0 ? 50.0f : -50.0f;
            s.p[0] += side * d[2];
            s.p[2] -= side * d[0];
            slots.push_back(s);
        }
    }
    // An extra place in absolute coordinates, with neither the scale nor the rank offsets applied.
    // The rank of a slot only labels failure messages.
    if (id == 10) slots.push_back({{400, 0, 50}, {-1, 0, 0}, 2});
    return slots;
}

// Distance in plan: height is ignored, so points on different levels of a crossing can count as
// close.
float Dist2d(const float a[3], const float b[3]) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

// Where the lap of the road line a course id races starts (the line may be
// placed by another id sharing it).
ToolCourseSeam SeamOfLine(int id) {
    // Several ids can map to one road row, and a generated line lists every row it serves. The
    // seam therefore comes from the id that placed the line, and the id's own seam is used only if
    // no line lists the row.
    const int row = AiGetRoadRowFor(id, nullptr);
    for (const ToolCourseLayout& l : ToolCourseLayouts())
        for (const ToolCourseLine& line : l.lines)
            if (std::find(line.rows.begin(), line.rows.end(), row) != line.rows.end())
                return ToolCourseSeamOf(line.courseId);
    return ToolCourseSeamOf(id);
}

// One data set for the whole suite: writing it takes seconds under the sanitizers.
class CourseData : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The files are written only once the directories exist. If making the directories fails,
        // error_ stays empty, because only the second call fills it. The outcome is kept in ok_
        // for SetUp to report.
        dir_ = new TempDir;
        ok_ = ToolMakeDataDirs(dir_->path()) &&
              ToolWriteCourses(dir_->path() + "/Data/DAT", &written_, &error_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // A fatal failure here makes googletest skip the test body, so no test reads a data set that
    // was only partly written.
    void SetUp() override { ASSERT_TRUE(ok_) << error_; }
    // A failed ASSERT leaves a test body before its own release calls, so the loaded course and
    // road are dropped here as well. After a test that passed, or one that loaded nothing, these
    // calls run with nothing left to free.
    void TearDown() override {
        CollFree();
        AiFreeRoad();
    }

    static std::string Dat(const std::string& name) { return dir_->path() + "/Data/DAT/" + name; }

    // googletest builds a new fixture object for each test, so whatever must outlive a single test
    // is static.
    static TempDir* dir_;
    static bool ok_;
    static std::vector<std::string> written_;
    static std::string error_;
    // Not static, because its initialiser dereferences dir_, which is null until SetUpTestSuite
    // has run. As a member it is destroyed after TearDown, so the releases there still happen
    // while it exists.
    WorkingDir cwd_{dir_->path()};
};

TempDir* CourseData::dir_ = nullptr;
bool CourseData::ok_ = false;
std::vector<std::string> CourseData::written_;
std::string CourseData::error_;

TEST_F(CourseData, WritesEveryFileOfBothTablesOnceAndTheSameEachTime) {
    // The set drops repeats, so a difference in size from the vector means a file was written
    // twice. Comparing with the wanted set further down catches both missing and surplus files.
    const std::set<std::string> names(written_.begin(), written_.end());
    EXPECT_EQ(names.size(), written_.size()) << "a file written twice";
    std::set<std::string> wanted;
    for (int id = 0; id < kIds; ++id) {
        wanted.insert(CollFileTable[id].wall);
        wanted.insert(CollFileTable[id].ground);
        wanted.insert(AiRoadFileTable[id][0]);
        wanted.insert(AiRoadFileTable[id][1]);
    }
    EXPECT_EQ(names, wanted);
    // The resolver matches names whatever their case: no two may differ by case only.
    std::set<std::string> folded;
    // Taken by value, since the name is lowered in place. The character goes to tolower as
    // unsigned char because a negative value would be undefined there.
    for (std::string n : names) {
        std::transform(n.begin(), n.end(), n.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        folded.insert(n);
    }
    EXPECT_EQ(folded.size(), names.size());

    // The second run writes straight into the root of its own directory, not into Data/DAT, which
    // is why its files are found under the bare name. The two lists must agree in order as well as
    // in content.
    TempDir again;
    std::vector<std::string> second;
    std::string error;
    ASSERT_TRUE(ToolWriteCourses(again.path(), &second, &error)) << error;
    EXPECT_EQ(second, written_);
    for (const std::string& n : names) {
        const std::vector<uint8_t> a = ReadBytes(Dat(n));
        EXPECT_FALSE(a.empty()) << n;
        EXPECT_TRUE(a == ReadBytes(again / n)) << n << " differs between two runs";
    }
}

TEST_F(CourseData, ScaleIsTheGames) {
    // Compared exactly: the generator's scale has to be the very same float as the game's, not
    // merely close to it.
    for (int id = 0; id < kIds; ++id) EXPECT_EQ(ToolCourseScale(id), CourseGetScale(id)) << id;
}

TEST_F(CourseData, EveryCollisionFileLoads) {
    // MeshLoad is given bare file names, so the directory has to be selected before the first
    // load.
    PfSetDataDir(PF_DIR_COLL);
    for (int id = 0; id < kIds; ++id) {
        for (const char* name : {CollFileTable[id].wall, CollFileTable[id].ground}) {
            CollisionMesh* m = MeshLoad(name);
            ASSERT_NE(m, nullptr) << name;
            EXPECT_GT(m->triangleCount, 0) << name;
            // The mesh belongs to the caller and goes back with a single free.
            std::free(m);
        }
    }
}

TEST_F(CourseData, EveryGridSlotStandsOnFlatRoad) {
    for (int id = 0; id < kIds; ++id) {
        CollLoad(id);
        const float startY = RcrGridTable[id].start[1];
        // Each slot is probed at its centre first, and that height becomes the reference for the
        // four footprint points that follow.
        for (const Slot& s : GridSlots(id)) {
            float h = 0;
            ASSERT_EQ(CollProbeGround(0, s.p, &h, nullptr, nullptr), 1)
                << "id " << id << " rank " << s.rank << " at " << s.p[0] << ", " << s.p[2];
            // The ground may lie at most 1000 above the grid's start height; with a start height
            // of 0, a surface found at 1200 would fail.
            EXPECT_LE(h, startY + 1000.0f) << id;
            // The widest footprint of any mech: 51 to each side, 55 back.
            const float side[2] = {-s.dir[2], s.dir[0]};
            for (float a : {-51.0f, 51.0f}) {
                for (float b : {0.0f, -55.0f}) {
                    const float q[3] = {s.p[0] + side[0] * a + s.dir[0] * b, s.p[1],
                                        s.p[2] + side[1] * a + s.dir[2] * b};
                    float hq = 0;
                    EXPECT_EQ(CollProbeGround(0, q, &hq, nullptr, nullptr), 1) << id;
                    // Exact equality is intended: flat means that all five probes return the
                    // identical height, so even a slight slope under a slot fails.
                    EXPECT_EQ(hq, h) << "id " << id << ": the grid is not flat";
                }
            }
        }
        CollFree();
    }
}

// Reads a road file back by the format, independently of the game's loader.
struct RoadFile {
    uint32_t flag = 0;
    std::vector<ToolRoadNode> nodes;
};

// The layout is a flag and a count of four bytes each, then 24 bytes per node, and the size must
// fit exactly: 40 nodes make 968 bytes. With negate, x and dirX change sign together, so
// directions still agree with positions. Nodes are appended, so out should start empty.
bool ReadRoad(const std::string& path, bool negate, RoadFile* out) {
    const std::vector<uint8_t> b = ReadBytes(path);
    if (b.size() < 8) return false;
    out->flag = BytesU32(b.data());
    const int32_t n = BytesI32(b.data() + 4);
    // The sign is tested first, because a negative count turned into size_t would become a huge
    // number.
    if (n < 0 || b.size() != 8 + 24 * size_t(n)) return false;
    const float sx = negate ? -1.0f : 1.0f;
    for (int i = 0; i < n; ++i) {
        const uint8_t* r = b.data() + 8 + 24 * size_t(i);
        ToolRoadNode node{BytesF32(r) * sx,      BytesF32(r + 4),  BytesF32(r + 8),
                          BytesF32(r + 12) * sx, BytesF32(r + 16), BytesF32(r + 20)};
        for (float v : {node.x, node.y, node.z, node.dirX, node.dirZ, node.speed})
            if (!std::isfinite(v)) return false;
        out->nodes.push_back(node);
    }
    return true;
}

TEST_F(CourseData, RoadFilesAreLoopsOfSoundNodes) {
    // The last bound of each course row's zone table: line 0 must run past it.
    const std::map<int, int> lastBound = {{0, 231}, {1, 392}, {2, 442}, {3, 342},
                                          {4, 565}, {5, 135}, {6, 135}, {7, 135}};
    for (int row = 0; row < kIds; ++row) {
        for (int line = 0; line < 2; ++line) {
            RoadFile f;
            const std::string name = AiRoadFileTable[row][line];
            ASSERT_TRUE(ReadRoad(Dat(name), row >= 5, &f)) << name;
            EXPECT_EQ(f.flag, 0u) << name << ": a loop";
            const size_t n = f.nodes.size();
            ASSERT_GE(n, 40u) << name;
            if (line == 0 && lastBound.count(row)) {
                EXPECT_GT(int(n), lastBound.at(row)) << name;
            }
            for (size_t i = 0; i < n; ++i) {
                const ToolRoadNode& a = f.nodes[i];
                // The index wraps, so the closing gap from the last node back to node 0 is held to
                // the same spacing and speed rules as the others.
                const ToolRoadNode& b = f.nodes[(i + 1) % n];
                EXPECT_NEAR(std::hypot(a.dirX, a.dirZ), 1.0f, 1e-4f) << name;
                const float gap = std::hypot(b.x - a.x, b.z - a.z);
                EXPECT_GT(gap, 30.0f) << name << " node " << i;
                EXPECT_LT(gap, 300.0f) << name << " node " << i;
                EXPECT_GE(a.speed, 40.0f) << name;
                EXPECT_LE(a.speed, 200.0f) << name;
                // No brake: a node's speed is never further above the next one's
                // than lifting the throttle slows a racer over the gap (drag 0.2 v).
                const float slow = std::max(0.02f - 0.31f / b.speed, 0.003f) * gap;
                EXPECT_LE(a.speed, b.speed + slow + 1e-3f) << name << " node " << i;
            }
        }
    }
}

TEST_F(CourseData, RowsNineAndElevenHaveTheirOwnLineOneInsideTheRoad) {
    for (int id : {14, 16}) {
        AiLoadRoad(id);
        CollLoad(id);
        const int n = AiGetNodeCount(1);
        ASSERT_GT(n, 0);
        // The loop reads both lines with one index, so the counts have to match before nodes are
        // compared in pairs.
        ASSERT_EQ(n, AiGetNodeCount(0));
        for (int i = 0; i < n; ++i) {
            float p0[3], p1[3];
            AiGetNodePos(0, i, p0);
            AiGetNodePos(1, i, p1);
            EXPECT_GT(Dist2d(p0, p1), 50.0f) << "id " << id << " node " << i;
            float h = 0;
            EXPECT_EQ(CollProbeGround(0, p1, &h, nullptr, nullptr), 1)
                << "id " << id << " node " << i;
        }
        AiFreeRoad();
        CollFree();
    }
}

// Nearest node of a point by the racer set-up's search, then one neighbour
// step per sub-step for the length of the lead-in.
int WalkToNode(int line, const float p[3]) {
    int node = AiFindNearestNodeAround(line, p, 0, 30);
    // The point stays fixed while the node moves by at most one neighbour per step, so the walk
    // settles where neither neighbour is nearer. That can be a local minimum on a line that bends
    // back, which is why the test compares the result with a separate search.
    for (int step = 0; step < 360; ++step) node = AiFindNearestNeighbourNode(line, node, p);
    return node;
}

TEST_F(CourseData, NodeZeroLiesJustAheadOfEachGridAndTheWalkReachesEverySlot) {
    for (int id = 0; id < kIds; ++id) {
        AiLoadRoad(id);
        const int n = AiGetNodeCount(0);
        ASSERT_GT(n, 0) << id;
        const std::vector<Slot> slots = GridSlots(id);
        float p0[3];
        AiGetNodePos(0, 0, p0);
        // Where the line starts at this grid (not on 21's, which shares 22's
        // line): the front slot's node lies within 30 nodes behind node 0.
        if (!IsArena(id) && id != 26 && Dist2d(p0, slots[0].p) < 3000.0f) {
            // The node nearest the front slot should be among the last 30 of the loop, just before
            // the index wraps: with 232 nodes, index 202 or later.
            const int front = AiFindNearestNode(0, slots[0].p, -1, -1);
            EXPECT_GE(front, n - 30) << "id " << id;
            // The vector from the slot to node 0, projected on the slot's facing. A positive value
            // means the racer has yet to pass node 0.
            const float ahead = (p0[0] - slots[0].p[0]) * slots[0].dir[0] +
                                (p0[2] - slots[0].p[2]) * slots[0].dir[2];
            EXPECT_GT(ahead, 0.0f) << "id " << id;
        }
        for (const Slot& s : slots) {
            for (int line = 0; line < 2; ++line) {
                float a[3], b[3];
                AiGetNodePos(line, WalkToNode(line, s.p), a);
                AiGetNodePos(line, AiFindNearestNode(line, s.p, -1, -1), b);
                // Distances are compared instead of node indices, so two nodes equally near the
                // slot both pass.
                EXPECT_EQ(Dist2d(a, s.p), Dist2d(b, s.p))
                    << "id " << id << " line " << line << " rank " << s.rank;
            }
        }
        AiFreeRoad();
    }
}

TEST_F(CourseData, FinishStripStartsWhereTheLapIsCounted) {
    for (int id = 0; id < kIds; ++id) {
        if (IsArena(id)) continue;
        AiLoadRoad(id);
        CollLoad(id);
        const int n = AiGetNodeCount(0);
        const float startY = RcrGridTable[id].start[1];
        float last[3], first[3];
        AiGetNodePos(0, n - 1, last);
        AiGetNodePos(0, 0, first);
        // Walk from three nodes before node 0 to three after: the first point on
        // the strip where the lap has been counted (node 0 nearer than the last).
        bool found = false;
        float at[3] = {0, 0, 0};
        // With 232 nodes, k runs from 229 to 234 and the modulo turns that into 229, 230, 231, 0,
        // 1, 2, so the walk crosses the seam without a special case.
        for (int k = n - 3; k < n + 3 && !found; ++k) {
            float a[3], b[3];
            AiGetNodePos(0, k % n, a);
            AiGetNodePos(0, (k + 1) % n, b);
            // Keeps the sample points less than 2 apart: a gap of 100 gives 51 steps of about
            // 1.96. The tolerance of 2.5 in the checks below leaves room for one such step.
            const int steps = int(Dist2d(a, b) / 2.0f) + 1;
            for (int i = 0; i < steps && !found; ++i) {
                const float t = float(i) / float(steps);
                const float q[3] = {a[0] + (b[0] - a[0]) * t, startY, a[2] + (b[2] - a[2]) * t};
                GroundInfo gi;
                CollProbeGround(0, q, nullptr, &gi, nullptr);
                // Both conditions are needed: the strip's mark alone could show up before the
                // nearest node changes from the last one to node 0, which is when the lap counts.
                if (gi.event2 && Dist2d(q, first) < Dist2d(q, last)) {
                    found = true;
                    std::copy(q, q + 3, at);
                }
            }
        }
        ASSERT_TRUE(found) << "id " << id << ": no finish strip at node 0";
        const ToolCourseSeam seam = SeamOfLine(id);
        const RaceFinishLineRow& fin = RaceFinishLineTable[id];
        // The table states row by row whether its position still has to be multiplied by the
        // course scale. The axis picks which coordinate is compared: 0 means x, anything else z.
        const float line = fin.at * (fin.scaled ? CourseGetScale(id) : 1.0f);
        if (seam.onFinishLine) {
            // The lap crosses the finish line there: the finish falls within its frame.
            EXPECT_NEAR(at[fin.axis == 0 ? 0 : 2], line, 2.5f) << "id " << id;
        } else {
            EXPECT_LT(Dist2d(at, first), 2.5f) << "id " << id << ": the strip starts at node 0";
        }
        // And nowhere else on the lap.
        for (int k = 5; k < n - 5; ++k) {
            float p[3];
            AiGetNodePos(0, k, p);
            // The node's own height is replaced by one far above the road, so the probe looks down
            // on the course from the same level everywhere.
            p[1] = 20000.0f;
            GroundInfo gi;
            CollProbeGround(1, p, nullptr, &gi, nullptr);
            EXPECT_FALSE(gi.event2) << "id " << id << " node " << k;
        }
        AiFreeRoad();
        CollFree();
    }
}

TEST_F(CourseData, MirroredMeshesMirrorTheirBase) {
    PfSetDataDir(PF_DIR_COLL);
    // Ids 0 to 4 are the bases, and each mirror is five ids further on. Triangles are paired by
    // index, so the order in the two files has to match as well as the shapes.
    for (int id = 0; id < 5; ++id) {
        CollisionMesh* a = MeshLoad(CollFileTable[id].wall);
        CollisionMesh* b = MeshLoad(CollFileTable[id + 5].wall);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(a->triangleCount, b->triangleCount);
        ASSERT_EQ(a->vertexCount, b->vertexCount);
        for (int t = 0; t < a->triangleCount; ++t) {
            const MeshTriangle& ta = a->triangles[t];
            const MeshTriangle& tb = b->triangles[t];
            ASSERT_EQ(ta.flags, tb.flags);
            // Corners a, b, c of the base are a, c, b of the mirror, x negated.
            for (int k = 0; k < 3; ++k) {
                const float* va = a->vertices[ta.vertex[k]];
                // (3 - k) % 3 maps 0, 1, 2 to 0, 2, 1. Negating x alone would reverse the winding
                // and turn the faces round; swapping two corners undoes that.
                const float* vb = b->vertices[tb.vertex[(3 - k) % 3]];
                ASSERT_EQ(va[0], -vb[0]) << "id " << id << " triangle " << t;
                ASSERT_EQ(va[1], vb[1]);
                ASSERT_EQ(va[2], vb[2]);
            }
            // The normal has its x negated like the vertices, but it is allowed a small rounding
            // error where the vertices must match exactly.
            EXPECT_NEAR(ta.plane[0], -tb.plane[0], 1e-5f);
            EXPECT_NEAR(ta.plane[1], tb.plane[1], 1e-5f);
            EXPECT_NEAR(ta.plane[2], tb.plane[2], 1e-5f);
        }
        std::free(a);
        std::free(b);
    }
}

// A segment from the road outward meets a wall facing back at it; the same
// segment run inward passes the wall's back unhindered.
void ExpectWallFacing(const float from[3], const float to[3], const std::string& where) {
    float n[3] = {0, 0, 0};
    // A fatal failure here returns only from this helper, so the calling test goes on with its
    // next segment.
    ASSERT_EQ(CollHitWallSegment(from, to, 1, n), 1) << where;
    // A negative dot product of normal and direction of travel means the wall faces the point the
    // segment came from.
    EXPECT_LT(n[0] * (to[0] - from[0]) + n[2] * (to[2] - from[2]), 0.0f) << where;
    EXPECT_EQ(CollHitWallSegment(to, from, 1, nullptr), 0) << where;
}

TEST_F(CourseData, WallsFaceTheRoad) {
    std::set<std::string> done;
    for (int id = 0; id < kIds; ++id) {
        // Wall files shared between ids are tested once, under the first id that names them.
        if (!done.insert(CollFileTable[id].wall).second) continue;
        const MeshOf m = FindMesh(id);
        ASSERT_NE(m.layout, nullptr) << id;
        ToolCourseMeshData data;
        std::string error;
        // The mesh is built again in memory because the generator's sections tell where road and
        // walls should be. The probes themselves run against the loaded files, so writing and
        // loading are tested along with the geometry.
        ASSERT_TRUE(ToolCourseBuildMesh(*m.layout, m.mesh, &data, &error)) << error;
        CollLoad(id);
        if (m.layout->field) {
            // From the middle of the floor to just past its walls, each way.
            float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
            for (const ToolClTriangle& t : data.walls) {
                x0 = std::min(x0, t.a[0]), x1 = std::max(x1, t.a[0]);
                z0 = std::min(z0, t.a[2]), z1 = std::max(z1, t.a[2]);
            }
            const float y = m.layout->meshes[m.mesh].y + 30.0f;
            const float c[3] = {(x0 + x1) / 2, y, (z0 + z1) / 2};
            const float ends[4][3] = {
                {x0 - 100, y, c[2]}, {x1 + 100, y, c[2]}, {c[0], y, z0 - 100}, {c[0], y, z1 + 100}};
            for (const auto& e : ends) ExpectWallFacing(c, e, "id " + std::to_string(id));
        } else {
            // 60 past the road's half width plus its verge, so that the segment ends beyond the
            // wall.
            const float reach = m.layout->halfWidth + m.layout->verge + 60.0f;
            for (size_t i = 0; i + 1 < data.sections.size(); i += 5) {
                // Midway between two sections, in the middle of a wall quad.
                const ToolCourseSection& a = data.sections[i];
                const ToolCourseSection& b = data.sections[i + 1];
                // The two directions are added and the sum is brought to length 1, which gives the
                // mean heading at the midpoint. Turned by a quarter it points across the road, and
                // side picks left or right.
                float d[2] = {a.dirX + b.dirX, a.dirZ + b.dirZ};
                const float len = std::hypot(d[0], d[1]);
                d[0] /= len, d[1] /= len;
                const float from[3] = {(a.x + b.x) / 2, (a.y + b.y) / 2 + 30.0f, (a.z + b.z) / 2};
                for (float side : {1.0f, -1.0f}) {
                    const float to[3] = {from[0] - d[1] * reach * side, from[1],
                                         from[2] + d[0] * reach * side};
                    ExpectWallFacing(from, to,
                                     "id " + std::to_string(id) + " section " + std::to_string(i));
                }
            }
        }
        CollFree();
    }
}

TEST_F(CourseData, AreaIdsFollowTheStretches) {
    std::set<std::string> done;
    for (int id = 0; id < kIds; ++id) {
        if (!done.insert(CollFileTable[id].ground).second) continue;
        const MeshOf m = FindMesh(id);
        ToolCourseMeshData data;
        ASSERT_TRUE(ToolCourseBuildMesh(*m.layout, m.mesh, &data));
        CollLoad(id);
        if (m.layout->field) {
            // One zone: the whole floor is area 0.
            const float q[3] = {0, m.layout->meshes[m.mesh].y + 5.0f, 0};
            GroundInfo gi;
            CollProbeGround(0, q, nullptr, &gi, nullptr);
            EXPECT_EQ(gi.areaId, 0) << id;
            CollFree();
            continue;
        }
        // Stretch by stretch round the lap: each step moves on by one, or back to 0 once.
        int last = data.sections.back().stretch, wraps = 0;
        for (size_t i = 0; i + 1 < data.sections.size(); ++i) {
            const ToolCourseSection& a = data.sections[i];
            const ToolCourseSection& b = data.sections[i + 1];
            const float q[3] = {(a.x + b.x) / 2, (a.y + b.y) / 2 + 5.0f, (a.z + b.z) / 2};
            GroundInfo gi;
            CollProbeGround(0, q, nullptr, &gi, nullptr);
            // Under an overpass the expected area is -1, whatever stretch the section belongs to.
            EXPECT_EQ(gi.areaId, a.covered ? -1 : a.stretch) << "id " << id << " section " << i;
            if (a.stretch != last) {
                // wraps goes up only when the stretch is 0 and is not simply the next number. A
                // second return to 0 fails here and leaves the count at 2 for the check after the
                // loop.
                EXPECT_TRUE(a.stretch == last + 1 || (a.stretch == 0 && wraps++ == 0)) << id;
            }
            EXPECT_LT(a.stretch, 40) << id;
            last = a.stretch;
        }
        EXPECT_EQ(wraps, 1) << id;
        CollFree();
    }
}

TEST_F(CourseData, CourseZeroStretchesLieInTheirParts) {
    // Parts 0, 1 and 5 of course 0 in plan (x, world z), from the part corner table.
    const float parts[3][4][2] = {{{-4150, -6900}, {-5900, 700}, {-2200, 600}, {-1900, -4700}},
                                  {{-3750, -6150}, {-1450, -3950}, {1750, -6800}, {-150, -9150}},
                                  {{-4960, 360}, {-4520, 4800}, {-1120, 4120}, {-2180, 360}}};
    const int stretchOf[3] = {0, 1, 5};
    // A point is inside when it lies on the same side of all four edges, judged by the sign of the
    // cross product. This needs convex corners but works for either winding. For part 0 and the
    // point (-4000, -2000) all four products are negative, so it is inside. A product of exactly 0
    // counts as negative.
    auto inside = [](const float(&q)[4][2], float x, float z) {
        int sign = 0;
        for (int k = 0; k < 4; ++k) {
            const float* a = q[k];
            const float* b = q[(k + 1) % 4];
            const float c = (b[0] - a[0]) * (z - a[1]) - (b[1] - a[1]) * (x - a[0]);
            const int s = c > 0 ? 1 : -1;
            if (sign && s != sign) return false;
            sign = s;
        }
        return true;
    };
    const MeshOf m = FindMesh(0);
    ToolCourseMeshData data;
    ASSERT_TRUE(ToolCourseBuildMesh(*m.layout, m.mesh, &data));
    for (int p = 0; p < 3; ++p) {
        int in = 0, all = 0;
        for (const ToolCourseSection& s : data.sections) {
            if (s.stretch != stretchOf[p]) continue;
            ++all;
            in += inside(parts[p], s.x, s.z);
        }
        // Without this, a stretch with no sections would pass the next check as 0 >= 0.
        EXPECT_GT(all, 0);
        // The share is tested in whole numbers: of 20 sections at least 17 must lie inside.
        EXPECT_GE(in * 100, all * 85) << "stretch " << stretchOf[p] << " outside its part";
    }
}

TEST_F(CourseData, JumpRampsLaunchAndTheWallsRiseOverTheArc) {
    int jumps = 0;
    for (int id : {1, 6}) {
        const MeshOf m = FindMesh(id);
        ToolCourseMeshData data;
        ASSERT_TRUE(ToolCourseBuildMesh(*m.layout, m.mesh, &data));
        CollLoad(id);
        // The lip: the highest section of the ramp's event run.
        const ToolCourseSection* lip = nullptr;
        for (const ToolCourseSection& s : data.sections)
            if ((s.events & kMeshEventJump) && (!lip || s.y > lip->y)) lip = &s;
        ASSERT_NE(lip, nullptr) << id;
        ++jumps;
        const float base = m.layout->meshes[m.mesh].y;
        EXPECT_GT(lip->y, base + 100.0f);
        // Just before the lip the ground is the ramp, marked as one.
        const float on[3] = {lip->x - lip->dirX * 20.0f, lip->y, lip->z - lip->dirZ * 20.0f};
        GroundInfo gi;
        float h = 0, n[3];
        ASSERT_EQ(CollProbeGround(0, on, &h, &gi, n), 1);
        EXPECT_TRUE(gi.event4);
        // A racer at 100 leaves it: one frame on, the ground lies lower than the
        // first frame of the arc would lift it (take-off rule, 29.4 and u / 30).
        const float slope = std::acos(std::clamp(n[1], -1.0f, 1.0f));
        const float u = std::sin(slope) * 100.0f;
        // For a slope whose sine is 0.3, u is 30 and the rise is (-0.0163 + 1) * 10, about 9.84.
        const float rise = (-29.4f * 0.5f / 900.0f + u / 30.0f) * 10.0f;
        // 33.3 is one frame's travel at 100, that is 100 / 30 times the same factor of ten as in
        // the rise. From 20 before the lip this ends about 13 past it.
        const float next[3] = {on[0] + lip->dirX * 33.3f, lip->y, on[2] + lip->dirZ * 33.3f};
        float h2 = 0;
        CollProbeGround(0, next, &h2, nullptr, nullptr);
        EXPECT_LT(h2 + 1.0f, h + rise) << id;
        // Walls beside the landing reach above the highest arc (about 300 up).
        const float reach = m.layout->halfWidth + m.layout->verge + 60.0f;
        for (float ahead : {500.0f, 1500.0f}) {
            const float c[3] = {lip->x + lip->dirX * ahead, base + 400.0f,
                                lip->z + lip->dirZ * ahead};
            // Only one side is tried, the one a quarter turn from the lip's heading, at 400 above
            // the base height.
            const float out[3] = {c[0] - lip->dirZ * reach, c[1], c[2] + lip->dirX * reach};
            EXPECT_EQ(CollHitWallSegment(c, out, 1, nullptr), 1) << id;
        }
        CollFree();
    }
    EXPECT_EQ(jumps, 2);
}

TEST_F(CourseData, OverpassDeckClearsTheRoadBelow) {
    for (int id : {3, 8}) {
        const MeshOf m = FindMesh(id);
        ToolCourseMeshData data;
        ASSERT_TRUE(ToolCourseBuildMesh(*m.layout, m.mesh, &data));
        // The covered section nearest in plan to a deck section: the crossing.
        const ToolCourseSection* low = nullptr;
        const ToolCourseSection* high = nullptr;
        float best = 1e9f;
        // Every covered section is measured against every upper one, and the closest pair is kept.
        // If either kind is missing both pointers stay null, which the assertion after the loops
        // catches.
        for (const ToolCourseSection& c : data.sections) {
            if (!c.covered) continue;
            for (const ToolCourseSection& u : data.sections) {
                if (!u.upper) continue;
                const float d = std::hypot(c.x - u.x, c.z - u.z);
                if (d < best) best = d, low = &c, high = &u;
            }
        }
        ASSERT_NE(low, nullptr) << id;
        EXPECT_LT(best, 30.0f);
        EXPECT_GT(high->y - low->y, 1002.0f) << "markers under the deck must lie out of reach too";
        CollLoad(id);
        const float below[3] = {low->x, low->y + 5.0f, low->z};
        // Both probes use the plan position of the lower section, which may lie up to 30 from the
        // deck section. That is why the deck's height is allowed 0.5 of error and the lower road's
        // only 0.01.
        const float above[3] = {low->x, high->y + 5.0f, low->z};
        for (int mode : {0, 1}) {
            float h = 0;
            GroundInfo gi;
            EXPECT_EQ(CollProbeGround(uint8_t(mode), below, &h, &gi, nullptr), 1);
            EXPECT_NEAR(h, low->y, 0.01f) << "a racer below never sees the deck";
            EXPECT_FALSE(gi.event16);
        }
        float h = 0;
        GroundInfo gi;
        EXPECT_EQ(CollProbeGround(1, above, &h, &gi, nullptr), 1);
        EXPECT_NEAR(h, high->y, 0.5f) << "a racer on the deck takes the highest surface";
        EXPECT_TRUE(gi.event16);
        CollFree();
    }
}

TEST_F(CourseData, CorridorsKeepApartExceptOverTheDeck) {
    for (const ToolCourseLayout& l : ToolCourseLayouts()) {
        if (l.field) continue;
        for (size_t m = 0; m < l.meshes.size(); ++m) {
            ToolCourseMeshData data;
            ASSERT_TRUE(ToolCourseBuildMesh(l, int(m), &data));
            const auto& s = data.sections;
            // The cell is wider than the distance tested below, 2 W + 40, so two sections that
            // close are always in the same or in adjoining cells. With W = 400 the cell is 900 and
            // the limit 840. This spares comparing every section with every other.
            const double W = l.halfWidth + l.verge, cell = 2 * W + 100;
            std::map<std::pair<int, int>, std::vector<size_t>> buckets;
            for (size_t i = 0; i < s.size(); ++i)
                buckets[{int(std::floor(s[i].x / cell)), int(std::floor(s[i].z / cell))}].push_back(
                    i);
            // The lap's length: the last section's position plus one more spacing, taking the
            // closing gap to be as long as the one before it.
            const double L = s.back().s + (s.back().s - s[s.size() - 2].s);
            for (size_t i = 0; i < s.size(); ++i) {
                const int bx = int(std::floor(s[i].x / cell)), bz = int(std::floor(s[i].z / cell));
                for (int dx = -1; dx <= 1; ++dx) {
                    for (int dz = -1; dz <= 1; ++dz) {
                        auto it = buckets.find({bx + dx, bz + dz});
                        if (it == buckets.end()) continue;
                        for (size_t j : it->second) {
                            double along = std::fabs(s[i].s - s[j].s);
                            // The shorter way round the lap. With a length of 10000, sections at
                            // 100 and 9900 are 200 apart, not 9800.
                            along = std::min(along, L - along);
                            // Sections near each other along the road are naturally close in plan,
                            // so only those at least 3 W + 400 apart by road are compared.
                            if (along < 3 * W + 400) continue;
                            const double d = std::hypot(s[i].x - s[j].x, s[i].z - s[j].z);
                            if (d >= 2 * W + 40) continue;
                            // Corridors that overlap in plan are accepted only with more than 1002
                            // of height between them, the same clearance the overpass test asks of
                            // the deck.
                            EXPECT_GT(std::fabs(s[i].y - s[j].y), 1002.0f)
                                << l.name << ": the road runs into itself at " << s[i].x << ", "
                                << s[i].z;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
