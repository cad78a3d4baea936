/*
 * Runs a transcription session over a WebSocket. start goes through prepare, which opens a socket,
 * sends the session settings once it is open and resolves its promise when the service confirms
 * them; only then does recording begin and let begin, append and commit take effect. A segment
 * moves from m_openSegment to m_pending on commit, to m_items under the service's item id, and out
 * to the transcript listeners with its text. stop, which failures and closes of the current socket
 * also go through, clears that state and leaves a socket that is still closing in m_abandoned.
 */
#include "PemblitCore/Voice/Voice.h"

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/OpenAI/OpenAIClient.h"
#include "PemblitCore/OpenAI/ServiceSettings.h"

#include <algorithm>

namespace pemblit {

namespace {

const char* const billingCodes[] = {"insufficient_quota", "credit_balance_exhausted",
                                    "organization_spend_limit_exceeded", "project_spend_limit_exceeded",
                                    "organization_usage_limit_exceeded"};

bool isBillingCode(const JSValue& value)
{
    const JSString* text = value.stringValue();
    if (!text) return false;
    for (const char* code : billingCodes)
        if (*text == JSString(code)) return true;
    return false;
}

// Replaces null or undefined with an empty string, so listeners still get a text value when the
// service leaves a field out.
JSValue orEmpty(const JSValue& value) { return value.isNullish() ? JSValue(JSString()) : value; }

} // namespace

JSString Voice::defaultEndpoint()
{
    return ServiceSettings::socketBaseURL() + JSString("/v1/realtime?intent=transcription");
}

// The service may name the limit in either field, so {"type": "insufficient_quota"} counts even
// when the code is something else.
bool Voice::isBillingLimit(const JSValue& error) { return isBillingCode(error["type"]) || isBillingCode(error["code"]); }

// The default model takes a "languages" array along with a delay and a prompt; other models get a
// single "language" string instead.
JSObject Voice::sessionUpdate(const JSString& model)
{
    JSObject transcription;
    if (model == JSString(defaultModel)) {
        transcription = JSObject{
            {"model", model},
            {"delay", "low"},
            {"languages", JSArray{JSValue("en")}},
            {"prompt", "Software development and UI: padding, margin, border radius, toolbar, sidebar, React, "
                       "SwiftUI, AppKit."},
        };
    } else {
        transcription = JSObject{{"model", model}, {"language", "en"}};
    }
    // Audio handed to append must match this format, 24000 samples a second. Null turn detection
    // leaves it to commit to decide where a segment ends.
    JSObject input{
        {"format", JSObject{{"type", "audio/pcm"}, {"rate", 24000}}},
        {"transcription", transcription},
        {"turn_detection", nullptr},
    };
    return JSObject{
        {"type", "session.update"},
        {"session", JSObject{{"type", "transcription"}, {"audio", JSObject{{"input", input}}}}},
    };
}

Voice::Voice(JSString endpoint, JSLoop& loop, std::shared_ptr<WebSocketConnector> connector)
    : m_endpoint(std::move(endpoint)), m_loop(loop), m_connector(std::move(connector)),
      m_alive(std::make_shared<Voice*>(this))
{
}

// Nulling the shared pointer first turns callbacks that are still queued into no-ops. Events are
// cleared before close, so closing cannot call back into a half-destroyed object. Abandoned
// sockets need no close here, because stop has already asked for it.
Voice::~Voice()
{
    *m_alive = nullptr;
    for (const std::shared_ptr<Socket>& socket : m_abandoned) {
        m_loop.clearTimeout(socket->timer);
        socket->connection->events().clear();
    }
    if (m_socket) {
        m_loop.clearTimeout(m_socket->timer);
        m_socket->connection->events().clear();
        m_socket->connection->close();
    }
}

void Voice::send(const JSValue& value)
{
    // Without an open socket the message is dropped, not queued.
    if (!m_socket || m_socket->connection->readyState() != WebSocketState::open) return;
    std::optional<JSString> text = JSON::stringify(value);
    if (text) m_socket->connection->send(*text);
}

JSPromise<void> Voice::prepare(const JSString& key, const JSString& model)
{
    // A repeated call with the same key and model shares the promise of the socket that is
    // connecting or open. Any other call drops the current session, including its pending
    // segments.
    if (m_socket && m_socket->ready && m_key == key && m_model == model) {
        WebSocketState state = m_socket->connection->readyState();
        if (state == WebSocketState::connecting || state == WebSocketState::open) return *m_socket->ready;
    }
    stop();
    WebSocketConnector::Headers headers = {{"Authorization", JSString("Bearer ") + key}};
    // connect can throw, for instance on a malformed URL. m_socket, m_key and m_model are set only
    // afterwards, so a throw leaves the state that stop cleared.
    std::shared_ptr<WebSocketConnection> connection = m_connector->connect(m_endpoint, headers, m_loop);

    auto socket = std::make_shared<Socket>();
    socket->connection = connection;
    socket->ready.emplace(m_loop);
    m_socket = socket;
    m_key = key;
    m_model = model;

    // Callbacks hold the socket weakly; an abandoned socket stays in `m_abandoned` until
    // its close, so it still settles its own promise.
    std::weak_ptr<Voice*> alive = m_alive;
    std::weak_ptr<Socket> weakSocket = socket;
    // Wraps an event body so that it runs only while both the Voice and its socket exist. Holding
    // the socket strongly here would form a cycle, since the socket owns the connection that owns
    // these callbacks.
    auto with = [alive, weakSocket](auto body) {
        return [alive, weakSocket, body](auto&&... args) {
            std::shared_ptr<Voice*> voice = alive.lock();
            std::shared_ptr<Socket> socket = weakSocket.lock();
            if (!voice || !*voice || !socket) return;
            body(**voice, socket, args...);
        };
    };
    std::weak_ptr<Socket> timed = socket;
    // The limit covers the whole setup, not just the connection: the timer runs until
    // "session.updated" arrives, or until the socket fails or closes.
    socket->timer = m_loop.setTimeout(connectTimeout, [alive, timed] {
        std::shared_ptr<Voice*> voice = alive.lock();
        std::shared_ptr<Socket> socket = timed.lock();
        if (!voice || !*voice || !socket) return;
        socket->timer.reset();
        (*voice)->fail(socket, "Voice connection timed out");
    });

    WebSocketEvents& events = connection->events();
    // An open socket is not ready yet; its promise waits for the service to confirm these
    // settings.
    events.open = with([model](Voice& voice, const std::shared_ptr<Socket>& socket) {
        if (voice.isCurrent(socket)) voice.send(sessionUpdate(model));
    });
    events.message = with([](Voice& voice, const std::shared_ptr<Socket>& socket, const JSString& text) {
        voice.handleMessage(socket, text);
    });
    events.error = with([](Voice& voice, const std::shared_ptr<Socket>& socket, const JSError& error) {
        // This text must match what WebSocketClient::checkHandshake builds for a refused upgrade
        // with status 429.
        if (error.message == JSString("Unexpected server response: 429"))
            voice.fail(socket, OpenAIClient::limitReached);
        else
            voice.fail(socket, "Unable to connect to voice service");
    });
    events.close = with([](Voice& voice, const std::shared_ptr<Socket>& socket, int64_t, const JSString&) {
        voice.m_loop.clearTimeout(socket->timer);
        socket->timer.reset();
        socket->ready->reject(JSError("Voice connection closed"));
        std::weak_ptr<Voice*> owner = voice.m_alive;
        std::weak_ptr<Socket> done = socket;
        // Not now: this very callback belongs to the socket.
        voice.m_loop.post([owner, done] {
            std::shared_ptr<Voice*> alive = owner.lock();
            if (!alive || !*alive) return;
            auto& list = (*alive)->m_abandoned;
            std::shared_ptr<Socket> found = done.lock();
            list.erase(std::remove(list.begin(), list.end(), found), list.end());
        });
        // Closed listeners hear only of a configured socket that closes while current. After stop
        // or fail it is no longer current, so neither leads to a closed event.
        if (voice.isCurrent(socket)) {
            bool configured = socket->configured;
            voice.stop();
            if (configured) {
                auto listeners = voice.m_closedListeners;
                for (auto& listener : listeners)
                    listener();
            }
        }
    });
    return *socket->ready;
}

// Settles the socket's own promise even if it has been replaced, then ends the session only if it
// is current. Before configuration the rejected promise carries the failure; afterwards the error
// listeners do.
void Voice::fail(const std::shared_ptr<Socket>& socket, const JSString& text)
{
    m_loop.clearTimeout(socket->timer);
    socket->timer.reset();
    socket->ready->reject(JSError(text));
    if (!isCurrent(socket)) return;
    bool configured = socket->configured;
    stop();
    if (configured) emitError(JSError(text));
}

void Voice::emitError(const JSError& error)
{
    // With no listener, the error goes to the loop's uncaught exception handling and is not lost.
    if (m_errorListeners.empty()) {
        if (m_loop.uncaughtException)
            m_loop.uncaughtException(std::make_exception_ptr(error));
        else
            JSLoop::defaultUncaughtException(std::make_exception_ptr(error));
        return;
    }
    auto listeners = m_errorListeners;
    for (auto& listener : listeners)
        listener(error);
}

JSPromise<void> Voice::start(const JSString& key, const JSString& model)
{
    JSPromise<void> result(m_loop);
    JSPromise<void> ready(m_loop);
    try {
        // prepare reports some failures by throwing; callers of start see them as a rejected
        // promise instead.
        ready = prepare(key, model);
    } catch (...) {
        result.reject(std::current_exception());
        return result;
    }
    std::weak_ptr<Voice*> alive = m_alive;
    std::weak_ptr<Socket> socket = m_socket;
    ready.observe([alive, socket, result](const JSPromise<void>::Result& outcome) {
        if (!outcome.ok()) {
            result.reject(outcome.error());
            return;
        }
        std::shared_ptr<Voice*> voice = alive.lock();
        std::shared_ptr<Socket> current = socket.lock();
        // stop or another prepare may have run before this observer did, so readiness alone is not
        // enough. Recording starts only on the same, still open socket, with order counted from 0
        // again.
        if (voice && *voice && current && (*voice)->isCurrent(current) &&
            current->connection->readyState() == WebSocketState::open) {
            Voice& self = **voice;
            self.m_pending.clear();
            self.m_items.clear();
            self.m_order = 0;
            self.m_openSegment.reset();
            self.m_recording = true;
            result.resolve();
        } else {
            result.reject(JSError("Voice connection closed"));
        }
    });
    return result;
}

void Voice::begin(const JSValue& start)
{
    if (!m_recording) return;
    // The first segment gets order 0, the next 1. A second begin without a commit replaces the
    // open segment, and its number stays used.
    m_openSegment = JSObject{{"start", start}, {"order", m_order}};
    m_order += 1;
}

void Voice::append(const JSValue& audio)
{
    if (!m_recording) return;
    send(JSObject{{"type", "input_audio_buffer.append"}, {"audio", audio}});
}

void Voice::commit(const JSValue& end, const JSValue& lastVoicedAt)
{
    if (!m_openSegment) return;
    // When lastVoicedAt is undefined, the end of the segment stands in for it.
    JSObject segment =
        m_openSegment->merging(JSObject{{"end", end}, {"lastVoicedAt", lastVoicedAt.isUndefined() ? end : lastVoicedAt}});
    // Queued before the commit is sent, so that the segment is waiting when the service's
    // "committed" answer arrives.
    m_pending.push_back(segment);
    m_openSegment.reset();
    send(JSObject{{"type", "input_audio_buffer.commit"}});
}

void Voice::stop()
{
    // The socket is taken out of m_socket before it is closed, so events raised by the close find
    // it no longer current and cannot stop a later session.
    std::shared_ptr<Socket> socket = std::move(m_socket);
    m_socket.reset();
    m_key.reset();
    m_model.reset();
    m_recording = false;
    m_openSegment.reset();
    m_pending.clear();
    m_items.clear();
    if (socket) {
        // Socket callbacks hold it weakly, so this list keeps it alive until its close event
        // rejects a promise that is still waiting.
        if (socket->connection->readyState() != WebSocketState::closed) m_abandoned.push_back(socket);
        socket->connection->close();
    }
}

void Voice::handleMessage(const std::shared_ptr<Socket>& socket, const JSString& text)
{
    if (!isCurrent(socket)) return;
    JSValue value;
    try {
        value = JSON::parse(text);
    } catch (const JSError&) {
        return;
    }
    if (!value.isObject()) return;
    JSValue typeValue = value["type"];
    const JSString* type = typeValue.stringValue();
    if (!type) return;
    if (*type == JSString("session.updated")) {
        socket->configured = true;
        m_loop.clearTimeout(socket->timer);
        socket->timer.reset();
        socket->ready->resolve();
        return;
    }
    if (*type == JSString("error")) {
        JSValue error = value["error"];
        JSValue code = error["code"];
        if (code.stringValue() && *code.stringValue() == JSString("invalid_api_key")) {
            fail(socket, OpenAIClient::keyRejected);
        } else if (isBillingLimit(error)) {
            fail(socket, OpenAIClient::limitReached);
        } else {
            // The first of code and type that is present names the error: a null code with type
            // "server_error" gives "Voice error: server_error".
            JSValue named = !code.isNullish() ? code : !error["type"].isNullish() ? error["type"] : JSValue("unknown");
            fail(socket, JSString("Voice error: ") + named.jsString());
        }
        return;
    }
    // Setup answers and errors are handled above even when not recording; the segment messages
    // below need a running recording.
    if (!m_recording) return;
    JSValue itemId = orEmpty(value["item_id"]);
    if (*type == JSString("input_audio_buffer.committed")) {
        if (m_pending.empty()) return;
        // Commits are matched to answers by position. With orders 0 and 1 pending, the first
        // answer's item id takes order 0 and the second's takes order 1, whichever is transcribed
        // first.
        JSObject segment = m_pending.front();
        m_pending.erase(m_pending.begin());
        m_items.set(itemId, segment);
    } else if (*type == JSString("conversation.item.input_audio_transcription.delta")) {
        JSValue delta = orEmpty(value["delta"]);
        // Iterates over a copy, because a listener may register another one and reallocate the
        // vector.
        auto listeners = m_partialListeners;
        for (auto& listener : listeners)
            listener(delta);
    } else if (*type == JSString("conversation.item.input_audio_transcription.completed")) {
        JSValue segment = m_items.get(itemId);
        if (!segment.isObject()) return;
        // Removed before the listeners run, so a repeated completion for this item finds nothing
        // and is ignored.
        m_items.remove(itemId);
        JSObject finished = segment.objectValue()->merging(JSObject{{"text", orEmpty(value["transcript"])}});
        auto listeners = m_transcriptListeners;
        for (auto& listener : listeners)
            listener(finished);
    } else if (*type == JSString("conversation.item.input_audio_transcription.failed")) {
        JSValue segment = m_items.get(itemId);
        m_items.remove(itemId);
        if (!segment.isObject()) return;
        // A failed segment still reaches the transcript listeners, with empty text and an error,
        // so its order number does not go missing.
        JSObject finished =
            segment.objectValue()->merging(JSObject{{"text", JSString()}, {"error", transcriptionFailed}});
        auto listeners = m_transcriptListeners;
        for (auto& listener : listeners)
            listener(finished);
    }
}

void Voice::onPartial(std::function<void(const JSValue&)> listener) { m_partialListeners.push_back(std::move(listener)); }
void Voice::onTranscript(std::function<void(const JSObject&)> listener)
{
    m_transcriptListeners.push_back(std::move(listener));
}
void Voice::onError(std::function<void(const JSError&)> listener) { m_errorListeners.push_back(std::move(listener)); }
void Voice::onClosed(std::function<void()> listener) { m_closedListeners.push_back(std::move(listener)); }

} // namespace pemblit
