/*
 * Exercises the collision-mesh loader and the queries that run on its grid of cells. Triangles
 * built in memory go through ToolBuildClFile into bytes, then a temporary file, then MeshLoad, and
 * the returned mesh is checked directly or handed to the cell, hit and probe queries. Cell and hit
 * queries leave their results in lists that take no mesh argument and are replaced by later
 * queries, so each test reads them before the next call. Which targets stand is likewise shared
 * course state. The last test damages a good file in one place at a time and expects a null mesh.
 */
#include "k3/race/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "k3/race/course.h"
#include "k3/shell/pf_data.h"
#include "platform/plat.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/clwriter.h"

namespace {

using Tris = std::vector<ToolClTriangle>;

// Every course target stands, or every one has fallen (three hits each).
void SetTargetsStanding(bool standing) {
    // Resetting first makes the result independent of earlier hits. Targets are numbered from 1,
    // so the loop below includes kCourseTargets itself.
    CourseResetTargets();
    if (!standing)
        for (int t = 1; t <= kCourseTargets; ++t) CourseHitTarget(t, 3);
}

// Meshes are written by the tools writer into a temporary folder and loaded
// by full path (no data-folder prefix).
class MeshTest : public ::testing::Test {
protected:
    void SetUp() override { PfSetDataDir(PF_DIR_TEX); }
    void TearDown() override {
        // The fixture owns every loaded mesh, and one free per mesh is the whole release. Tests
        // must not free what Build or LoadBytes returned. The targets are knocked down afterwards
        // because their state outlives the fixture.
        for (CollisionMesh* m : loaded_) std::free(m);
        SetTargetsStanding(false);
    }
    // Returns null when the loader rejects the bytes. The file name comes from the number of
    // meshes loaded so far, so a rejected file's name is used again and the next call overwrites
    // it, while each accepted mesh keeps its own file.
    CollisionMesh* LoadBytes(const std::vector<uint8_t>& bytes) {
        const std::string path = dir_ / ("m" + std::to_string(loaded_.size()) + ".dat");
        EXPECT_TRUE(PlatWriteFileAtomic(path.c_str(), bytes.data(), bytes.size()));
        CollisionMesh* m = MeshLoad(path.c_str());
        if (m) loaded_.push_back(m);
        return m;
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void.
    // A failure therefore does not stop the test, and callers check the result with ASSERT_NE
    // before using it.
    CollisionMesh* Build(const Tris& tris, float cell = 25, float margin = 50) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(ToolBuildClFile(tris, cell, margin, &bytes));
        CollisionMesh* m = LoadBytes(bytes);
        EXPECT_NE(m, nullptr);
        return m;
    }
    // Copies the null-terminated cell list, so a test can keep one query's answer and compare it
    // with the next one's, which would otherwise overwrite it.
    static std::vector<const MeshCell*> Cells() {
        std::vector<const MeshCell*> v;
        for (const MeshCell* const* c = MeshGetCellList(); *c; ++c) v.push_back(*c);
        return v;
    }
    // Copies the hit list up to its null. The pointers lead into the mesh's own triangle array, so
    // they can be compared with &m->triangles[i], but only while that mesh is loaded.
    static std::vector<MeshTriangle*> Hits() {
        std::vector<MeshTriangle*> v;
        for (MeshTriangle* const* h = MeshGetHitList(); *h; ++h) v.push_back(*h);
        return v;
    }
    // Cells are stored row by row; z selects the row and x the column. No range check is made.
    static const MeshCell* CellAt(const CollisionMesh* m, int row, int column) {
        return &m->cells[row * m->columns + column];
    }

