#pragma once

// UnwiredVoice: the voice client of a helper built without the WebSocket client. It holds no
// session; starting or preparing one fails with a text that says why.

#include "PemblitCore/Engine/Shell/VoiceClient.h"

namespace pemblit {

class UnwiredVoice : public VoiceClient {
public:
    explicit UnwiredVoice(JSLoop& loop) : m_loop(loop) {}

    static const JSString& unavailableText();

    const std::vector<JSObject>& pending() const override { return m_pending; }
    void setPending(std::vector<JSObject> pending) override { m_pending = std::move(pending); }
    const JSMap& items() const override { return m_items; }
    std::optional<JSObject> openSegment() const override { return std::nullopt; }
    JSPromise<void> start(const JSString& key, const JSString& model) override;
    JSPromise<void> prepare(const JSString& key, const JSString& model) override;
    void begin(const JSValue&) override {}
    void append(const JSValue&) override {}
    void commit(const JSValue&, const JSValue&) override {}
    void stop() override {}
    void onPartial(std::function<void(const JSValue&)>) override {}
    void onTranscript(std::function<void(const JSObject&)>) override {}
    void onError(std::function<void(const JSError&)>) override {}
    void onClosed(std::function<void()>) override {}

private:
    JSLoop& m_loop;
    std::vector<JSObject> m_pending;
    JSMap m_items;
};

} // namespace pemblit
