// The helper's own time from a finished transcript to the agent's turn request: routing the
// transcript into a task, the pump, the head start and the prompt, with instant fakes for the
// agent, the card-title service and the source lookup. The fixed waits are virtual time on a
// manual loop and cost nothing here.

#include "IdleClients.h"
#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/Tests/EngineProbe.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace pemblit;
using namespace pemblit::bench;

namespace {

// A screenshot with recognised text near the pointer and `marks` ink marks on it.
std::vector<Context> references(int marks, double at)
{
    std::vector<Context> list;
    if (marks < 0) return list;
    JSArray nearby;
    for (int line = 0; line < 12; ++line)
        nearby.push_back(
            JSValue(JSObject{{"text", JSString("Welcome to the site, line " + std::to_string(line))},
                             {"x", 100.0},
                             {"y", 40.0 * line},
                             {"width", 400.0},
                             {"height", 30.0}}));
    list.emplace_back(JSObject{{"kind", "screen"},
                               {"at", at},
                               {"imagePath", "/data/captures/screen.jpg"},
                               {"nearbyText", JSValue(std::move(nearby))}});
    for (int n = 1; n <= marks; ++n)
        list.emplace_back(
            JSObject{{"kind", "mark"},
                     {"requestId", "request"},
                     {"number", n},
                     {"shape", "strike"},
                     {"at", at},
                     {"text", JSString("Old heading " + std::to_string(n))},
                     {"imagePath", JSString("/data/captures/mark-" + std::to_string(n) + ".jpg")},
                     {"framePath", JSString("/data/captures/frame-" + std::to_string(n) + ".jpg")}});
    return list;
}

void BM_TranscriptToTurnRequest(benchmark::State& state)
{
    const std::string folder = (std::filesystem::temp_directory_path() / "pemblit-road-bench").string();
    std::filesystem::create_directories(folder);
    JSLoop loop(1000);
    auto codex = std::make_shared<IdleCodex>(loop);
    Engine engine(JSString(folder), loop, codex, std::make_shared<IdleClaude>(loop),
                  std::make_shared<IdleVoice>(loop), idleOptions(loop));
    probe(engine).projects.push_back(
        JSRef::make(JSObject{{"id", "project-1"}, {"cwd", JSString(folder)}, {"name", "site"}}));
    probe(engine).activeProjectId = "project-1";
    probe(engine).connected = true;
    probe(engine).key = JSValue("sk-bench");
    const std::vector<Context> contexts = references(static_cast<int>(state.range(0)), loop.now());
    const JSString transcript("Make the main heading blue and a little bigger, and drop the old tagline");

    size_t requested = 0;
    for (auto _ : state) {
        const size_t before = codex->runs;
        probe(engine).submitTranscript(transcript, contexts, JSObject{{"transcriptReadyAt", loop.now()}},
                                       "project-1");
        loop.runUntilIdle();
        // Waits inside the route would be virtual time; step over them.
        for (int step = 0; codex->runs == before && step < 100 && loop.nextTimerDue(); ++step)
            loop.advance(*loop.nextTimerDue());
        if (codex->runs == before) {
            state.SkipWithError("the transcript never reached the agent");
            break;
        }
        ++requested;

        state.PauseTiming();
        engine.finish("done", "").observe([](const JSPromise<void>::Result&) {});
        loop.runUntilIdle();
        probe(engine).tasks.clear();
        probe(engine).previewTitles.clear();
        loop.clearTimeout(probe(engine).saveTimer);
        probe(engine).saveTimer.reset();
        state.ResumeTiming();
    }
    state.counters["turns"] = static_cast<double>(requested);
    state.counters["inputItems"] =
        requested ? static_cast<double>(codex->items) / static_cast<double>(codex->runs) : 0;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

// -1: no references; 0: one screenshot; 3: a screenshot with three marks.
BENCHMARK(BM_TranscriptToTurnRequest)->Arg(-1)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
