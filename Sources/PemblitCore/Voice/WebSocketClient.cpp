/*
 * A WebSocket client that does its own handshake and framing on top of a byte stream. make checks
 * the URL and headers before a stream exists, then start writes the upgrade request. Stream events
 * return through Relay to handle on the loop, which feeds checkHandshake while connecting and
 * receive afterwards. Outgoing frames go through writeFrame, and their completions come back by
 * the same relay. m_readyState steers all of this, and emitClose ends it with a single close
 * event.
 */
#include "PemblitCore/Voice/WebSocketClient.h"

#include "PemblitCore/Engine/Shell/NodeBase64.h"

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/OpenAI/HeaderCheck.h"
#include "PemblitCore/Voice/SHA1.h"
#include "PemblitCore/Voice/StreamTaskByteStream.h"

#include <curl/curl.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace pemblit {

// Hands stream events and write completions to the loop while the client lives.
struct WebSocketClient::Relay {
    // Guards loop: the destructor clears it under this lock, so post cannot use the loop while the
    // client is letting go of it.
    std::mutex lock;
    JSLoop* loop = nullptr;
    std::weak_ptr<WebSocketClient> client;

    void post(std::function<void(WebSocketClient&)> body)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!loop) return;
        std::weak_ptr<WebSocketClient> target = client;
        // The client is looked up again when the task runs, since it may have been destroyed while
        // the task was queued.
        loop->post([target, body = std::move(body)] {
            if (std::shared_ptr<WebSocketClient> alive = target.lock()) body(*alive);
        });
    }
};

namespace {

// Supplies the handshake key and the frame masks, and throws rather than return bytes that were
// not filled.
std::vector<uint8_t> randomBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) throw JSError("Random bytes are not available");
    return bytes;
}

std::string lower(std::string text)
{
    // std::tolower is undefined for negative values, which a plain char above 0x7F can have, hence
    // the cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    size_t end = text.find_last_not_of(" \t");
    // For " websocket" followed by a tab, start is 1 and end is 9, so 9 characters remain.
    return text.substr(start, end - start + 1);
}

