/*
 * Checks the WebSocket client from its opening request to its close, at the level of bytes. Most
 * tests put it on a fake stream: the client's writes land in a shared log, and the test feeds
 * stream events to the handler the client supplied, running the loop after each one. Callbacks
 * append text to one list, so order and number of reports are compared together. The last tests
 * use real local servers on other threads, over TLS and plain TCP, with a pump that runs the loop
 * until a condition holds.
 */
#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/Voice/WebSocketClient.h"
#include "Support/LocalServer.h"
#include "ServerFrames.h"
#include "Support/LoopPump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace pemblit;
using namespace pemblit::testing;

namespace {

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct ClientFrame {
    int opcode;
    size_t lengthBytes; // 0, 2 or 8 extra length bytes
    std::string payload;
};

// Unmasks the frames a client wrote.
std::vector<ClientFrame> clientFrames(const Bytes& bytes)
{
    // Expects whole frames, since the length in each header is used as it stands. A frame is at
    // least two bytes of header, hence the loop condition.
    std::vector<ClientFrame> out;
    size_t i = 0;
    while (i + 2 <= bytes.size()) {
        int opcode = bytes[i] & 15;
        // The top bit of the first byte marks a final frame, and that of the second marks a masked
        // one. The client does not fragment, and the protocol requires it to mask what it sends.
        EXPECT_TRUE(bytes[i] & 0x80);
        EXPECT_TRUE(bytes[i + 1] & 0x80);
        uint64_t length = bytes[i + 1] & 0x7F;
        size_t at = i + 2, extra = 0;
        // Values up to 125 are the length itself. 126 means that the next two bytes hold it, high
        // byte first: 0x00 0x7E gives 126. 127 means that eight bytes do.
        if (length == 126) {
            length = uint64_t(bytes[at]) << 8 | bytes[at + 1];
            extra = 2;
        } else if (length == 127) {
            length = 0;
            for (int k = 0; k < 8; ++k)
                length = length << 8 | bytes[at + k];
            extra = 8;
        }
        // The four mask bytes follow the length. For "hi" the header takes 2 bytes, the mask 4 and
        // the payload 2, so the next frame starts 8 bytes on.
        at += extra;
        const uint8_t* mask = &bytes[at];
        at += 4;
        std::string payload;
        for (uint64_t k = 0; k < length; ++k)
            payload.push_back(static_cast<char>(bytes[at + k] ^ mask[k % 4]));
        out.push_back({opcode, extra, payload});
        i = at + length;
    }
    return out;
}

// Records what the client does to its stream. The log is shared with the test because the client
// owns the stream itself, and the counts must stay readable whatever the client does with it.
class FakeStream : public ByteStream {
public:
    struct Log {
        Bytes request;
        Bytes frames;
        int writes = 0;
        int ends = 0;
        int destroys = 0;
        bool failWrites = false;
        // Completions held back, as a peer that never reads would hold back a real socket.
        bool holdCompletions = false;
        std::vector<std::function<void(bool)>> held;
    };
    FakeStream(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    void write(Bytes bytes, std::function<void(bool)> completion) override
    {
        // The first write of a log is taken as the HTTP request and later ones as frames. A test
        // that opens a second client and reads its request therefore needs a new log.
        Bytes& into = m_log->writes++ == 0 ? m_log->request : m_log->frames;
        into.insert(into.end(), bytes.begin(), bytes.end());
        // Unless held, a completion runs inside write(), before it returns, and reports failure
        // when failWrites is set.
        if (completion && m_log->holdCompletions)
            m_log->held.push_back(std::move(completion));
        else if (completion)
            completion(!m_log->failWrites);
    }
    void end() override { ++m_log->ends; }
    void destroy() override { ++m_log->destroys; }

private:
    std::shared_ptr<Log> m_log;
};

// Holds one client at a time along with the parts around it. The stream factory passed to the
// client captures the target it was asked for and the event handler, which is the test's way in.
class WebSocketOverFakeStream : public ::testing::Test {
public:
    JSLoop loop{0.0};
    std::shared_ptr<FakeStream::Log> log = std::make_shared<FakeStream::Log>();
    WebSocketClient::StreamHandler handler;
    std::string host;
    int port = 0;
    bool tls = false;
    std::vector<std::string> seen;
    std::shared_ptr<WebSocketClient> client;

