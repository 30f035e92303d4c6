// The "CL" writer refuses what the loader would refuse or could not trust.
#include "tools/lib/clwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "k3/race/mesh.h"
#include "k3/shell/pf_data.h"
#include "tests/support/temp_dir.h"

namespace {

using Tris = std::vector<ToolClTriangle>;

// One y serves all three corners, so the triangle lies level and a case gives just its x/z pairs.
// For the bad corners it is enough to pass a NaN or an infinity as one coordinate.
ToolClTriangle Tri(float ax, float az, float bx, float bz, float cx, float cz, float y = 0.0f) {
    ToolClTriangle t{{ax, y, az}, {bx, y, bz}, {cx, y, cz}, kClRoad};
    return t;
}

TEST(ClWriter, RefusesWhatCannotBeTrusted) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Cases about the cell size use a sound triangle, so nothing but the cell can cause the
    // refusal. In the overflow case an edge alone leaves float range: 3e38 - (-3e38) is 6e38,
    // above the largest float of about 3.4e38.
    struct Case {
        const char* what;
        Tris tris;
        float cell;
    } cases[] = {
        {"no triangle", {}, 25},
        {"a corner not a number", {Tri(0, 0, nan, 10, 10, 0)}, 25},
        {"an infinite corner", {Tri(0, 0, 0, 10, inf, 0)}, 25},
        {"all corners in one point", {Tri(5, 5, 5, 5, 5, 5)}, 25},
        {"corners on a line", {Tri(0, 0, 50, 50, 100, 100)}, 25},
        {"a sliver too thin for its normal", {Tri(0, 0, 1000, 0, 2000, 0.0001f)}, 25},
        {"a normal that overflows", {Tri(-3e38f, -3e38f, 3e38f, -3e38f, 0, 3e38f)}, 25},
        {"a cell size of zero", {Tri(0, 0, 0, 10, 10, 0)}, 0},
        {"a cell size not a number", {Tri(0, 0, 0, 10, 10, 0)}, nan},
        {"more rows than the format holds", {Tri(0, 0, 0, 40000, 10, 0)}, 1},
        // 7000 x 7000 cells of 8 bytes: past the loader's cap before any list.
        {"a file over the loader's size cap", {Tri(0, 0, 0, 6000, 6000, 0)}, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_FALSE(ToolBuildClFile(c.tris, c.cell, 0.0f, &out)) << c.what;
    }
    // 0x10000 copies of a sound triangle at a normal cell size leave the count as the sole reason
    // to refuse.
    Tris tooMany(0x10000, Tri(0, 0, 0, 10, 10, 0));
    std::vector<uint8_t> out;
    EXPECT_FALSE(ToolBuildClFile(tooMany, 25, 0, &out)) << "65536 triangles";
}

TEST(ClWriter, AcceptsThinButSoundTrianglesAndTheLoaderReadsThem) {
    TempDir dir;
    WorkingDir cwd(dir.path());
    // MeshLoad below gets a bare file name, so the collision folder must be chosen first.
    PfSetDataDir(PF_DIR_COLL);
    // A wall strip 5 long and 600 high, and a road quad: both sound.
    Tris tris;
    ToolClAddWall(&tris, 0, 0, 5, 0, -100, 500, kClWall);
    ToolClAddFloor(&tris, 0, 0, 40, 500, 0, 0, kClRoad);
    ASSERT_TRUE(std::filesystem::create_directories(dir / "DATA/DAT"));
    ASSERT_TRUE(ToolWriteClFile(dir / "DATA/DAT/t.dat", tris, 50, 100));
    CollisionMesh* m = MeshLoad("t.dat");
    ASSERT_NE(m, nullptr);
    // Each stored plane starts with its normal. The wall strip is 600 high but 5 wide, so its long
    // thin triangles test that the length still comes out as 1.
    for (int t = 0; t < m->triangleCount; ++t) {
        const float* n = m->triangles[t].plane;
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-6f);
    }
    std::free(m);
}

}  // namespace