// Percent-encodes what may not stand in a request target as it is.
std::string encodedTarget(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // A double quote, 0x22, becomes "%22", and each byte of a UTF-8 character is encoded
        // separately. "%" itself passes through, so sequences that are already encoded are not
        // encoded twice.
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

std::shared_ptr<WebSocketConnector> WebSocketClient::connector()
{
    static std::shared_ptr<WebSocketConnector> shared = std::make_shared<Connector>();
    return shared;
}

std::shared_ptr<WebSocketConnection> WebSocketClient::Connector::connect(const JSString& url, const Headers& headers,
                                                                         JSLoop& loop)
{
    return WebSocketClient::make(url, headers, loop);
}

std::string WebSocketClient::base64(const uint8_t* bytes, size_t count)
{
    return NodeBase64::encode(bytes, count);
}

std::string WebSocketClient::acceptValue(const std::string& key)
{
    // The suffix is the constant set by the WebSocket protocol. checkHandshake compares this
    // result with the server's header to see that the answer belongs to our key.
    SHA1::Digest digest = SHA1::digest(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
    return base64(digest.data(), digest.size());
}

void WebSocketClient::validate(const Headers& headers)
{
    // start copies names and values into the request as they stand, so an unacceptable header has
    // to be stopped here.
    if (std::optional<JSString> message = HeaderCheck::firstInvalid(headers)) throw JSError(*message);
}

WebSocketClient::Target WebSocketClient::parse(const JSString& url)
{
    auto invalid = [&] { return JSError(JSString("Invalid URL: ") + url); };
    const std::string text = url.utf8();
    // Spaces and control characters are refused before libcurl sees the text, and so cannot end up
    // in the request line.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F) throw invalid();
    // libcurl reads "ws:///path" as the host "path"; a URL of these schemes names its host.
    const size_t authority = text.find("://");
    if (authority == std::string::npos || authority + 3 >= text.size() ||
        std::string_view("/?#").find(text[authority + 3]) != std::string_view::npos)
        throw invalid();

    // libcurl splits the URL; "ws" and "wss" are taken whether or not it speaks them itself.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        throw invalid();
    // Gives nullopt for a part the URL lacks. libcurl allocates the string, so it is copied and
    // released with curl_free.
    const auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char* value = nullptr;
        if (curl_url_get(handle.get(), which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
        std::string copy(value);
        curl_free(value);
        return copy;
    };
    const std::string scheme = lower(part(CURLUPART_SCHEME).value_or(""));
    if (scheme != "ws" && scheme != "wss") throw invalid();
    const std::string host = part(CURLUPART_HOST).value_or("");
    if (host.empty() || host == "[]") throw invalid();

    Target target;
    target.tls = scheme == "wss";
    const int defaultPort = target.tls ? 443 : 80;
    int port = defaultPort;
    if (const std::optional<std::string> portText = part(CURLUPART_PORT)) {
        // Five digits at most keep std::stoi within int; the check after it refuses 65536 to
        // 99999.
        if (portText->empty() || portText->size() > 5 ||
            !std::all_of(portText->begin(), portText->end(), ::isdigit))
            throw invalid();
        port = std::stoi(*portText);
        if (port > 65535) throw invalid();
    }
    target.port = port;
    // An IPv6 host comes back in its brackets, which the Host header keeps and the socket does not.
    target.host = host[0] == '[' ? host.substr(1, host.size() - 2) : host;
    // The default port is left out: "wss" on 443 sends the bare host, while 8443 sends the host
    // with ":8443".
    target.hostHeader = port == defaultPort ? host : host + ":" + std::to_string(port);

    const std::string path = part(CURLUPART_PATH).value_or("/");
    target.requestTarget = path.empty() ? "/" : encodedTarget(path);
    // The query goes back behind its "?". A fragment is not read at all, so it never reaches the
    // server.
    if (const std::optional<std::string> query = part(CURLUPART_QUERY))
        target.requestTarget += "?" + encodedTarget(*query);
    return target;
}

std::shared_ptr<WebSocketClient> WebSocketClient::make(const JSString& url, const Headers& headers, JSLoop& loop,
                                                       StreamFactory streams)
{
    // parse and validate throw before any stream is opened, so a bad URL or header costs no
    // connection.
    Target target = parse(url);
    validate(headers);
    std::vector<uint8_t> nonce = randomBytes(16);
    std::shared_ptr<WebSocketClient> client(new WebSocketClient(loop, base64(nonce.data(), nonce.size())));
    // Must come before start: the stream can report events from then on, and the relay drops them
    // while it has no client. The constructor cannot do this, as no shared_ptr exists yet.
    client->m_relay->client = client;
    client->start(target, headers, std::move(streams));
    return client;
}

WebSocketClient::WebSocketClient(JSLoop& loop, std::string key)
    : m_loop(loop), m_key(std::move(key)), m_relay(std::make_shared<Relay>())
{
    m_relay->loop = &loop;
}

WebSocketClient::~WebSocketClient()
{
    {
        // Cutting off the relay first means that whatever the stream still reports during destroy
        // is not posted.
        std::lock_guard<std::mutex> guard(m_relay->lock);
        m_relay->loop = nullptr;
    }
    if (m_stream) m_stream->destroy();
    m_loop.clearTimeout(m_closeTimer);
}

void WebSocketClient::start(const Target& target, const Headers& headers, StreamFactory streams)
{
    std::shared_ptr<Relay> relay = m_relay;
    // The handler holds the relay, not the client, so the stream does not keep its own owner
    // alive.
    StreamHandler handler = [relay](const ByteStreamEvent& event) {
        relay->post([event](WebSocketClient& client) { client.handle(event); });
    };
    if (streams)
        m_stream = streams(target.host, target.port, target.tls, std::move(handler));
    else
        m_stream = std::make_unique<StreamTaskByteStream>(target.host, target.port, target.tls, std::move(handler));

    std::string request = "GET " + target.requestTarget + " HTTP/1.1\r\n";
    for (const auto& [name, value] : headers)
        request += name.latin1() + ": " + value.latin1() + "\r\n";
    request += "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + m_key +
               "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nHost: " + target.hostHeader + "\r\n\r\n";
    // The outcome of this write shows in the answer (or its absence) instead.
    m_stream->write(std::vector<uint8_t>(request.begin(), request.end()), nullptr);
}

void WebSocketClient::handle(const ByteStreamEvent& event)
{
    // handshakeAbort and requestFailure drop the stream, so events that were already queued end
    // here.
    if (!m_stream) return;
    std::shared_ptr<WebSocketClient> self = shared_from_this(); // callbacks may let go of us
    using Kind = ByteStreamEvent::Kind;
    if (m_readyState == WebSocketState::connecting) {
        switch (event.kind) {
        case Kind::data:
            m_response.insert(m_response.end(), event.bytes.begin(), event.bytes.end());
            checkHandshake();
            // checkHandshake may have dropped the stream, so it is tested again.
            if (m_stream) m_stream->consumed(event.bytes.size());
            break;
        case Kind::error: requestFailure(JSString(event.message)); break;
        // A stream that ends before the handshake is complete counts as a failed request, with an
        // error as well as a close.
        case Kind::end:
        case Kind::closed: requestFailure("socket hang up"); break;
        }
        return;
    }
    switch (event.kind) {
    case Kind::data:
        receive(event.bytes);
        if (m_stream) m_stream->consumed(event.bytes.size());
        break;
    // Only the state changes here; the close event is left to the stream's closed event.
    case Kind::error:
        m_readyState = WebSocketState::closing;
        m_stream->destroy();
        break;
    // The peer will send no more, so receiving stops and our side is ended too.
    case Kind::end:
        m_readyState = WebSocketState::closing;
        m_receiving = false;
        m_stream->end();
        break;
    case Kind::closed:
        m_readyState = WebSocketState::closing;
        m_loop.clearTimeout(m_closeTimer);
        m_closeTimer.reset();
        emitClose();
        break;
    }
}

// Collects bytes until the blank line that ends the response head, then checks the head and opens
// the connection or aborts it. Called again for each chunk that arrives while connecting.
void WebSocketClient::checkHandshake()
{
    static const std::string blank = "\r\n\r\n";
    auto end = std::search(m_response.begin(), m_response.end(), blank.begin(), blank.end());
    if (end == m_response.end()) {
        // Without this limit a server that never sends the blank line would make the buffer grow
        // without end.
        if (m_response.size() > maxHandshake) handshakeAbort("Parse Error: Header overflow");
        return;
    }
    std::string head(m_response.begin(), end);
    // Bytes behind the blank line already belong to WebSocket frames and are kept for receive.
    std::vector<uint8_t> rest(end + 4, m_response.end());
    m_response.clear();
    // The limit is tested again because a long head can arrive complete in one chunk and pass by
    // the check above.
    if (head.size() > maxHandshake) {
        handshakeAbort("Parse Error: Header overflow");
        return;
    }

    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        size_t next = head.find("\r\n", start);
        lines.push_back(head.substr(start, next == std::string::npos ? std::string::npos : next - start));
        if (next == std::string::npos) break;
        start = next + 2;
    }
    std::vector<std::string> pieces;
    // Splits the status line at spaces, skipping runs of them: "HTTP/1.1 101 Switching Protocols"
    // puts "101" in pieces[1].
    for (size_t start = 0; start < lines[0].size();) {
        size_t space = lines[0].find(' ', start);
        if (space == std::string::npos) space = lines[0].size();
        if (space > start) pieces.push_back(lines[0].substr(start, space - start));
        start = space + 1;
    }
    int status = 0;
    // Fewer than 10 digits always fit an int. Anything else leaves status at 0, which is refused
    // below as an unexpected response.
    if (pieces.size() > 1 && !pieces[1].empty() && pieces[1].size() < 10 &&
        std::all_of(pieces[1].begin(), pieces[1].end(), ::isdigit))
        status = std::stoi(pieces[1]);

    std::vector<std::pair<std::string, std::string>> fields;
    auto field = [&](const std::string& name) -> std::optional<std::string> {
        for (const auto& [n, v] : fields)
            if (n == name) return v;
        return std::nullopt;
    };
    for (size_t i = 1; i < lines.size(); ++i) {
        size_t colon = lines[i].find(':');
        if (colon == std::string::npos) continue;
        std::string name = lower(trimmed(lines[i].substr(0, colon)));
        std::string value = trimmed(lines[i].substr(colon + 1));
        auto existing = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; });
        // A repeated header is joined with a comma, so two "Upgrade: websocket" lines give
        // "websocket, websocket" and fail the check below.
        if (existing != fields.end())
            existing->second += ", " + value;
        else
            fields.emplace_back(name, value);
    }

    std::optional<std::string> failure;
    std::optional<std::string> upgrade = field("upgrade");
    std::optional<std::string> accept = field("sec-websocket-accept");
    // Status comes first, so a refused upgrade reports its number whatever its headers are. Voice
    // compares this text for 429.
    if (status != 101)
        failure = "Unexpected server response: " + std::to_string(status);
    else if (!upgrade || lower(*upgrade) != "websocket")
        failure = "Invalid Upgrade header";
    else if (!accept || *accept != acceptValue(m_key))
        failure = "Invalid Sec-WebSocket-Accept header";
    else if (field("sec-websocket-protocol"))
        failure = "Server sent a subprotocol but none was requested";
    else if (field("sec-websocket-extensions"))
        failure = "Server sent a Sec-WebSocket-Extensions header but no extension was requested";
    if (failure) {
        handshakeAbort(JSString(*failure));
        return;
    }

    // Set before the callback, because send drops text unless the state is open and Voice sends
    // its settings from there.
    m_readyState = WebSocketState::open;
    if (m_events.open) m_events.open();
    if (!rest.empty()) {
        std::weak_ptr<WebSocketClient> weak = weak_from_this();
        // Frames that came along with the response are read on a later tick, after the open
        // callback has returned.
        m_loop.nextTick([weak, rest] {
            if (std::shared_ptr<WebSocketClient> client = weak.lock()) client->receive(rest);
        });
    }
}