    void open(const std::string& url = "wss://service.test/v1/realtime?intent=transcription",
              WebSocketClient::Headers headers = {{"Authorization", "Bearer k"}})
    {
        client = WebSocketClient::make(JSString(url), headers, loop,
                                       [this](const std::string& h, int p, bool t, WebSocketClient::StreamHandler s) {
                                           host = h;
                                           port = p;
                                           tls = t;
                                           handler = std::move(s);
                                           return std::make_unique<FakeStream>(log);
                                       });
        WebSocketEvents& events = client->events();
        // Assigned after make() returns. Nothing is missed, because the fake stream produces no
        // event until the test delivers one.
        events.open = [this] { seen.push_back("open"); };
        events.message = [this](const JSString& text) { seen.push_back("message " + text.utf8()); };
        events.error = [this](const JSError& error) { seen.push_back("error " + error.message.utf8()); };
        events.close = [this](int64_t code, const JSString& reason) {
            seen.push_back("close " + std::to_string(code) + " " + reason.utf8());
        };
    }
    void deliver(const ByteStreamEvent& event)
    {
        // Running the loop straight after the event lets the client's reactions finish before the
        // test checks them.
        handler(event);
        loop.runUntilIdle();
    }
    void data(const Bytes& bytes) { deliver(ByteStreamEvent::data(bytes)); }
    void data(const std::string& text) { data(bytesOf(text)); }
    // Builds a valid answer to the current client, so open() must come first: the accept value
    // depends on that client's key. Extra header lines go before the blank line and must each end
    // in CRLF.
    std::string answer(const std::string& extra = "")
    {
        return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Accept: " +
               WebSocketClient::acceptValue(client->key()) + "\r\n" + extra + "\r\n";
    }
    void handshake()
    {
        open();
        data(answer());
        ASSERT_EQ(client->readyState(), WebSocketState::open);
    }
};

} // namespace

TEST_F(WebSocketOverFakeStream, SendsTheOpeningRequest)
{
    open("wss://service.test/v1/realtime?intent=transcription");
    EXPECT_EQ(host, "service.test");
    // The URL names no port, so wss gives 443. The key is 16 bytes in Base64, which takes 24
    // characters.
    EXPECT_EQ(port, 443);
    EXPECT_TRUE(tls);
    EXPECT_EQ(client->key().size(), 24u);
    EXPECT_EQ(std::string(log->request.begin(), log->request.end()),
              "GET /v1/realtime?intent=transcription HTTP/1.1\r\nAuthorization: Bearer k\r\n"
              "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + client->key() +
                  "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nHost: service.test\r\n\r\n");
    EXPECT_EQ(client->readyState(), WebSocketState::connecting);

    log = std::make_shared<FakeStream::Log>();
    open("ws://[::1]:8080");
    // The brackets of an IPv6 address are dropped for connecting but kept in the Host header. An
    // empty path is requested as "/".
    EXPECT_EQ(host, "::1");
    EXPECT_EQ(port, 8080);
    EXPECT_FALSE(tls);
    std::string request(log->request.begin(), log->request.end());
    EXPECT_EQ(request.rfind("GET / HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(request.find("\r\nHost: [::1]:8080\r\n"), std::string::npos);

    // How the URL's parts become the request line and the Host header.
    struct Case {
        const char* url;
        const char* requestLine;
        const char* hostHeader;
    };
    // User details and the fragment are left out, and the host keeps its letter case. Port 80 is
    // the default for ws and is omitted, while 8443 is kept. "/x/../y" is reduced to "/y", and é
    // is sent as its UTF-8 bytes, %C3%A9.
    const Case cases[] = {
        {"WSS://User:pw@Service.test/a?b=1#frag", "GET /a?b=1 HTTP/1.1", "Host: Service.test"},
        {"ws://h.test:80/x/../y", "GET /y HTTP/1.1", "Host: h.test"},
        {"wss://h.test:8443?q", "GET /?q HTTP/1.1", "Host: h.test:8443"},
        {"ws://h.test/caf\u00e9", "GET /caf%C3%A9 HTTP/1.1", "Host: h.test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        log = std::make_shared<FakeStream::Log>();
        open(c.url);
        const std::string sent(log->request.begin(), log->request.end());
        EXPECT_EQ(sent.substr(0, sent.find("\r\n")), c.requestLine);
        EXPECT_NE(sent.find(std::string("\r\n") + c.hostHeader + "\r\n"), std::string::npos) << sent;
    }
}

TEST_F(WebSocketOverFakeStream, RefusesBadURLsAndHeaders)
{
    // Wrong scheme, missing host, unparsable text and a port above 65535 all throw to the caller
    // instead of reaching the error callback.
    for (const char* url : {"https://x.test/", "ws://", "ws:///path", "not a url", "ws://host:99999/"}) {
        try {
            open(url);
            ADD_FAILURE() << url;
        } catch (const JSError& error) {
            EXPECT_EQ(error.message.utf8(), std::string("Invalid URL: ") + url);
        }
    }
    try {
        open("wss://x.test/", {{"Authorization", "Bearer sk-1\n"}});
        ADD_FAILURE();
    } catch (const JSError& error) {
        EXPECT_EQ(error.message.utf8(), "Invalid character in header content [\"Authorization\"]");
    }
    // A tab and characters up to U+00FF fit in a header byte and pass. U+0100 is the first that
    // does not fit.
    EXPECT_NO_THROW(WebSocketClient::validate({{"A", JSString(u"\t caf\u00e9 ~")}}));
    EXPECT_THROW(WebSocketClient::validate({{"A", JSString(u"\u0100")}}), JSError);
}

TEST_F(WebSocketOverFakeStream, OpensOnAValidAnswerSplitOverReads)
{
    open();
    std::string whole = answer();
    // Twenty bytes end inside the headers, so nothing may be reported yet.
    data(whole.substr(0, 20));
    EXPECT_TRUE(seen.empty());
    Bytes rest = bytesOf(whole.substr(20)) + Bytes{};
    Bytes hello = serverFrame(0x81, "hello");
    // The frame arrives in the same read as the end of the headers. Bytes after the blank line
    // must be handed on as frames, and "open" must come before the message.
    rest.insert(rest.end(), hello.begin(), hello.end());
    data(rest);
    EXPECT_EQ(seen, (std::vector<std::string>{"open", "message hello"}));
}

TEST_F(WebSocketOverFakeStream, FailsBadAnswers)
{
    // The answer is a function because some cases need the key of a client that does not exist
    // until open() has run.
    struct Case {
        std::function<std::string(WebSocketOverFakeStream&)> answer;
        std::string error;
    } cases[] = {
        {[](auto&) { return std::string("HTTP/1.1 429 Too Many\r\n\r\n"); }, "Unexpected server response: 429"},
        {[](auto&) { return std::string("garbage\r\n\r\n"); }, "Unexpected server response: 0"},
        {[](auto& t) { return t.answer("Upgrade: websocket\r\n"); }, "Invalid Upgrade header"},
        {[](auto&) { return std::string("HTTP/1.1 101 OK\r\nUpgrade: websocket\r\nSec-WebSocket-Accept: x\r\n\r\n"); },
         "Invalid Sec-WebSocket-Accept header"},
        {[](auto& t) { return t.answer("Sec-WebSocket-Protocol: chat\r\n"); },
         "Server sent a subprotocol but none was requested"},
        {[](auto& t) { return t.answer("Sec-WebSocket-Extensions: permessage-deflate\r\n"); },
         "Server sent a Sec-WebSocket-Extensions header but no extension was requested"},
        {[](auto&) { return std::string(70000, 'h'); }, "Parse Error: Header overflow"},
    };
    for (Case& c : cases) {
        seen.clear();
        log = std::make_shared<FakeStream::Log>();
        open();
        data(c.answer(*this));
        // No closed event is delivered here, so the client reports the close by itself, after the
        // error. Exactly one of each is expected.
        EXPECT_EQ(seen, (std::vector<std::string>{"error " + c.error, "close 1006 "}));
        EXPECT_EQ(log->destroys, 1);
        EXPECT_EQ(client->readyState(), WebSocketState::closed);
    }
}

TEST_F(WebSocketOverFakeStream, FailsWhileConnecting)
{
    open();
    deliver(ByteStreamEvent::error("connect ECONNREFUSED 127.0.0.1:9"));
    EXPECT_EQ(seen, (std::vector<std::string>{"error connect ECONNREFUSED 127.0.0.1:9", "close 1006 "}));
    seen.clear();
    open();
    // An end before the answer counts as an error. After the handshake an end alone produces none.
    deliver(ByteStreamEvent::end());
    EXPECT_EQ(seen, (std::vector<std::string>{"error socket hang up", "close 1006 "}));
    seen.clear();
    open();
    // Closing before the handshake is done is reported as a failure, and the second call adds
    // nothing.
    client->close();
    client->close();
    loop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"error WebSocket was closed before the connection was established",
                                              "close 1006 "}));
}

TEST_F(WebSocketOverFakeStream, FramesTextWithEveryLengthForm)
{
    handshake();
    client->send("hi");
    // 126 is the first length that needs the two-byte form, and 65536 the first that does not fit
    // in it and needs eight.
    client->send(JSString(std::string(126, 'a')));
    client->send(JSString(std::string(65536, 'b')));
    std::vector<ClientFrame> frames = clientFrames(log->frames);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].opcode, 1);
    EXPECT_EQ(frames[0].payload, "hi");
    EXPECT_EQ(frames[1].lengthBytes, 2u);
    EXPECT_EQ(frames[1].payload.size(), 126u);
    EXPECT_EQ(frames[2].lengthBytes, 8u);
    EXPECT_EQ(frames[2].payload, std::string(65536, 'b'));
}

