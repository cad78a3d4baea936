// The work a capture does on the caller's (main) thread: the allowlist check of one event,
// and the whole capture including its time stamp and id, with the file and network work left
// to the telemetry queue.

#include "Pemblit/Telemetry/Telemetry.h"
#include "Pemblit/Telemetry/TelemetryAllowlist.h"
#include "Pemblit/Telemetry/TelemetrySession.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Pemblit;

namespace {

const TelemetryProperties finished{
    {"outcome", "applied"}, {"agent", "codex"},     {"model", "gpt-5.1-codex"}, {"seconds_total", 12.5},
    {"files_changed", 3},   {"$lib", "pemblit"},    {"$os", "Linux"},          {"$os_version", "6.1.0"},
    {"build", "local"},     {"pet", "clover"},      {"review_on", true},       {"arch", "x86_64"},
};

void allowlistCheck(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TelemetryAllowlist::violations("edit_finished", finished));
}
BENCHMARK(allowlistCheck);

class NoSession final : public TelemetrySession {
public:
    void send(Request, Completion done) override { done(200); }
};

void captureOnCallerThread(benchmark::State& state)
{
    char folder[] = "/tmp/pemblit-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    auto telemetry = Telemetry::create(Telemetry::Config{"phc_bench", "https://127.0.0.1:1", "local"}, folder,
                                       Telemetry::common("local", Telemetry::BundleInfo::current()),
                                       std::make_shared<NoSession>());
    telemetry->stop(); // keeps the queue's own work (the file) out of the figure
    for (auto _ : state)
        telemetry->capture("edit_finished", {{"outcome", "applied"}, {"files_changed", 3}, {"pet", "clover"}});
    telemetry->queue()->sync([] {});
    std::filesystem::remove_all(folder);
}
BENCHMARK(captureOnCallerThread);

} // namespace

BENCHMARK_MAIN();
