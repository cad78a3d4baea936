/*
 * Wraps a connector so that traffic on its sockets is recorded in both directions. Calls are
 * recorded and passed to the wrapped socket; its events are recorded and passed to the handlers
 * set on the wrapper.
 */
#include "PemblitCore/Engine/Shell/RecordingConnector.h"

namespace pemblit {

RecordingConnector::RecordedSocket::RecordedSocket(std::shared_ptr<WebSocketConnection> base, int64_t w,
                                                   std::shared_ptr<HelperTranscript> recorder)
    : RecordingDouble(std::move(base), "w", w, std::move(recorder))
{
    // The handlers share the core and do not capture this, so they do not depend on the wrapper's
    // lifetime.
    std::shared_ptr<Core> core = m_core;
    WebSocketEvents& wrapped = m_base->events();
    wrapped.open = [core] {
        core->record("wsOpen");
        // Looked up when the event arrives, so a handler set after construction is found. The copy
        // stays valid if the handler replaces itself while running.
        if (auto handler = core->events.open) handler();
    };
    wrapped.message = [core](const JSString& text) {
        core->record("wsMessage", {{"data", core->recorder->payload(text)}});
        if (auto handler = core->events.message) handler(text);
    };
    wrapped.error = [core](const JSError& error) {
        core->record("wsError", HelperTranscript::failure("Error", error.message, JSValue()));
        if (auto handler = core->events.error) handler(error);
    };
    wrapped.close = [core, wrappedEvents = &wrapped](int64_t code, const JSString& reason) {
        forwardClose(core, wrappedEvents, "wsClosed", {{"code", code}, {"reason", reason}}, code, reason);
    };
}

void RecordingConnector::RecordedSocket::send(const JSString& text)
{
    // Recorded first, so the line stands before those of events the call sets off.
    m_core->record("wsSend", {{"data", m_core->recorder->payload(text)}});
    m_base->send(text);
}

void RecordingConnector::RecordedSocket::close()
{
    m_core->record("wsCloseCall", {{"method", "close"}});
    m_base->close();
}

std::shared_ptr<WebSocketConnection> RecordingConnector::connect(const JSString& url, const Headers& headers,
                                                                 JSLoop& loop)
{
    std::shared_ptr<WebSocketConnection> socket = m_base->connect(url, headers, loop);
    // Taken after the connect, so one that throws uses no number and leaves no line.
    int64_t w = m_recorder->nextSocket();
    m_recorder->record("wsConnect", JSObject{{"w", w}, {"url", url}});
    return std::make_shared<RecordedSocket>(std::move(socket), w, m_recorder);
}

} // namespace pemblit
