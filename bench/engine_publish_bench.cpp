// Time to build and write one "state" event with 200 tasks.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/JS/JSON.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace pemblit;

namespace {

class IdleCodex : public CodexClient {
public:
    explicit IdleCodex(JSLoop& loop) : loop(loop) {}
    JSValue turn() const override { return JSValue::null(); }
    void setTurn(JSValue) override {}
    JSPromise<void> start() override { return JSPromise<void>::resolved(loop); }
    JSPromise<AgentStatus> loginStatus() override { return JSPromise<AgentStatus>::resolved(AgentStatus::ready(), loop); }
    JSPromise<JSValue> request(const JSString&, const JSObject&, double) override
    {
        return JSPromise<JSValue>::resolved(JSValue(), loop);
    }
    JSPromise<JSValue> open(const JSString&, const JSValue&) override
    {
        return JSPromise<JSValue>::resolved(JSValue("t"), loop);
    }
    void release(const JSValue&) override {}
    JSPromise<JSValue> run(const JSValue&, const std::vector<InputItem>&, const JSString&, const JSObject&) override
    {
        return JSPromise<JSValue>::resolved(JSValue("turn"), loop);
    }
    void close() override {}
    void onEvent(std::function<void(const CoderEvent&)>) override {}
    void onAttention(std::function<void(const JSString&)>) override {}
    void onDisconnected(std::function<void(const JSString&)>) override {}
    JSLoop& loop;
};

class IdleClaude : public ClaudeClient {
public:
    explicit IdleClaude(JSLoop& loop) : loop(loop) {}
    JSPromise<AgentStatus> status() override { return JSPromise<AgentStatus>::resolved(AgentStatus::notFound(), loop); }
    JSString open(const JSString&, const JSObject&) override { return "s"; }
    JSPromise<JSValue> run(const JSString&, const std::vector<InputItem>&, const std::optional<JSString>&,
                           const std::optional<JSObject>&) override
    {
        return JSPromise<JSValue>::resolved(JSValue(), loop);
    }
    void release(const JSString&) override {}
    void close() override {}
    void onEvent(std::function<void(const CoderEvent&)>) override {}
    JSLoop& loop;
};

class IdleVoice : public VoiceClient {
public:
    explicit IdleVoice(JSLoop& loop) : loop(loop) {}
    const std::vector<JSObject>& pending() const override { return m_pending; }
    void setPending(std::vector<JSObject> value) override { m_pending = std::move(value); }
    const JSMap& items() const override { return m_items; }
    std::optional<JSObject> openSegment() const override { return std::nullopt; }
    JSPromise<void> start(const JSString&, const JSString&) override { return JSPromise<void>::resolved(loop); }
    JSPromise<void> prepare(const JSString&, const JSString&) override { return JSPromise<void>::resolved(loop); }
    void begin(const JSValue&) override {}
    void append(const JSValue&) override {}
    void commit(const JSValue&, const JSValue&) override {}
    void stop() override {}
    void onPartial(std::function<void(const JSValue&)>) override {}
    void onTranscript(std::function<void(const JSObject&)>) override {}
    void onError(std::function<void(const JSError&)>) override {}
    void onClosed(std::function<void()>) override {}
    JSLoop& loop;

private:
    std::vector<JSObject> m_pending;
    JSMap m_items;
};

JSObject task(int index)
{
    const std::string id = "task-" + std::to_string(index);
    std::vector<JSValue> contexts;
    for (int c = 0; c < 3; ++c)
        contexts.emplace_back(JSObject{{"kind", c == 0 ? "screen" : "mark"}, {"number", c}, {"at", 1000.0 + c},
                                       {"imagePath", JSString("/data/captures/" + id + "-" + std::to_string(c) + ".jpg")},
                                       {"imageData", JSString(std::string(2000, 'A'))}});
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
    JSLoop loop(0);
    Engine engine("/data", loop, std::make_shared<IdleCodex>(loop), std::make_shared<IdleClaude>(loop),
                  std::make_shared<IdleVoice>(loop));
    engine.projects.push_back(JSRef::make(JSObject{{"id", "project-1"}, {"cwd", "/Users/someone/site"}, {"name", "site"}}));
    engine.activeProjectId = "project-1";
    for (int i = 0; i < 200; ++i)
        engine.tasks.push_back(JSRef::make(task(i)));
    std::string line;
    engine.on([&line](const EngineEvent& event) {
        line.clear();
        JSON::writeUTF8(JSValue(JSObject{{"type", "state"}, {"state", event.object}}), line);
        line.push_back('\n');
    });
    for (auto _ : state) {
        engine.publish(false);
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["bytes"] = static_cast<double>(line.size());
}

} // namespace

BENCHMARK(BM_PublishStateWith200Tasks)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
