/*
 * Times MthNormalize3 on one vector, adding 1 to its x before each call.
 */
#include <benchmark/benchmark.h>
#include "gwlib/src/mth.h"

static void BM_Normalize3(benchmark::State& state) {
    float v[3] = {1.5f, -2.0f, 0.25f};
    for (auto _ : state) {
        v[0] += 1.0f;
        benchmark::DoNotOptimize(MthNormalize3(v));
    }
}
BENCHMARK(BM_Normalize3);