TEST_F(WebSocketOverFakeStream, AnswersPingsBetweenFragments)
{
    handshake();
    // 0x01 is a text frame without the final bit, 0x00 a continuation and 0x80 the last
    // continuation. 0x89 is a ping, which may come between fragments. It must be answered at once
    // without disturbing the message being joined.
    Bytes bytes = serverFrame(0x01, "one ");
    for (const Bytes& next : {serverFrame(0x89, "beat"), serverFrame(0x00, "two "), serverFrame(0x80, "three")})
        bytes.insert(bytes.end(), next.begin(), next.end());
    data(bytes);
    EXPECT_EQ(seen, (std::vector<std::string>{"open", "message one two three"}));
    std::vector<ClientFrame> frames = clientFrames(log->frames);
    ASSERT_EQ(frames.size(), 1u);
    // Opcode 10 is a pong, which has to carry the ping's own payload.
    EXPECT_EQ(frames[0].opcode, 10);
    EXPECT_EQ(frames[0].payload, "beat");
}

TEST_F(WebSocketOverFakeStream, PingsFasterThanTheSocketTakesPongsAreNotAllAnswered)
{
    handshake();
    log->holdCompletions = true;
    Bytes pings;
    for (int i = 0; i < 1000; ++i)
        pings = pings + serverFrame(0x89, "p" + std::to_string(i));
    data(pings);
    // With no write completing, two pongs go out and the other 998 pings are dropped, not queued.
    // Otherwise a peer that sends pings and does not read could make the client's memory grow.
    EXPECT_EQ(clientFrames(log->frames).size(), 2u);
    // Once the socket takes them, later pings are answered again.
    for (auto& completion : log->held)
        completion(true);
    log->held.clear();
    loop.runUntilIdle();
    data(serverFrame(0x89, "later"));
    std::vector<ClientFrame> frames = clientFrames(log->frames);
    // The third frame is the answer to "later", which shows that the skipped pings are not made up
    // for.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames.back().payload, "later");
}

