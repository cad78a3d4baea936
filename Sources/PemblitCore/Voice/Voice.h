#pragma once

// Voice: the client of the realtime transcription service and the engine's VoiceClient. It
// keeps at most one socket, configures it for transcription only, streams the audio the
// application sends, commits one buffer per spoken segment and hands back partial text and
// one finished transcript per segment (in the order the service completes them; each
// carries its "order"). Everything runs on the loop.

#include "PemblitCore/Clients/VoiceClient.h"
#include "PemblitCore/Clients/WebSocketConnector.h"
#include "PemblitCore/JS/JSLoop.h"

#include <memory>
#include <optional>

namespace pemblit {

class Voice : public VoiceClient, public std::enable_shared_from_this<Voice> {
public:
    static constexpr const char* defaultModel = VoiceClient::defaultModel;
    static constexpr double connectTimeout = 15000;
    static constexpr const char* transcriptionFailed = "Speech transcription failed. Please repeat that thought.";
    // The service's socket address: the base address setting with its WebSocket scheme,
    // then "/v1/realtime?intent=transcription".
    static JSString defaultEndpoint();
    static bool isBillingLimit(const JSValue& error);
    static JSObject sessionUpdate(const JSString& model);

    Voice(JSString endpoint, JSLoop& loop, std::shared_ptr<WebSocketConnector> connector);
    ~Voice() override;

    const std::vector<JSObject>& pending() const override { return m_pending; }
    void setPending(std::vector<JSObject> pending) override { m_pending = std::move(pending); }
    const JSMap& items() const override { return m_items; }
    std::optional<JSObject> openSegment() const override { return m_openSegment; }

    JSPromise<void> start(const JSString& key, const JSString& model) override;
    JSPromise<void> prepare(const JSString& key, const JSString& model) override;
    void begin(const JSValue& start) override;
    void append(const JSValue& audio) override;
    void commit(const JSValue& end, const JSValue& lastVoicedAt) override;
    void stop() override;

    void onPartial(std::function<void(const JSValue&)> listener) override;
    void onTranscript(std::function<void(const JSObject&)> listener) override;
    void onError(std::function<void(const JSError&)> listener) override;
    void onClosed(std::function<void()> listener) override;

    bool recording() const { return m_recording; }
    double order() const { return m_order; }

private:
    // One socket's own companions: its ready promise, configured flag and time-out.
    struct Socket {
        std::shared_ptr<WebSocketConnection> connection;
        std::optional<JSPromise<void>> ready;
        bool configured = false;
        std::optional<JSLoop::Timer> timer;
    };

    void send(const JSValue& value);
    void fail(const std::shared_ptr<Socket>& socket, const JSString& text);
    void handleMessage(const std::shared_ptr<Socket>& socket, const JSString& text);
    void emitError(const JSError& error);
    bool isCurrent(const std::shared_ptr<Socket>& socket) const { return socket && m_socket == socket; }

    JSString m_endpoint;
    JSLoop& m_loop;
    std::shared_ptr<WebSocketConnector> m_connector;
    std::vector<JSObject> m_pending;
    JSMap m_items;
    std::optional<JSObject> m_openSegment;
    double m_order = 0;
    bool m_recording = false;
    std::shared_ptr<Socket> m_socket; // `ws` and its `ready`
    std::vector<std::shared_ptr<Socket>> m_abandoned; // replaced, not yet closed
    std::optional<JSString> m_key;
    std::optional<JSString> m_model;
    std::vector<std::function<void(const JSValue&)>> m_partialListeners;
    std::vector<std::function<void(const JSObject&)>> m_transcriptListeners;
    std::vector<std::function<void(const JSError&)>> m_errorListeners;
    std::vector<std::function<void()>> m_closedListeners;
    // Socket callbacks hold this weakly, whether or not the Voice is owned by a shared_ptr.
    std::shared_ptr<Voice*> m_alive;
};

} // namespace pemblit
