#include "PemblitCore/Engine/Shell/RecordingConnector.h"

namespace pemblit {

RecordingConnector::RecordedSocket::RecordedSocket(std::shared_ptr<WebSocketConnection> base, int64_t w,
                                                   std::shared_ptr<HelperTranscript> recorder)
    : m_base(std::move(base)), m_core(std::make_shared<Core>(Core{w, std::move(recorder), {}}))
{
    std::shared_ptr<Core> core = m_core;
    WebSocketEvents& wrapped = m_base->events();
    WebSocketEvents* wrappedEvents = &wrapped;
    wrapped.open = [core] {
        core->recorder->record("wsOpen", JSObject{{"w", core->w}});
        if (auto handler = core->events.open) handler();
    };
    wrapped.message = [core](const JSString& text) {
        core->recorder->record("wsMessage",
                               JSObject{{"w", core->w}, {"data", core->recorder->payload(text)}});
        if (auto handler = core->events.message) handler(text);
    };
    wrapped.error = [core](const JSError& error) {
        core->recorder->record("wsError", JSObject{{"w", core->w}}.merging(
                                              HelperTranscript::failure("Error", error.message, JSValue())));
        if (auto handler = core->events.error) handler(error);
    };
    // The wrapped socket is alive while it delivers its own close.
    wrapped.close = [core, wrappedEvents](int64_t code, const JSString& reason) {
        // Clearing the wrapped handlers destroys this closure, so work from local copies.
        std::shared_ptr<Core> kept = core;
        JSString why = reason;
        kept->recorder->record("wsClosed", JSObject{{"w", kept->w}, {"code", code}, {"reason", why}});
        wrappedEvents->clear();
        if (auto handler = kept->events.close) handler(code, why);
    };
}

void RecordingConnector::RecordedSocket::send(const JSString& text)
{
    m_core->recorder->record("wsSend", JSObject{{"w", m_core->w}, {"data", m_core->recorder->payload(text)}});
    m_base->send(text);
}

void RecordingConnector::RecordedSocket::close()
{
    m_core->recorder->record("wsCloseCall", JSObject{{"w", m_core->w}, {"method", "close"}});
    m_base->close();
}

std::shared_ptr<WebSocketConnection> RecordingConnector::connect(const JSString& url, const Headers& headers,
                                                                 JSLoop& loop)
{
    std::shared_ptr<WebSocketConnection> socket = m_base->connect(url, headers, loop);
    int64_t w = m_recorder->nextSocket();
    m_recorder->record("wsConnect", JSObject{{"w", w}, {"url", url}});
    return std::make_shared<RecordedSocket>(std::move(socket), w, m_recorder);
}

} // namespace pemblit