    TempDir dir_;
    std::vector<CollisionMesh*> loaded_;
};

// Two triangles cover x and z from 0 to 100 at height 0. With Build's defaults the grid runs from
// -50 to 150 in 8 x 8 cells, so cell (2, 2) covers 0 to 25 both ways.
Tris Square(uint32_t flags = kClRoad) {
    Tris t;
    ToolClAddFloor(&t, 0, 0, 100, 100, 0, 0, flags);
    return t;
}

// The two triangles of a floor or wall share corners, so each gives 4 vertices instead of 6; the
// lone triangle adds 3.
TEST_F(MeshTest, LoadsTheWrittenLayout) {
    Tris t = Square();
    ToolClAddWall(&t, 10, 10, 10, 20, 0, 5, kClWall);  // two triangles in one cell
    const float a[3] = {12, 0, 12}, b[3] = {13, 0, 12}, c[3] = {12, 1, 12.5f};
    t.push_back({{a[0], a[1], a[2]}, {c[0], c[1], c[2]}, {b[0], b[1], b[2]}, kClWall});
    CollisionMesh* m = Build(t);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->vertexCount, 4 + 4 + 3);
    EXPECT_EQ(m->triangleCount, 5);
    EXPECT_EQ(m->rows, 8);  // (100 + 2 x 50) / 25
    EXPECT_EQ(m->columns, 8);
    EXPECT_FLOAT_EQ(m->minX, -50);
    EXPECT_FLOAT_EQ(m->maxX, 150);
    EXPECT_FLOAT_EQ(m->cellSize, 25);
    // A plane holds the unit normal and then d, with normal · point + d = 0 on the surface. For
    // the wall at x = 10 facing -x that is -1 · 10 + 10 = 0, hence the 10 expected in plane[3].
    const float up[4] = {0, 1, 0, 0};
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(m->triangles[0].plane[k], up[k]);
    EXPECT_FLOAT_EQ(m->triangles[2].plane[0], -1.0f);  // the wall faces -x
    EXPECT_FLOAT_EQ(m->triangles[2].plane[3], 10.0f);

    // Cell (2, 2) holds both floor triangles, both wall triangles and the small one.
    const MeshCell* cell = CellAt(m, 2, 2);
    ASSERT_EQ(cell->count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cell->list[i], i);
    EXPECT_EQ(CellAt(m, 2, 3)->count, 2);  // odd and even lists read back to back
    EXPECT_EQ(CellAt(m, 2, 3)->list[1], 1);
    EXPECT_EQ(CellAt(m, 0, 0)->count, 0);
    // A cell without triangles has a null list, so code must go by count before it reads the list.
    EXPECT_EQ(CellAt(m, 0, 0)->list, nullptr);
}

// A coordinate maps to (value - min) / cellSize, cut to a whole number: 10 gives 60 / 25 = 2.4, so
// 2, and 149.99 gives 7.9996, so 7. Both grid bounds are exclusive, which is why -50 and 150 have
// no cell. NaN must be refused too, although every ordering comparison with it is false.
TEST_F(MeshTest, CellOfAPoint) {
    CollisionMesh* m = Build(Square());
    ASSERT_NE(m, nullptr);
    struct Case {
        float x, z;
        int row, column;  // -1: no cell
    } cases[] = {
        {10, 10, 2, 2},       {-49.9f, 0, 2, 0},  {149.99f, 149.99f, 7, 7},
        {-50, 10, -1, -1},    {150, 10, -1, -1},  {10, -50, -1, -1},
        {10, 150, -1, -1},    {200, 10, -1, -1},  {std::nanf(""), 10, -1, -1},
    };
    for (const auto& c : cases) {
        const float p[3] = {c.x, 0, c.z};
        const MeshCell* cell = MeshGetCell(p, m);
        if (c.row < 0) {
            EXPECT_EQ(cell, nullptr) << c.x << "," << c.z;
        } else {
            EXPECT_EQ(cell, CellAt(m, c.row, c.column)) << c.x << "," << c.z;
        }
    }
}

