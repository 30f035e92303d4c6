// What a racer's sub-step costs on a course-sized mesh: ground probes and the
// swept-capsule wall test.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "gwlib/src/mth.h"
#include "k3/race/coll.h"
#include "tools/lib/clwriter.h"
#include "tools/lib/datadir.h"

namespace {

constexpr int kQuads = 120;        // per side: 28,800 ground triangles
constexpr float kQuad = 50.0f;     // a 6000 x 6000 course
constexpr float kCell = 200.0f;

// The ground stays between -40 and 40, inside the -60 to 80 range passed for the walls.
float Height(float x, float z) { return 40.0f * std::sin(x * 0.002f) * std::cos(z * 0.0015f); }

// Rolling road with rows of walls across it, written and loaded as course 0.
struct Course {
    Course() {
        // The process id keeps concurrent runs apart, which matters because the destructor deletes
        // the whole folder.
        dir = std::filesystem::temp_directory_path() / ("k3bench-" + std::to_string(::getpid()));
        ToolMakeDataDirs(dir.string());
        std::vector<ToolClTriangle> t;
        for (int i = 0; i < kQuads; ++i) {
            for (int j = 0; j < kQuads; ++j) {
                const float x0 = i * kQuad, z0 = j * kQuad, x1 = x0 + kQuad, z1 = z0 + kQuad;
                // Neighbouring quads compute a shared corner from the same coordinates, so their
                // edges meet without cracks.
                const float a[3] = {x0, Height(x0, z0), z0}, b[3] = {x0, Height(x0, z1), z1};
                const float c[3] = {x1, Height(x1, z1), z1}, d[3] = {x1, Height(x1, z0), z0};
                ToolClAddQuad(&t, a, b, c, d, kClRoad);
            }
        }
        for (int w = 1; w < 12; ++w) {  // 11 walls of 40 panels each
            const float x = w * 500.0f;
            for (int k = 0; k < 40; ++k) {
                // Each 100-unit panel is followed by a 50-unit gap; the last runs from 5850 to
                // 5950.
                const float z0 = k * 150.0f;
                ToolClAddWall(&t, x, z0, x, z0 + 100.0f, -60.0f, 80.0f, kClWall);
            }
        }
        // CollLoad gets only a course number, so the working directory moves to the generated data
        // for the load and back afterwards.
        const std::string cwd = std::filesystem::current_path().string();
        ok = ToolWriteClFile((dir / "Data/DAT/K2_C1.dat").string(), t, kCell, 300.0f);
        std::filesystem::current_path(dir);
        CollLoad(0);
        std::filesystem::current_path(cwd);
        // A fixed seed gives every run the same points, so timings stay comparable.
        MthSeedRandom(12345);
        for (auto& p : points) {
            p[0] = MthRandomFloat(10.0f, kQuads * kQuad - 10.0f);
            p[2] = MthRandomFloat(10.0f, kQuads * kQuad - 10.0f);
            p[1] = Height(p[0], p[2]) + 1.0f;
        }
    }
    ~Course() {
        CollFree();
        // With an error_code a failed removal does not throw, which in a destructor would end the
        // program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    bool ok = false;
    float points[1024][3];
};

Course& TheCourse() {
    // Built on the first call, outside the timed loops, then shared by both benchmarks until exit.
    static Course c;
    return c;
}

void BM_ProbeGround(benchmark::State& state) {
    Course& c = TheCourse();
    if (!c.ok) state.SkipWithError("course not written");
    const uint8_t mode = uint8_t(state.range(0));
    const bool withInfo = state.range(1) != 0;
    size_t i = 0;
    for (auto _ : state) {
        float h, n[3];
        GroundInfo gi;
        // The mask wraps the index over the 1024 points, which works because that count is a power
        // of two.
        benchmark::DoNotOptimize(
            CollProbeGround(mode, c.points[i++ & 1023], &h, withInfo ? &gi : nullptr, n));
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_ProbeGround)->Args({0, 0})->Args({0, 1})->Args({1, 1});

// A racer's step capsule (radius 21, length 45) swept along x near the walls.
void BM_SweepCapsule(benchmark::State& state) {
    Course& c = TheCourse();
    if (!c.ok) state.SkipWithError("course not written");
    const float dir[3] = {1, 0, 0}, axis[3] = {1, 0, 0};
    size_t i = 0;
    for (auto _ : state) {
        const float* p = c.points[i++ & 1023];
        // Starts 40 short of the nearest multiple of 500, the wall spacing: x = 1730 rounds to
        // 1500 and starts at 1460. The point is already 1 above the ground, so adding 20 lifts the
        // start by 21, the capsule's radius.
        const float start[3] = {std::round(p[0] / 500.0f) * 500.0f - 40.0f, p[1] + 20.0f, p[2]};
        float n[3];
        benchmark::DoNotOptimize(CollSweepCapsule(dir, start, axis, 21.0f, 45.0f, n));
    }
}
BENCHMARK(BM_SweepCapsule);

}  // namespace