void WebSocketClient::handshakeAbort(const JSString& text)
{
    m_readyState = WebSocketState::closing;
    if (m_stream) m_stream->destroy();
    m_stream.reset();
    std::weak_ptr<WebSocketClient> weak = weak_from_this();
    // close can lead here directly, so the events wait for the next tick and do not run inside the
    // caller's own call. The weak pointer means they are skipped if the client is released first,
    // which is why Voice holds on to abandoned sockets.
    m_loop.nextTick([weak, text] {
        std::shared_ptr<WebSocketClient> client = weak.lock();
        if (!client) return;
        client->m_readyState = WebSocketState::closing;
        client->emitError(text);
        client->emitClose();
    });
}

void WebSocketClient::requestFailure(const JSString& text)
{
    // Unlike handshakeAbort this emits at once, since it is reached from handle, in a task of its
    // own on the loop.
    if (m_stream) m_stream->destroy();
    m_stream.reset();
    m_readyState = WebSocketState::closing;
    emitError(text);
    emitClose();
}

void WebSocketClient::emitError(const JSString& text)
{
    // sendFailure and frameFailure test this flag, so a connection that breaks in several ways at
    // once reports its first error only.
    m_errorEmitted = true;
    if (m_events.error) m_events.error(JSError(text));
}

void WebSocketClient::emitClose()
{
    if (m_closeEmitted) return;
    m_closeEmitted = true;
    // Already closed when the callback runs, so Voice::stop sees that and does not put the socket
    // among the abandoned ones.
    m_readyState = WebSocketState::closed;
    if (m_events.close) m_events.close(m_closeCode, m_closeReason);
}

