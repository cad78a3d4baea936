#pragma once

// RecordingConnector: a WebSocketConnector that behaves exactly like the one it wraps and
// writes a transcript line for every crossing of a socket: connect, open, messages both
// ways, error and close. Headers are never written.

#include "PemblitCore/Engine/Shell/RecordingDouble.h"
#include "PemblitCore/Clients/WebSocketConnector.h"

#include <memory>

namespace pemblit {

class RecordingConnector : public WebSocketConnector {
public:
    // The forwarders installed on the wrapped socket share the double's own events and
    // number, not the double itself, so nothing is kept in a cycle. The wrapped socket's
    // close lets go of them.
    class RecordedSocket : public RecordingDouble<WebSocketConnection, WebSocketEvents> {
    public:
        RecordedSocket(std::shared_ptr<WebSocketConnection> base, int64_t w,
                       std::shared_ptr<HelperTranscript> recorder);

        WebSocketState readyState() const override { return m_base->readyState(); }
        void send(const JSString& text) override;
        void close() override;

        int64_t w() const { return m_core->number; }
    };

    RecordingConnector(std::shared_ptr<WebSocketConnector> base, std::shared_ptr<HelperTranscript> recorder)
        : m_base(std::move(base)), m_recorder(std::move(recorder))
    {}

    std::shared_ptr<WebSocketConnection> connect(const JSString& url, const Headers& headers,
                                                 JSLoop& loop) override;

private:
    std::shared_ptr<WebSocketConnector> m_base;
    std::shared_ptr<HelperTranscript> m_recorder;
};

} // namespace pemblit
