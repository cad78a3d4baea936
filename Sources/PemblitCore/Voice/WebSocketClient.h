#pragma once

// WebSocketClient: the helper's own WebSocket client (RFC 6455, client side) over a byte
// stream, with the event model of a Node.js WebSocket: a ready state and open, message,
// error and close callbacks that always run on the loop, the error callback at most once
// and the close callback last, exactly once.
//
// Clients are shared objects (`make`); stream events and write completions are posted to
// the loop and hold the client weakly, so a client that is let go simply goes quiet.

#include "PemblitCore/Clients/WebSocketConnection.h"
#include "PemblitCore/Clients/WebSocketConnector.h"
#include "PemblitCore/JS/JSLoop.h"
#include "PemblitCore/Voice/ByteStream.h"
#include "PemblitCore/Voice/ByteStreamEvent.h"
#include "PemblitCore/Voice/FrameReceiver.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pemblit {

class WebSocketClient : public WebSocketConnection, public std::enable_shared_from_this<WebSocketClient> {
public:
    using Headers = WebSocketConnector::Headers;
    using StreamHandler = std::function<void(const ByteStreamEvent&)>;
    // Opens the byte stream under a client: host, port, TLS and the handler of its events.
    using StreamFactory =
        std::function<std::unique_ptr<ByteStream>(const std::string& host, int port, bool tls, StreamHandler)>;

    // The real connector: a client over a TCP (and, for wss, TLS) stream.
    class Connector : public WebSocketConnector {
    public:
        std::shared_ptr<WebSocketConnection> connect(const JSString& url, const Headers& headers,
                                                     JSLoop& loop) override;
    };
    static std::shared_ptr<WebSocketConnector> connector();

    // Validates, opens the stream and sends the opening request. Throws a JSError for a
    // bad URL ("Invalid URL: " + url) or a header value with a forbidden character.
    static std::shared_ptr<WebSocketClient> make(const JSString& url, const Headers& headers, JSLoop& loop,
                                                 StreamFactory streams = {});
    ~WebSocketClient() override;

    // "Invalid character in header content ["name"]" for the first bad value.
    static void validate(const Headers& headers);
    // base64(SHA-1(key + the RFC 6455 GUID)).
    static std::string acceptValue(const std::string& key);
    static std::string base64(const uint8_t* bytes, size_t count);
    // The largest opening answer accepted; a longer one fails the connection.
    static constexpr size_t maxHandshake = 65536;
    static constexpr double closeTimeout = 30000;

    WebSocketState readyState() const override { return m_readyState; }
    WebSocketEvents& events() override { return m_events; }
    void send(const JSString& text) override;
    void close() override { close(std::nullopt, {}); }

    const std::string& key() const { return m_key; }

private:
    struct Relay;
    struct Target {
        std::string host;
        int port = 0;
        bool tls = false;
        std::string hostHeader;
        std::string requestTarget;
    };

    WebSocketClient(JSLoop& loop, std::string key);
    static Target parse(const JSString& url);
    void start(const Target& target, const Headers& headers, StreamFactory streams);

    void handle(const ByteStreamEvent& event);
    void checkHandshake();
    void handshakeAbort(const JSString& text);
    void requestFailure(const JSString& text);
    void emitError(const JSString& text);
    void emitClose();
    void writeFrame(int opcode, const std::vector<uint8_t>& payload, std::function<void(bool)> completion = {});
    void sendFailure();
    void close(std::optional<int> code, const std::vector<uint8_t>& reason);
    void receive(const std::vector<uint8_t>& bytes);
    void frameFailure(const std::string& message, int code);
    void endStream();

    JSLoop& m_loop;
    WebSocketEvents m_events;
    WebSocketState m_readyState = WebSocketState::connecting;
    std::unique_ptr<ByteStream> m_stream;
    std::string m_key;
    std::vector<uint8_t> m_response;
    FrameReceiver m_receiver;
    bool m_receiving = true;
    bool m_receiverFailed = false;
    bool m_closeFrameSent = false;
    int m_pongsInFlight = 0;
    static constexpr int maxPongsInFlight = 2;
    bool m_closeFrameReceived = false;
    int64_t m_closeCode = 1006;
    JSString m_closeReason;
    std::optional<JSLoop::Timer> m_closeTimer;
    bool m_errorEmitted = false;
    bool m_closeEmitted = false;
    std::shared_ptr<Relay> m_relay;
};

} // namespace pemblit
