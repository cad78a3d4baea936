// First-occurrence de-duplication of capture paths, as deleting the captures of many tasks does.

#include "PemblitCore/JS/JSOperators.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace pemblit;

static void UniqueCapturePaths(benchmark::State& state)
{
    std::vector<JSValue> paths;
    for (int64_t i = 0; i < state.range(0); ++i) {
        const std::string name = "/home/u/.local/share/Pemblit/captures/" + std::to_string(i % (state.range(0) / 2 + 1));
        paths.emplace_back(JSString(name + ".jpg"));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(jsUnique(paths));
}
BENCHMARK(UniqueCapturePaths)->Arg(1000)->Arg(10000);

BENCHMARK_MAIN();