TEST_F(WebSocketOverFakeStream, EchoesThePeersClose)
{
    handshake();
    // The first two bytes are the close code, high byte first: 0x0F * 256 + 0xA1 is 3840 + 161, or
    // 4001. The literal is split because "d" would otherwise be read as part of the hex escape.
    data(serverFrame(0x88, std::string("\x0F\xA1" "done", 6)));
    // The state is still closing after the reply. The close callback, with the peer's code and
    // reason, belongs to the end of the stream.
    EXPECT_EQ(client->readyState(), WebSocketState::closing);
    std::vector<ClientFrame> frames = clientFrames(log->frames);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, 8);
    EXPECT_EQ(frames[0].payload, std::string("\x0F\xA1" "done", 6));
    EXPECT_EQ(log->ends, 1); // both close frames crossed
    deliver(ByteStreamEvent::end());
    deliver(ByteStreamEvent::closed());
    EXPECT_EQ(seen, (std::vector<std::string>{"open", "close 4001 done"}));
}

TEST_F(WebSocketOverFakeStream, EmptyCloseIsAnsweredEmpty)
{
    handshake();
    data(serverFrame(0x88, ""));
    std::vector<ClientFrame> frames = clientFrames(log->frames);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, "");
    deliver(ByteStreamEvent::closed());
    // 1005 means that no code was given. It is a value for the local callback and is not sent, so
    // the reply has no payload.
    EXPECT_EQ(seen.back(), "close 1005 ");
}