TEST_F(MeshTest, CellsOnASegmentAndInARect) {
    CollisionMesh* m = Build(Square());
    ASSERT_NE(m, nullptr);
    const float a[3] = {-40, 0, -40}, b[3] = {60, 0, 10};
    ASSERT_EQ(MeshCollectCellsOnSegment(a, b, m), 7);
    // The segment goes from cell (0, 0) to (2, 4) and crosses column borders at x = -25, 0, 25 and
    // 50 and row borders at z = -25 and 0. Six crossings make seven cells. With z = -40 + (x + 40)
    // / 2, z = -25 falls at x = -10, between the first two column borders, so (0, 1) is followed
    // by (1, 1).
    const int expect[7][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {1, 3}, {2, 3}, {2, 4}};
    auto cells = Cells();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(cells[i], CellAt(m, expect[i][0], expect[i][1])) << i;
    // Either direction lists the same cells.
    EXPECT_EQ(MeshCollectCellsOnSegment(b, a, m), 7);
    // Comparing the vectors also compares order: the list does not follow the direction of travel.
    // The first-hit test further down depends on this.
    EXPECT_EQ(Cells(), cells);

    // x = -60 lies beyond the bound of -50. A segment with an end off the grid is not clipped: it
    // yields no cells, although b is inside, and the previous list is emptied.
    const float outside[3] = {-60, 0, 10};
    EXPECT_EQ(MeshCollectCellsOnSegment(outside, b, m), 0);
    EXPECT_TRUE(Cells().empty());

    // The corners may come in either order. -40 falls in index 0 and 10 in index 2, so the
    // rectangle holds 3 x 3 cells, listed from the lowest row and column to the highest.
    const float r0[3] = {-40, 0, -40}, r1[3] = {10, 0, 10};
    EXPECT_EQ(MeshCollectCellsInRect(r1, r0, m), 9);
    EXPECT_EQ(Cells().front(), CellAt(m, 0, 0));
    EXPECT_EQ(Cells().back(), CellAt(m, 2, 2));
    EXPECT_EQ(MeshCollectCellsInRect(r0, outside, m), 0);

    Tris wide;
    ToolClAddFloor(&wide, 0, 0, 700, 700, 0, 0, kClRoad);
    CollisionMesh* big = Build(wide);  // 32 x 32 cells
    ASSERT_NE(big, nullptr);
    // All 32 x 32 = 1024 cells are covered, more than the list takes. The returned count is capped
    // along with the list, and the closing null still has room after kMeshListMax entries.
    const float lo[3] = {-49, 0, -49}, hi[3] = {749, 0, 749};
    EXPECT_EQ(MeshCollectCellsInRect(lo, hi, big), kMeshListMax);
    EXPECT_EQ(Cells().size(), size_t(kMeshListMax));
}

TEST_F(MeshTest, CollectingQueriesListEachTriangleOnceInEncounterOrder) {
    CollisionMesh* m = Build(Square());
    ASSERT_NE(m, nullptr);
    // The sphere spans 20 to 80 both ways, which is index 2.8 to 5.2, so rows and columns 2 to 5.
    const float sphere[4] = {50, 0, 50, 30};  // covers 16 cells, each with both triangles
    MeshTriangle* first = nullptr;
    ASSERT_EQ(MeshHitSphereFixed(sphere, m, &first, kClRoad), 1);
    auto hits = Hits();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], &m->triangles[0]);
    EXPECT_EQ(hits[1], &m->triangles[1]);
    EXPECT_EQ(first, hits[0]);
    // The same query again finds the same list.
    ASSERT_EQ(MeshHitSphereFixed(sphere, m, &first, kClRoad), 1);
    // Whatever keeps a triangle from being listed twice must start afresh for each query;
    // otherwise this second run would find nothing.
    EXPECT_EQ(Hits().size(), 2u);

    // MeshHitSphere stops at its first hit, while MeshHitSphereFixed collects them all.
    ASSERT_EQ(MeshHitSphere(sphere, m, &first, kClRoad), 1);
    EXPECT_EQ(Hits().size(), 1u);

    // No hit: 0 and the out reference untouched.
    MeshTriangle* keep = &m->triangles[1];
    EXPECT_EQ(MeshHitSphereFixed(sphere, m, &keep, kClWall), 0);
    EXPECT_EQ(keep, &m->triangles[1]);
    EXPECT_TRUE(Hits().empty());
    // Without an out reference the answer alone.
    EXPECT_EQ(MeshHitSphereFixed(sphere, m, nullptr, kClRoad), 1);
}

