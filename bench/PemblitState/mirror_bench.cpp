// Mirroring one large "state" event: JSON text of 200 tasks → PetState.

#include "Pemblit/State/PetState.h"
#include "PemblitCore/JS/JSON.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// The fixture is shaped like the helper's saved session; publish it as the helper does (tasks
// without their contexts and prompts, which only "taskDetails" carries), keeping 200 tasks.
std::string stateText()
{
    // PEMBLIT_STATE_FIXTURE has to be defined as a string literal, since the error message below
    // joins it to its own text at compile time.
    std::ifstream in(PEMBLIT_STATE_FIXTURE);
    if (!in)
        throw std::runtime_error("missing fixture " PEMBLIT_STATE_FIXTURE);
    std::stringstream buffer;
    buffer << in.rdbuf();
    pemblit::JSValue value = pemblit::JSON::parse(std::string_view(buffer.str()));
    pemblit::JSObject state = *value.objectValue();

    pemblit::JSArray tasks;
    for (const pemblit::JSValue& t : *state["tasks"].arrayValue()) {
        // A longer fixture is cut to its first 200 tasks, in file order; a shorter one passes
        // through here with fewer.
        if (tasks.size() == 200)
            break;
        pemblit::JSObject task = t.objectValue()->without({"contexts", "prompt", "promptImages"});
        // Counted on t, because task has just lost its contexts: three contexts give references 3,
        // and a task without a contexts array gives 0.
        const pemblit::JSArray* contexts = t["contexts"].arrayValue();
        task.set("references", contexts ? double(contexts->size()) : 0.0);
        task.set("hasPrompt", t["prompt"].truthy());
        tasks.push_back(task);
    }
    state.set("tasks", tasks);

    pemblit::JSArray projects;
    for (const pemblit::JSValue& p : *state["projects"].arrayValue()) {
        pemblit::JSObject project = *p.objectValue();
        pemblit::JSValue agent = project["agent"];
        // An agent given as a plain string, say "codex", becomes {agent: "codex", effort: "high"};
        // one of another shape stays as the fixture has it.
        if (agent.isString())
            project.set("agent", pemblit::JSObject{{"agent", agent}, {"effort", "high"}});
        projects.push_back(project);
    }
    state.set("projects", projects);

    pemblit::JSArray models;
    for (const char* id : {"gpt-5-codex", "gpt-5", "claude-sonnet", "claude-opus"})
        models.push_back(pemblit::JSObject{{"agent", "codex"}, {"id", id}, {"name", id}, {"description", "d"},
                                           {"efforts", pemblit::JSValue::array({"low", "high"})}});
    state.set("models", models);
    return pemblit::JSON::stringifyUTF8(state);
}

void BM_MirrorState200(benchmark::State& bench)
{
    std::string text = stateText();
    // Checked once before the timed loop, so a decode that loses tasks stops the run instead of
    // showing up as a faster time.
    if (Pemblit::PetState::fromJSON(text).tasks.size() != 200)
        throw std::runtime_error("fixture did not decode to 200 tasks");
    for (auto _ : bench) {
        // The state is built and destroyed within the iteration, so the time includes freeing its
        // 200 tasks.
        Pemblit::PetState s = Pemblit::PetState::fromJSON(text);
        benchmark::DoNotOptimize(s);
    }
    // Counts the JSON text once per iteration, which makes the reported rate bytes of input
    // mirrored per second.
    bench.SetBytesProcessed(int64_t(bench.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MirrorState200)->Unit(benchmark::kMicrosecond);

void BM_ParseOnly200(benchmark::State& bench)
{
    std::string text = stateText();
    for (auto _ : bench) {
        // The view borrows text, which outlives the loop; the parsed value's destruction is timed
        // too.
        pemblit::JSValue v = pemblit::JSON::parse(std::string_view(text));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ParseOnly200)->Unit(benchmark::kMicrosecond);

// The decoding step alone, from a parsed value.
void BM_DecodeOnly200(benchmark::State& bench)
{
    std::string text = stateText();
    // Parsed once outside the loop, so every iteration decodes the same value.
    pemblit::JSValue value = pemblit::JSON::parse(std::string_view(text));
    for (auto _ : bench) {
        Pemblit::PetState s = Pemblit::PetState::decode(value);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_DecodeOnly200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