TEST_F(WebSocketOverFakeStream, InvalidTextEndsWith1007)
{
    handshake();
    // A binary frame is passed on as text, with the bad byte replaced by U+FFFD. A text frame with
    // the same byte is a protocol error and ends the connection.
    data(serverFrame(0x82, "bin\xFF"));
    EXPECT_EQ(seen.back(), "message bin\xEF\xBF\xBD");
    data(serverFrame(0x81, "bad\xFF"));
    std::vector<ClientFrame> frames = clientFrames(log->frames);
    ASSERT_EQ(frames.size(), 1u);
    // 0x03EF is 1007, the code for data that does not match its type.
    EXPECT_EQ(frames[0].payload, std::string("\x03\xEF", 2));
    EXPECT_EQ(seen.back(), "error Invalid WebSocket frame: invalid UTF-8 sequence");
    deliver(ByteStreamEvent::closed());
    // The peer sent no close frame, so the callback gets 1006 and not the 1007 that was sent out.
    EXPECT_EQ(seen.back(), "close 1006 ");
}

TEST_F(WebSocketOverFakeStream, ClosesOnceAndTimesOut)
{
    handshake();
    client->close();
    client->close();
    // Once closing has begun, texts are discarded silently. The single frame counted below is the
    // close frame.
    client->send("dropped");
    EXPECT_EQ(clientFrames(log->frames).size(), 1u);
    EXPECT_EQ(log->destroys, 0);
    // The peer has 30 seconds to answer the close before the stream is destroyed. Destroying it
    // reports nothing; the callback waits for the stream's closed event.
    loop.advance(29999);
    EXPECT_EQ(log->destroys, 0);
    loop.advance(30000);
    EXPECT_EQ(log->destroys, 1);
    deliver(ByteStreamEvent::closed());
    EXPECT_EQ(seen, (std::vector<std::string>{"open", "close 1006 "}));
}

TEST_F(WebSocketOverFakeStream, FailedWriteReportsEPIPEOnce)
{
    handshake();
    log->failWrites = true;
    client->send("a");
    client->send("b");
    loop.runUntilIdle();
    // Both writes fail, but the error is reported once. The state stays at closing because the
    // stream has not yet said that it is closed.
    EXPECT_EQ(seen, (std::vector<std::string>{"open", "error write EPIPE"}));
    EXPECT_EQ(client->readyState(), WebSocketState::closing);
}