// The 450 triangles are stacked from y = 0 to 0.449. The sphere is centred at 0.2 with radius 1,
// so it touches every one and only the list limit can shorten the result. The entries kept are the
// first ones met.
TEST_F(MeshTest, HitListIsCutAt400) {
    Tris t;
    for (int i = 0; i < 450; ++i) {
        const float y = 0.001f * float(i);
        t.push_back({{10, y, 10}, {10, y, 11}, {11, y, 10}, kClRoad});
    }
    CollisionMesh* m = Build(t);
    ASSERT_NE(m, nullptr);
    const float sphere[4] = {10.2f, 0.2f, 10.2f, 1};
    MeshTriangle* first = nullptr;
    ASSERT_EQ(MeshHitSphereFixed(sphere, m, &first, kClRoad), 1);
    auto hits = Hits();
    ASSERT_EQ(hits.size(), size_t(kMeshListMax));
    EXPECT_EQ(hits.back(), &m->triangles[kMeshListMax - 1]);
}

TEST_F(MeshTest, TargetBoundAndMarkerTriangles) {
    Tris t;
    ToolClAddWall(&t, 10, 0, 10, 20, 0, 10, ToolClTarget(3));
    ToolClAddWall(&t, 40, 0, 40, 20, 0, 10, ToolClTarget(12));
    ToolClAddWall(&t, 70, 0, 70, 20, 0, 10, ToolClArea(2));
    CollisionMesh* m = Build(t);
    ASSERT_NE(m, nullptr);
    // Each sphere's centre is 1 away from its wall and its radius is 2, so distance never decides
    // a case; only the flags, the mask and the target state do.
    const float s3[4] = {11, 5, 10, 2}, s12[4] = {41, 5, 10, 2}, sArea[4] = {71, 5, 10, 2};
    MeshTriangle* out = nullptr;
    struct Case {
        const float* sphere;
        bool standing;
        int rule, fixedWall, fixedLow;
    } cases[] = {
        {s3, false, 0, 0, 1},   // fallen: not solid; the fixed query sees the flags word
        {s3, true, 1, 0, 1},    // standing: solid whatever the mask
        {s12, true, 0, 1, 1},   // no target 12 (its number has bit 4)
        {sArea, true, 0, 0, 0}, // markers are never solid
    };
    // MeshHitSphere and MeshHitSegment ask whether the target stands and share the expected value
    // in rule. MeshHitSphereFixed gives the same answer in either state, first for kClWall and
    // then for a mask of all but the top two bits.
    for (const auto& c : cases) {
        SetTargetsStanding(c.standing);
        EXPECT_EQ(MeshHitSphere(c.sphere, m, &out, kClWall), c.rule);
        EXPECT_EQ(MeshHitSphereFixed(c.sphere, m, &out, kClWall), c.fixedWall);
        EXPECT_EQ(MeshHitSphereFixed(c.sphere, m, &out, 0xFFFFFFFFu & ~0xC0000000u), c.fixedLow);
        const float a[3] = {c.sphere[0] - 5, 5, 10}, b[3] = {c.sphere[0] + 5, 5, 10};
        EXPECT_EQ(MeshHitSegment(a, b, 0, m, &out, kClWall), c.rule);
    }
}

