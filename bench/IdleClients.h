/*
 * Calls that return a promise get one already resolved on the JSLoop the client was built with, so
 * an engine driven through these clients never waits for an agent. The Codex client reports itself
 * ready and the Claude client reports not found, and each takes work all the same. idleOptions
 * supplies callbacks that resolve to empty answers on the same loop. The loop is held by reference
 * throughout, so it must outlive the clients, the options and whatever is built from them.
 */
#pragma once

// Engine clients that answer at once and do nothing, for benchmarks of the engine's own work.
// The Codex one keeps the turn it is given and counts the turns run and their input items.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/Tests/IdleVoice.h"

namespace pemblit::bench {

class IdleCodex : public CodexClient {
public:
    explicit IdleCodex(JSLoop& loop) : loop(loop) {}
    JSValue turn() const override { return current; }
    // The value is kept as given and read back by turn(), which yields null until the first call.
    // run, release and close leave it untouched.
    void setTurn(JSValue value) override { current = std::move(value); }
    JSPromise<void> start() override { return JSPromise<void>::resolved(loop); }
    JSPromise<AgentStatus> loginStatus() override
    {
        return JSPromise<AgentStatus>::resolved(AgentStatus::ready(), loop);
    }
    JSPromise<JSValue> request(const JSString&, const JSObject&, double) override
    {
        return JSPromise<JSValue>::resolved(JSValue(), loop);
    }
    JSPromise<JSValue> open(const JSString&, const JSValue&) override
    {
        // Each open answers with the same string, so two threads opened here can't be told apart
        // by it.
        return JSPromise<JSValue>::resolved(JSValue("thread"), loop);
    }
    void release(const JSValue&) override {}
    JSPromise<JSValue> run(const JSValue&, const std::vector<InputItem>& input, const JSString&,
                           const JSObject&) override
    {
        // Both counts change during the call itself, not when the promise is awaited: two runs
        // with 3 and 2 input items leave runs at 2 and items at 5.
        ++runs;
        items += input.size();
        return JSPromise<JSValue>::resolved(JSValue("turn"), loop);
    }
    void close() override {}
    // The handlers are dropped, so no event ever comes back from this client.
    void onEvent(std::function<void(const CoderEvent&)>) override {}
    void onAttention(std::function<void(const JSString&)>) override {}
    void onDisconnected(std::function<void(const JSString&)>) override {}

    JSLoop& loop;
    JSValue current = JSValue::null();
    size_t runs = 0;
    size_t items = 0;
};

class IdleClaude : public ClaudeClient {
public:
    explicit IdleClaude(JSLoop& loop) : loop(loop) {}
    JSPromise<AgentStatus> status() override
    {
        return JSPromise<AgentStatus>::resolved(AgentStatus::notFound(), loop);
    }
    JSString open(const JSString&, const JSObject&) override { return "run"; }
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

using pemblit::testing::IdleVoice;

// The engine's required parts for a benchmark: nothing is titled or found, files are real.
inline Engine::Options idleOptions(JSLoop& loop)
{
    Engine::Options options;
    options.summarize = [&loop](const JSString&, const JSValue&, const JSValue&, const std::vector<Context>&) {
        return JSPromise<JSString>::resolved(JSString(), loop);
    };
    options.lookup = [&loop](const JSString&, const std::vector<Context>&) {
        return JSPromise<Engine::Excerpts>::resolved(Engine::Excerpts(), loop);
    };
    options.files = std::make_shared<HelperFiles>(loop);
    options.agents = AgentDefaults::drivers();
    return options;
}

} // namespace pemblit::bench