TEST_F(WebSocketOverFakeStream, StreamFailureWhileOpenClosesWithoutError)
{
    handshake();
    // While connecting the same kind of event gives an error callback. Once open, it destroys the
    // stream and shows up just as a close with 1006.
    deliver(ByteStreamEvent::error("read ECONNRESET"));
    EXPECT_EQ(log->destroys, 1);
    deliver(ByteStreamEvent::closed());
    EXPECT_EQ(seen, (std::vector<std::string>{"open", "close 1006 "}));
}

// A real exchange over TLS with a local server.
TEST(WebSocketOverTLS, HandshakeMessageAndClose)
{
    ScopedEnv trusted("PEMBLIT_CA_FILE", TestCertificate::shared().pemPath());
    // The server's function runs on another thread, so the strings it shares with the test are
    // written and read under this lock.
    std::mutex lock;
    std::string requestHead, received;
    LocalServer server(
        [&](ServerConnection& connection) {
            std::string head = connection.readHead();
            size_t at = head.find("Sec-WebSocket-Key: ");
            // "Sec-WebSocket-Key: " is 19 characters long and the key after it 24.
            std::string key = head.substr(at + 19, 24);
            {
                std::lock_guard<std::mutex> guard(lock);
                requestHead = head;
            }
            connection.write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Accept: " + WebSocketClient::acceptValue(key) + "\r\n\r\n");
            Bytes hello = serverFrame(0x81, "{\"type\":\"hello\"}");
            connection.write(std::string(hello.begin(), hello.end()));
            // Reads one masked frame by hand: two header bytes, four mask bytes, then the payload.
            // This handles lengths up to 125, enough for the 5 bytes of "reply".
            std::string header = connection.readExact(2);
            std::string mask = connection.readExact(4);
            std::string payload = connection.readExact(static_cast<unsigned char>(header[1]) & 0x7F);
            for (size_t i = 0; i < payload.size(); ++i)
                payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
            {
                std::lock_guard<std::mutex> guard(lock);
                received = payload;
            }
            // 0x03E8 is 1000, a normal close, and the code the client's callback must receive.
            Bytes close = serverFrame(0x88, std::string("\x03\xE8", 2));
            connection.write(std::string(close.begin(), close.end()));
            connection.waitForEnd();
        },
        true);
    JSLoop loop(0.0);
    LoopPump pump(loop);
    std::vector<std::string> seen;
    auto client = WebSocketClient::make(JSString("wss://localhost:" + std::to_string(server.port()) + "/socket"),
                                        {}, loop);
    client->events().message = [&](const JSString& text) {
        seen.push_back("message " + text.utf8());
        client->send("reply");
    };
    client->events().error = [&](const JSError& error) { seen.push_back("error " + error.message.utf8()); };
    client->events().close = [&](int64_t code, const JSString&) { seen.push_back("close " + std::to_string(code)); };
    ASSERT_TRUE(pump.until([&] { return client->readyState() == WebSocketState::closed; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"message {\"type\":\"hello\"}", "close 1000"}));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(received, "reply");
    EXPECT_NE(requestHead.find("\r\nHost: localhost:" + std::to_string(server.port()) + "\r\n"), std::string::npos);
}

// Trust failures end the connection with one error: an untrusted certificate, and a trusted
// file that cannot be loaded (which fails every fetch just the same).
TEST(WebSocketOverTLS, TrustFailuresEndTheConnection)
{
    const std::string missing = TestCertificate::shared().pemPath() + ".missing";
    const struct {
        std::string trusted, error;
    } cases[] = {
        {"", "self-signed certificate"},
        {missing, "Unable to load the trusted certificate file " + missing},
    };
    for (const auto& c : cases) {
        ScopedEnv trusted("PEMBLIT_CA_FILE", c.trusted);
        // The server's function does nothing, because the connection has to fail before any
        // request could be answered.
        LocalServer server([](ServerConnection&) {}, true);
        JSLoop loop(0.0);
        LoopPump pump(loop);
        std::vector<std::string> seen;
        auto client = WebSocketClient::make(JSString("wss://127.0.0.1:" + std::to_string(server.port())), {}, loop);
        client->events().error = [&](const JSError& error) { seen.push_back(error.message.utf8()); };
        ASSERT_TRUE(pump.until([&] { return client->readyState() == WebSocketState::closed; }));
        // Comparing the whole list also rules out a second error for the same failure.
        EXPECT_EQ(seen, std::vector<std::string>{c.error}) << c.trusted;
    }
}