TEST_F(MeshTest, SegmentsCapsulesAndBoxesAgainstAWall) {
    Tris t;
    ToolClAddWall(&t, 10, 0, 10, 20, 0, 10, kClWall);  // faces -x
    CollisionMesh* m = Build(t);
    ASSERT_NE(m, nullptr);
    // The wall faces -x, so x below 10 is its front side. A nonzero third argument to
    // MeshHitSegment counts only crossings from front to back; 0 counts both directions. The point
    // shy ends 1 short of the wall.
    const float front[3] = {0, 5, 10}, back[3] = {20, 5, 10}, shy[3] = {9, 5, 10};
    MeshTriangle* out = nullptr;
    EXPECT_EQ(MeshHitSegment(front, back, 1, m, &out, kClWall), 1);
    EXPECT_EQ(MeshHitSegment(back, front, 1, m, &out, kClWall), 0);  // leaves through the back
    EXPECT_EQ(MeshHitSegment(back, front, 0, m, &out, kClWall), 1);
    EXPECT_EQ(MeshHitSegment(front, shy, 0, m, &out, kClWall), 0);
    EXPECT_EQ(MeshHitSegmentFixed(back, front, m, &out, kClWall), 1);
    EXPECT_EQ(MeshHitSegment(front, back, 0, m, &out, kClRoad), 0);
    const float offGrid[3] = {-200, 5, 10};  // the grid starts at x = -40
    EXPECT_EQ(MeshHitSegment(offGrid, back, 0, m, &out, kClWall), 0);
    EXPECT_EQ(MeshHitSegmentFixed(offGrid, back, m, &out, kClWall), 0);

    // A capsule is two end points and a radius. Ending at 9.5 with radius 1 it reaches 10.5, past
    // the wall at 10; ending at 8 it reaches only 9. In the third case the sphere is centred at
    // 7.25 with radius 0.1, so it rules out a capsule that does touch.
    struct Case {
        float capsule[7];
        float sphereRadius;
        int hit;
    } cases[] = {
        {{5, 5, 10, 9.5f, 5, 10, 1}, 5, 1},     // reaches the wall
        {{5, 5, 10, 8, 5, 10, 1}, 5, 0},        // stops short
        {{5, 5, 10, 9.5f, 5, 10, 1}, 0.1f, 0},  // the bounding sphere does not reach
    };
    for (const auto& c : cases) {
        const float* cap = c.capsule;
        const float sphere[4] = {(cap[0] + cap[3]) / 2, 5, 10, c.sphereRadius};
        // The two queries without a bounding sphere cannot be stopped by the tiny one, so there
        // the capsule alone decides and they hit.
        const int plain = c.sphereRadius >= 1 ? c.hit : 1;
        EXPECT_EQ(MeshHitCapsuleFixed(cap, m, &out, kClWall), plain);
        EXPECT_EQ(MeshHitCapsuleFirst(cap, m, &out, kClWall), plain);
        EXPECT_EQ(MeshHitCapsule(cap, sphere, m, &out, kClWall), c.hit);
        EXPECT_EQ(MeshHitCapsuleBounded(cap, sphere, m, &out, kClWall), c.hit);
    }

    // Eight corners of x, y, z: four around the bottom, then the four above them in the same
    // order. Starting at x = 8 the box spans 8 to 12 and straddles the wall; starting at 2 it ends
    // at 6, clear of it.
    float box[24];
    const float base[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                              {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    for (float x0 : {8.0f, 2.0f}) {
        for (int i = 0; i < 8; ++i) {
            box[3 * i] = x0 + 4 * base[i][0];
            box[3 * i + 1] = 2 + 4 * base[i][1];
            box[3 * i + 2] = 8 + 4 * base[i][2];
        }
        EXPECT_EQ(MeshHitBox(box, m, &out), x0 == 8.0f ? 1 : 0);
    }
}

TEST_F(MeshTest, FirstHitIsFirstInCellOrderNotNearest) {
    Tris t;
    ToolClAddWall(&t, 10, 0, 10, 20, 0, 10, kClWall);
    ToolClAddWall(&t, 60, 0, 60, 20, 0, 10, kClWall);
    CollisionMesh* m = Build(t);
    ASSERT_NE(m, nullptr);
    // Travelling from x = 90, the wall at 60 is nearer, yet the one at 10 is reported, because
    // cells are walked from the low side whatever the direction. A caller that wants the nearest
    // hit has to compare distances itself. At y = 5, z = 5 the line avoids the walls' diagonals,
    // so it meets one triangle of each.
    const float from[3] = {90, 5, 5}, to[3] = {0, 5, 5};
    MeshTriangle* out = nullptr;
    ASSERT_EQ(MeshHitSegment(from, to, 0, m, &out, kClWall), 1);
    EXPECT_FLOAT_EQ(out->plane[3], 10.0f);  // the far wall at x = 10: its cells come first
    ASSERT_EQ(MeshHitSegmentFixed(from, to, m, &out, kClWall), 1);
    auto hits = Hits();
    ASSERT_EQ(hits.size(), 2u);  // one triangle of each wall
    EXPECT_FLOAT_EQ(hits[1]->plane[3], 60.0f);
}

TEST_F(MeshTest, VerticalProbes) {
    Tris t;
    ToolClAddFloor(&t, 0, 0, 100, 100, 0, 0, kClRoad);                   // 0, 1
    ToolClAddFloor(&t, 0, 0, 100, 100, 50, 50, kClRoad);                 // 2, 3
    ToolClAddFloor(&t, 0, 0, 100, 100, 10, 10, ToolClArea(3));           // 4, 5
    ToolClAddFloor(&t, 0, 0, 100, 100, 15, 15, ToolClArea(5));           // 6, 7
    ToolClAddFloor(&t, 0, 0, 100, 100, 5, 5, ToolClEvent(2));            // 8, 9
    ToolClAddFloor(&t, 0, 0, 100, 100, 20, 20, ToolClEvent(4));          // 10, 11
    CollisionMesh* m = Build(t);
    ASSERT_NE(m, nullptr);
    const float p[3] = {60, 100, 30};  // under the second triangle of each floor
    const uint32_t all = 0xFFFFFFFFu;
    float h = -1;
    uint32_t marker = 99, events = 99;

    // MeshProbeDown keeps the highest ground below the point, here 50 rather than 0. Markers and
    // events are reported although they lie lower than that ground, and event bits are combined: 2
    // | 4 = 6.
    MeshTriangle* g = MeshProbeDown(p, &h, &marker, &events, m, all);
    EXPECT_EQ(g, &m->triangles[3]);
    EXPECT_FLOAT_EQ(h, 50);
    EXPECT_EQ(marker, ToolClArea(5));  // the last marker crossed
    EXPECT_EQ(events & 0x3F, 6u);

    // The first-surface probe takes the first ground, the first marker and the first event it
    // meets in list order, so it answers height 0 even though there is a floor at 50.
    g = MeshProbeDownFirst(p, &h, &marker, &events, m, all);
    EXPECT_EQ(g, &m->triangles[1]);
    EXPECT_FLOAT_EQ(h, 0);
    EXPECT_EQ(marker, ToolClArea(3));
    EXPECT_EQ(events & 0x3F, 2u);

    EXPECT_EQ(MeshProbeDownSolid(p, &h, m, kClRoad), &m->triangles[1]);
    // Without outputs, markers and events are ground like any other.
    const float low[3] = {60, 30, 30};
    // From y = 30 the floor at 50 is overhead and ignored, which leaves the event surface at 20 as
    // the highest one below.
    g = MeshProbeDown(low, &h, nullptr, nullptr, m, all);
    EXPECT_EQ(g, &m->triangles[11]);
    EXPECT_FLOAT_EQ(h, 20);
    // ...but the first-surface probe skips them.
    EXPECT_EQ(MeshProbeDownFirst(low, &h, nullptr, nullptr, m, all), &m->triangles[1]);
    // The mask picks the triangles considered.
    EXPECT_EQ(MeshProbeDown(p, &h, nullptr, nullptr, m, 0x8u), nullptr);

    // Off the grid: null, height kept, outputs cleared.
    const float edge[3] = {150, 0, 60};
    // x = 150 is the exclusive upper bound of the grid. The odd starting values show which outputs
    // are written: h keeps its 7, while the 99s become 0.
    h = 7;
    marker = events = 99;
    EXPECT_EQ(MeshProbeDown(edge, &h, &marker, &events, m, all), nullptr);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(marker, 0u);
    EXPECT_EQ(events, 0u);
}

TEST_F(MeshTest, EqualHeightsKeepTheFirstMet) {
    Tris t;
    ToolClAddFloor(&t, 0, 0, 100, 100, 0, 0, kClGround);
    ToolClAddFloor(&t, 0, 0, 100, 100, 0, 0, kClRoad);
    CollisionMesh* m = Build(t);
    ASSERT_NE(m, nullptr);
    // This point lies under the first triangle of both floors, and the mask admits both. Only a
    // strictly higher surface may replace the one already found; accepting an equal height would
    // return triangle 2.
    const float p[3] = {30, 1, 60};
    float h;
    EXPECT_EQ(MeshProbeDown(p, &h, nullptr, nullptr, m, kClRoad | kClGround), &m->triangles[0]);
}

TEST_F(MeshTest, ANullMeshFindsNothing) {
    const float p[3] = {1, 1, 1}, q[3] = {2, 2, 2};
    const float sphere[4] = {1, 1, 1, 5}, capsule[7] = {1, 1, 1, 2, 2, 2, 5};
    float box[24] = {};
    MeshTriangle* out = nullptr;
    float h = 3;
    uint32_t marker = 9;
    EXPECT_EQ(MeshGetCell(p, nullptr), nullptr);
    EXPECT_EQ(MeshCollectCellsOnSegment(p, q, nullptr), 0);
    EXPECT_EQ(MeshCollectCellsInRect(p, q, nullptr), 0);
    EXPECT_EQ(MeshHitBox(box, nullptr, &out), 0);
    EXPECT_EQ(MeshHitSphereFixed(sphere, nullptr, &out, 255), 0);
    EXPECT_EQ(MeshHitSphere(sphere, nullptr, &out, 255), 0);
    EXPECT_EQ(MeshHitCapsuleFixed(capsule, nullptr, &out, 255), 0);
    EXPECT_EQ(MeshHitCapsuleFirst(capsule, nullptr, &out, 255), 0);
    EXPECT_EQ(MeshHitCapsule(capsule, sphere, nullptr, &out, 255), 0);
    EXPECT_EQ(MeshHitCapsuleBounded(capsule, sphere, nullptr, &out, 255), 0);
    EXPECT_EQ(MeshHitSegmentFixed(p, q, nullptr, &out, 255), 0);
    EXPECT_EQ(MeshHitSegment(p, q, 1, nullptr, &out, 255), 0);
    EXPECT_EQ(MeshProbeDown(p, &h, &marker, nullptr, nullptr, 255), nullptr);
    EXPECT_EQ(MeshProbeDownFirst(p, &h, nullptr, nullptr, nullptr, 255), nullptr);
    EXPECT_EQ(MeshProbeDownSolid(p, &h, nullptr, 255), nullptr);
    // One check covers all the hit queries above: none of them may write the out reference when
    // there is no mesh. The probes follow the off-grid rule, keeping the height but clearing the
    // marker.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(marker, 0u);
    EXPECT_EQ(MeshLoad("no/such/file.dat"), nullptr);
}

// ---- bad files ----------------------------------------------------------------

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    // Writes the low byte first, whatever the host's byte order: 0x1234 becomes 34 12. The caller
    // must make sure both bytes lie inside the buffer.
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
// Copies the bit pattern instead of converting the value, so NaN and infinity reach the file
// unchanged.
void PutF(std::vector<uint8_t>& b, size_t at, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(b, at, u);
}
// Each byte is widened before shifting; a plain uint8_t would become a signed int, and shifting a
// large value by 24 could reach the sign bit.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// The undamaged bytes must load first; that way a null result later can only come from the single
// edit made to a copy.
TEST_F(MeshTest, BadFilesLoadAsNull) {
    Tris t = Square();
    ToolClAddWall(&t, 10, 10, 10, 20, 0, 5, kClWall);
    std::vector<uint8_t> good;
    ToolClLayout L;
    ASSERT_TRUE(ToolBuildClFile(t, 25, 50, &good, &L));
    ASSERT_NE(LoadBytes(good), nullptr);

    // The first cell with a list, in row 2: its list follows the row's records.
    const size_t row2 = L.rows[2];
    // Each row stores one 8-byte record per column, followed by that row's index lists of 16-bit
    // entries. With 8 columns the lists begin 64 bytes after the row.
    const size_t firstList = row2 + 8 * size_t(L.columnCount);
    const size_t hdr = 8;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    // These helpers return edits that run later, after the helper itself has returned, so the
    // lambdas capture their arguments by value.
    auto cut = [](size_t n) { return Edit([n](std::vector<uint8_t>& b) { b.resize(n); }); };
    auto set16 = [](size_t at, uint16_t v) {
        return Edit([at, v](std::vector<uint8_t>& b) { Put16(b, at, v); });
    };
    auto set32 = [](size_t at, uint32_t v) {
        return Edit([at, v](std::vector<uint8_t>& b) { Put32(b, at, v); });
    };
    auto setF = [](size_t at, float v) {
        return Edit([at, v](std::vector<uint8_t>& b) { PutF(b, at, v); });
    };
    // The record begins with its entry count. Claiming 900 entries asks for 1800 bytes of indices
    // from the last cell, more than remain in the file.
    const size_t lastCell = L.rows.back() + 8 * size_t(L.columnCount - 1);
    // Index cases use the count itself, the smallest value out of range. Cell size gets separate
    // NaN and infinity cases because NaN slips past a "<= 0" test and infinity is a positive
    // number.
    struct Case {
        const char* what;
        Edit edit;
    } cases[] = {
        {"wrong magic", [](auto& b) { b[1] = 'X'; }},
        {"empty", cut(0)},
        {"cut in the file header", cut(6)},
        {"cut in the mesh header", cut(hdr + 30)},
        {"cut in the vertices", cut(L.vertices + 12 * 3 + 5)},
        {"cut in the triangles", cut(L.triangles + 32 * 2 + 7)},
        {"cut in the cell records", cut(L.rows[1] + 4)},
        {"cut in an index list", cut(firstList + 1)},
        {"cut one byte short", cut(good.size() - 1)},
        {"vertex index out of range", set16(L.triangles + 32 + 6, uint16_t(L.vertexCount))},
        {"list index out of range", set16(firstList + 2, uint16_t(L.triangleCount))},
        {"rows 0", set16(hdr + 32, 0)},
        {"rows negative", set16(hdr + 32, uint16_t(-3))},
        {"columns 0", set16(hdr + 34, 0)},
        {"columns negative", set16(hdr + 34, uint16_t(-1))},
        {"more rows than the file holds", set16(hdr + 32, uint16_t(L.rowCount + 1))},
        {"cell size 0", setF(hdr + 28, 0)},
        {"cell size negative", setF(hdr + 28, -25)},
        {"cell size NaN", setF(hdr + 28, nan)},
        {"cell size infinite", setF(hdr + 28, inf)},
        {"x min above max", setF(hdr + 12, 500)},
        {"z max equal to min", setF(hdr + 24, L.minZ)},
        {"grid bound NaN", setF(hdr + 16, nan)},
        {"vertex NaN", setF(L.vertices + 4, nan)},
        {"plane NaN", setF(L.triangles + 12, nan)},
        {"list longer than the file", set16(lastCell, 900)},
        {"block size smaller than the contents", set32(4, Get32(good, 4) - 2)},
        {"absurd block size", set32(4, 0xFFFFFFF0u)},
    };
    // Every case starts from a fresh copy, so damage never adds up.
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        c.edit(bad);
        EXPECT_EQ(LoadBytes(bad), nullptr) << c.what;
    }
}

}  // namespace
