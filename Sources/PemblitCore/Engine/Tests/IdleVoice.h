#pragma once

#include "PemblitCore/Engine/Engine.h"

namespace pemblit::testing {

// A voice client that starts and prepares at once and never hears anything: the base of the
// recording fakes and the benchmarks' voice.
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

} // namespace pemblit::testing