// A peer that floods faster than the loop reads is held back by the socket, not by memory:
// while the loop is not run, the server gets only a bounded amount written.
TEST(WebSocketOverTCP, AFloodingPeerIsHeldBackWhileTheLoopIsBehind)
{
    // 128 MiB: more than the loopback socket buffers (up to 32 MiB received, 4 MiB sent) can hold.
    constexpr size_t frames = 4096;
    const std::string payload(32 * 1024, 'x');
    // Starts from an empty frame and writes the two-byte length form by hand. 32768 is 0x8000, so
    // the bytes 0x80 and 0x00 follow the 126, and a frame takes 32772 bytes in all.
    Bytes one = serverFrame(0x82, "");
    one[1] = 126;
    one.push_back(static_cast<uint8_t>(payload.size() >> 8));
    one.push_back(static_cast<uint8_t>(payload.size()));
    one.insert(one.end(), payload.begin(), payload.end());
    const std::string frame(one.begin(), one.end());
    // Both values cross threads: the server counts the frames it has written, and the test tells
    // it when to begin.
    std::atomic<size_t> written{0};
    std::atomic<bool> flood{false};
    LocalServer server(
        [&](ServerConnection& connection) {
            std::string head = connection.readHead();
            std::string key = head.substr(head.find("Sec-WebSocket-Key: ") + 19, 24);
            connection.write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Accept: " + WebSocketClient::acceptValue(key) + "\r\n\r\n");
            // The flood starts once the test has stopped running the loop.
            while (!flood)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (size_t i = 0; i < frames; ++i) {
                // A failed write means that the client has gone. Returning here lets the server's
                // function finish before all frames are sent.
                if (!connection.write(frame)) return;
                ++written;
            }
            connection.waitForEnd();
        },
        false);
    JSLoop loop(0.0);
    LoopPump pump(loop);
    size_t received = 0;
    auto client = WebSocketClient::make(JSString("ws://127.0.0.1:" + std::to_string(server.port())), {}, loop);
    client->events().message = [&](const JSString&) { ++received; };
    const bool opened = pump.until([&] { return client->readyState() == WebSocketState::open; });
    // Set before the assertion, which leaves the test when it fails. In the other order a failed
    // opening would keep the server's function waiting for the flag forever.
    flood = true;
    ASSERT_TRUE(opened);

    // Without the loop running, the writer stalls once the stream pauses and the socket buffers fill.
    size_t before = 0;
    // The writer counts as stalled after 20 checks in a row, 25 ms apart, with no new frame, which
    // is about half a second. Any progress sets the count back to zero, and having written all
    // frames ends the wait at once.
    for (int still = 0; still < 20;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        const size_t now = written;
        still = now == before ? still + 1 : 0;
        before = now;
        if (now == frames) break;
    }
    // The limit is half of the 128 MiB on offer, so at most 2047 of the 4096 frames may have been
    // written.
    EXPECT_LT(written.load() * frame.size(), 64u * 1024 * 1024);

    // Once the loop catches up, reading goes on.
    const size_t stalledAt = written;
    // Both conditions are needed: messages received could come from what was already buffered,
    // while a growing write count shows that the server was released.
    EXPECT_TRUE(pump.until([&] { return received > 200 && written > stalledAt; }));
    // Dropping the client closes the socket, which ends the server's writing.
    client.reset();
}
