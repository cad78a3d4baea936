#pragma once

// Engine clients that answer at once and do nothing, for benchmarks of the engine's own work.

#include "PemblitCore/Engine/Engine.h"

namespace pemblit::bench {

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

class IdleVoice : public VoiceClient {
public:
    explicit IdleVoice(JSLoop& loop) : loop(loop) {}
    const std::vector<JSObject>& pending() const override { return m_pending; }
    void setPending(std::vector<JSObject> value) override { m_pending = std::move(value); }
    const JSMap& items() const override { return m_items; }
    std::optional<JSObject> openSegment() const override { return std::nullopt; }
    JSPromise<void> start(const JSString&, const JSString&) override
    {
        return JSPromise<void>::resolved(loop);
    }
    JSPromise<void> prepare(const JSString&, const JSString&) override
    {
        return JSPromise<void>::resolved(loop);
    }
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
