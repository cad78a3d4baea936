// Time to build and write one "state" event with 200 tasks.

#include "IdleClients.h"
#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/Tests/EngineProbe.h"
#include "PemblitCore/JS/JSON.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace pemblit;
using namespace pemblit::bench;

namespace {

// Measures how long the engine takes to publish its state and have a listener turn it into one
// line of JSON. Synthetic task records are placed straight into the engine through its probe, so
// no task has to be submitted or run, and idle clients stand in for the agents and voice. The
// listener does the writing, so serialising counts towards each publish.
JSObject task(int index)
{
    const std::string id = "task-" + std::to_string(index);
    std::vector<JSValue> contexts;
    for (int c = 0; c < 3; ++c)
        contexts.emplace_back(JSObject{{"kind", c == 0 ? "screen" : "mark"}, {"number", c}, {"at", 1000.0 + c},
                                       {"imagePath", JSString("/data/captures/" + id + "-" + std::to_string(c) + ".jpg")},
                                       {"imageData", JSString(std::string(2000, 'A'))}});
    // Filler dominates the size: three images of 2000 characters, a 4000-character prompt and a
    // 1500-character diff make 11,500 characters a task, or 2.3 million across 200. Every tenth
    // index is pending, which gives 20 of the 200.
    return JSObject{{"id", JSString(id)},
                    {"title", "Make the header red"},
                    {"instruction", "Change the colour of the header to red and keep the layout."},
                    {"status", index % 10 == 0 ? "pending" : "done"},
                    {"contexts", JSValue(std::move(contexts))},
                    {"source", "make the header red"},
                    {"sourceKind", "pushToTalk"},
                    {"createdAt", 1700000000000.0 + index},
                    {"projectId", "project-1"},
                    {"projectFolder", "/Users/someone/site"},
                    {"prompt", JSString(std::string(4000, 'p'))},
                    {"diff", JSString(std::string(1500, 'd'))},
                    {"result", "Made the header red."},
                    {"outcome", "applied"},
                    {"changedFiles", JSValue::array({"src/header.css"})},
                    {"latency", JSObject{{"requestReadyAt", 1.0}, {"turnStartedAt", 2.0}}}};
}

void BM_PublishStateWith200Tasks(benchmark::State& state)
{
    // The engine and its clients all take this loop, so it is declared first and destroyed after
    // them.
    JSLoop loop(0);
    Engine engine("/data", loop, std::make_shared<IdleCodex>(loop), std::make_shared<IdleClaude>(loop),
                  std::make_shared<IdleVoice>(loop), idleOptions(loop));
    probe(engine).projects.push_back(
        JSRef::make(JSObject{{"id", "project-1"}, {"cwd", "/Users/someone/site"}, {"name", "site"}}));
    // Matches the id of the project added above and the projectId in each task.
    probe(engine).activeProjectId = "project-1";
    for (int i = 0; i < 200; ++i)
        probe(engine).tasks.push_back(JSRef::make(task(i)));
    std::string line;
    engine.on([&line](const EngineEvent& event) {
        // The line is captured by reference and emptied for each event, so it holds only the
        // latest one and its storage can be reused.
        line.clear();
        JSON::writeUTF8(JSValue(JSObject{{"type", "state"}, {"state", event.object}}), line);
        line.push_back('\n');
    });
    for (auto _ : state) {
        engine.publish(false);
        benchmark::DoNotOptimize(line.data());
    }
    // Length of the last event written, including its newline.
    state.counters["bytes"] = static_cast<double>(line.size());
}

} // namespace

BENCHMARK(BM_PublishStateWith200Tasks)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