void WebSocketClient::send(const JSString& text)
{
    if (m_readyState != WebSocketState::open) return;
    std::string bytes = text.utf8();
    writeFrame(1, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void WebSocketClient::writeFrame(int opcode, const std::vector<uint8_t>& payload, std::function<void(bool)> completion)
{
    if (!m_stream) return;
    std::vector<uint8_t> frame;
    // At most 14 bytes precede the payload: 2 of header, 8 of extended length and 4 of mask.
    frame.reserve(payload.size() + 14);
    // The high bit marks the final frame; each message goes out whole, in a single frame.
    frame.push_back(static_cast<uint8_t>(0x80 | opcode));
    size_t length = payload.size();
    // The length takes the shortest of three forms. 100 fits the second byte; 300 is sent as
    // marker 126 and the bytes 0x01 0x2C; 70000 is sent as marker 127 and eight bytes ending in
    // 0x01 0x11 0x70. The 0x80 bit says that the payload is masked.
    if (length <= 125) {
        frame.push_back(static_cast<uint8_t>(0x80 | length));
    } else if (length <= 65535) {
        frame.push_back(0x80 | 126);
        frame.push_back(static_cast<uint8_t>(length >> 8));
        frame.push_back(static_cast<uint8_t>(length));
    } else {
        frame.push_back(0x80 | 127);
        for (int i = 7; i >= 0; --i)
            frame.push_back(static_cast<uint8_t>(static_cast<uint64_t>(length) >> (8 * i)));
    }
    // The protocol requires a client to mask each frame with fresh random bytes. Payload byte 5 is
    // combined with mask byte 1.
    std::vector<uint8_t> mask = randomBytes(4);
    frame.insert(frame.end(), mask.begin(), mask.end());
    for (size_t i = 0; i < length; ++i)
        frame.push_back(payload[i] ^ mask[i % 4]);
    std::shared_ptr<Relay> relay = m_relay;
    m_stream->write(std::move(frame), [relay, completion](bool ok) {
        // A successful write that nobody waits for needs no trip through the loop; a failed one
        // always makes it, so that sendFailure runs.
        if (ok && !completion) return;
        relay->post([ok, completion](WebSocketClient& client) {
            if (!ok) client.sendFailure();
            if (completion) completion(ok);
        });
    });
}

void WebSocketClient::sendFailure()
{
    if (m_readyState == WebSocketState::closed) return;
    std::shared_ptr<WebSocketClient> self = shared_from_this();
    if (m_readyState == WebSocketState::open) {
        m_readyState = WebSocketState::closing;
        std::weak_ptr<WebSocketClient> weak = weak_from_this();
        // Destroys the stream if it has not closed by itself within closeTimeout.
        m_closeTimer = m_loop.setTimeout(closeTimeout, [weak] {
            std::shared_ptr<WebSocketClient> client = weak.lock();
            if (client && client->m_stream) client->m_stream->destroy();
        });
    }
    endStream();
    if (!m_errorEmitted) emitError("write EPIPE");
}

void WebSocketClient::endStream()
{
    if (m_stream) m_stream->end();
}

// What happens depends on the state: while connecting the handshake is aborted, when open a close
// frame starts the closing exchange, and while closing the stream is ended once that exchange is
// complete.
void WebSocketClient::close(std::optional<int> code, const std::vector<uint8_t>& reason)
{
    switch (m_readyState) {
    case WebSocketState::connecting:
        handshakeAbort("WebSocket was closed before the connection was established");
        return;
    case WebSocketState::open: {
        std::vector<uint8_t> payload;
        if (code) {
            // The code goes high byte first: 1000 is sent as 0x03 0xE8. Without a code the payload
            // stays empty and the reason is not sent.
            payload.push_back(static_cast<uint8_t>(*code >> 8));
            payload.push_back(static_cast<uint8_t>(*code));
            payload.insert(payload.end(), reason.begin(), reason.end());
        }
        std::weak_ptr<WebSocketClient> weak = weak_from_this();
        writeFrame(8, payload, [weak](bool ok) {
            std::shared_ptr<WebSocketClient> client = weak.lock();
            if (!client || !ok) return;
            client->m_closeFrameSent = true;
            // Our side ends only after the peer's close frame has come too, unless the receiver
            // failed and can no longer read one.
            if (client->m_closeFrameReceived || client->m_receiverFailed) client->endStream();
        });
        m_readyState = WebSocketState::closing;
        m_loop.clearTimeout(m_closeTimer);
        // Bounds the wait for a peer that never answers the close frame.
        m_closeTimer = m_loop.setTimeout(closeTimeout, [weak] {
            std::shared_ptr<WebSocketClient> client = weak.lock();
            if (client && client->m_stream) client->m_stream->destroy();
        });
        return;
    }
    case WebSocketState::closing:
        // Reached when the peer's close frame answers ours: receive calls close again, and with
        // both frames exchanged the stream can end.
        if (m_closeFrameSent && (m_closeFrameReceived || m_receiverFailed)) endStream();
        return;
    case WebSocketState::closed: return;
    }
}

void WebSocketClient::receive(const std::vector<uint8_t>& bytes)
{
    if (!m_receiving) return;
    std::shared_ptr<WebSocketClient> self = shared_from_this();
    m_receiver.append(bytes.data(), bytes.size());
    // Callbacks can close the connection and a close frame ends receiving, so the flag is tested
    // before each frame.
    while (m_receiving) {
        FrameReceiver::Result result;
        try {
            result = m_receiver.nextFrame();
        } catch (const FrameError& error) {
            frameFailure(error.message, error.code);
            return;
        }
        if (const auto* progress = std::get_if<FrameReceiver::Progress>(&result)) {
            // An incomplete frame stays in m_receiver until more bytes arrive.
            if (*progress == FrameReceiver::Progress::needMore) return;
            continue;
        }
        FrameReceiver::Frame& frame = std::get<FrameReceiver::Frame>(result);
        using Kind = FrameReceiver::Frame::Kind;
        switch (frame.kind) {
        case Kind::text:
            // Text has to be valid UTF-8, and 1007 is the protocol's close code for data that is
            // not. Binary frames skip this check but reach the same message callback.
            if (!JSString::isValidUTF8(frame.payload.data(), frame.payload.size())) {
                frameFailure("Invalid WebSocket frame: invalid UTF-8 sequence", 1007);
                return;
            }
            [[fallthrough]];
        case Kind::binary:
            if (m_events.message) m_events.message(JSString::fromUTF8(frame.payload.data(), frame.payload.size()));
            break;
        case Kind::ping:
            // A peer that pings faster than its socket takes our answers gets only the latest
            // one answered, so pongs never pile up in memory.
            if (m_readyState == WebSocketState::open && m_pongsInFlight < maxPongsInFlight) {
                ++m_pongsInFlight;
                std::weak_ptr<WebSocketClient> weak = weak_from_this();
                // Opcode 10 is a pong and must carry the ping's payload. The count goes down when
                // the write completes, whether it succeeded or not.
                writeFrame(10, frame.payload, [weak](bool) {
                    if (auto client = weak.lock()) --client->m_pongsInFlight;
                });
            }
            break;
        case Kind::pong: break;
        case Kind::close:
            m_closeFrameReceived = true;
            m_closeCode = frame.code;
            m_closeReason = JSString::fromUTF8(frame.payload.data(), frame.payload.size());
            // Nothing after a close frame may be processed, even if it arrived in the same chunk.
            m_receiving = false;
            // 1005 stands for a close frame without a code and may not itself be sent, so the
            // answer is empty; any other code is echoed with its reason.
            if (frame.code == 1005)
                close(std::nullopt, {});
            else
                close(frame.code, frame.payload);
            break;
        }
    }
}

void WebSocketClient::frameFailure(const std::string& message, int code)
{
    // Both flags are set before close, which then ends the stream once our close frame is written,
    // without waiting for the peer's. The error follows only if none has been reported.
    m_receiving = false;
    m_receiverFailed = true;
    close(code, {});
    if (!m_errorEmitted) emitError(JSString(message));
}

} // namespace pemblit
