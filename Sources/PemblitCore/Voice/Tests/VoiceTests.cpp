/*
 * Drives a voice transcription session by hand, then checks the raw byte stream under it against
 * local sockets. The session half swaps the network for a fake connector: each connect adds a fake
 * socket, the test plays the server through it, and the session's callbacks append text to one
 * shared event list. Start promises settle through a manual loop, so a test runs that loop before
 * it reads an outcome. The stream half uses real sockets, with events collected under a mutex and
 * waited for with a time limit.
 */
#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/OpenAI/HeaderCheck.h"
#include "Support/LocalServer.h"
#include "PemblitCore/Voice/StreamTaskByteStream.h"
#include "PemblitCore/Voice/Voice.h"
#include "Support/LoopPump.h"

#include <gtest/gtest.h>

using namespace pemblit;
using namespace pemblit::testing;

namespace {

// The test plays the server by calling open, message, fail and closed, while the code under test
// sees the interface above them. Outgoing texts are stored and close calls counted. close()
// changes no state and fires nothing, so a close event arrives when the test calls closed().
class FakeSocket : public WebSocketConnection {
public:
    WebSocketState state = WebSocketState::connecting;
    WebSocketEvents callbacks;
    std::vector<std::string> sent;
    int closes = 0;

    WebSocketState readyState() const override { return state; }
    WebSocketEvents& events() override { return callbacks; }
    void send(const JSString& text) override { sent.push_back(text.utf8()); }
    void close() override { ++closes; }

    void open()
    {
        // The state changes before the callback runs, so a handler that asks readyState() sees the
        // new value. fail() and closed() keep the same order.
        state = WebSocketState::open;
        callbacks.open();
    }
    void message(const std::string& json) { callbacks.message(JSString(json)); }
    void fail(const std::string& text)
    {
        state = WebSocketState::closing;
        // Error and close handlers may be unassigned and are checked first. open() and message()
        // call theirs directly, so those must be assigned by then.
        if (callbacks.error) callbacks.error(JSError(text));
    }
    void closed()
    {
        state = WebSocketState::closed;
        // 1006 is the WebSocket code for a connection that ended without a close frame.
        if (callbacks.close) callbacks.close(1006, JSString());
    }
};

// Both vectors grow by one per successful connect, so headers[i] belongs to sockets[i]. The shared
// pointers kept here also keep replaced sockets alive, which lets a test fire late events on them.
class FakeConnector : public WebSocketConnector {
public:
    std::vector<std::shared_ptr<FakeSocket>> sockets;
    std::vector<Headers> headers;
    std::shared_ptr<WebSocketConnection> connect(const JSString&, const Headers& given, JSLoop&) override
    {
        // The check comes before anything is stored. A refused header therefore throws with no
        // socket added, and sockets.back() is still the one from the previous connect.
        if (std::optional<JSString> bad = HeaderCheck::firstInvalid(given)) throw JSError(*bad);
        headers.push_back(given);
        sockets.push_back(std::make_shared<FakeSocket>());
        return sockets.back();
    }
};

class VoiceSession : public ::testing::Test {
protected:
    JSLoop loop{0.0};
    std::shared_ptr<FakeConnector> connector = std::make_shared<FakeConnector>();
    Voice voice{"wss://service.test/v1/realtime?intent=transcription", loop, connector};
    std::vector<std::string> events;

    void SetUp() override
    {
        // All four callbacks write to the same list, so a test can compare the order of different
        // kinds of event as well as their text.
        voice.onPartial([this](const JSValue& delta) { events.push_back("partial " + delta.jsString().utf8()); });
        voice.onTranscript([this](const JSObject& item) { events.push_back(JSON::stringifyUTF8(JSValue(item))); });
        voice.onError([this](const JSError& error) { events.push_back("error " + error.message.utf8()); });
        voice.onClosed([this] { events.push_back("closed"); });
    }

    // Looks at the promise without waiting. A promise whose settling still needs the loop reads as
    // "pending", so run the loop first.
    static std::string outcome(const JSPromise<void>& promise)
    {
        auto settled = promise.settled();
        if (!settled) return "pending";
        return settled->ok() ? "ok" : describeError(settled->error());
    }

    // A started, configured, recording session.
    FakeSocket& started(JSPromise<void>* out = nullptr)
    {
        JSPromise<void> start = voice.start("sk", Voice::defaultModel);
        // start() has already connected at this point, so back() is this session's socket. The
        // returned reference stays valid because the connector keeps the pointer. The opening
        // leaves the configuration message as sent[0], and later sends count from index 1.
        FakeSocket& socket = *connector->sockets.back();
        socket.open();
        socket.message("{\"type\":\"session.updated\"}");
        loop.runUntilIdle();
        EXPECT_EQ(outcome(start), "ok");
        if (out) *out = start;
        return socket;
    }
};

} // namespace

TEST_F(VoiceSession, ConfiguresTheSessionOnOpen)
{
    // The promise must outlast the opening of the socket: it stays pending until the server
    // confirms with session.updated, which this test withholds.
    JSPromise<void> start = voice.start("sk-1", Voice::defaultModel);
    ASSERT_EQ(connector->sockets.size(), 1u);
    EXPECT_EQ(connector->headers[0], (WebSocketConnector::Headers{{"Authorization", "Bearer sk-1"}}));
    connector->sockets[0]->open();
    ASSERT_EQ(connector->sockets[0]->sent.size(), 1u);
    EXPECT_EQ(connector->sockets[0]->sent[0],
              "{\"type\":\"session.update\",\"session\":{\"type\":\"transcription\",\"audio\":{\"input\":{\"format\":"
              "{\"type\":\"audio/pcm\",\"rate\":24000},\"transcription\":{\"model\":\"gpt-live-transcribe\",\"delay\":"
              "\"low\",\"languages\":[\"en\"],\"prompt\":\"Software development and UI: padding, margin, border "
              "radius, toolbar, sidebar, React, SwiftUI, AppKit.\"},\"turn_detection\":null}}}}");
    // Both searches must land on the same position, so the longer text has to begin exactly where
    // the transcription object begins. A model other than the default gets a single "language" in
    // place of the delay, languages and prompt fields.
    EXPECT_EQ(JSON::stringifyUTF8(JSValue(Voice::sessionUpdate("other"))).find("\"transcription\":{\"model\":\"other\","
                                                                             "\"language\":\"en\"}"),
              JSON::stringifyUTF8(JSValue(Voice::sessionUpdate("other"))).find("\"transcription\":{"));
    loop.runUntilIdle();
    EXPECT_EQ(outcome(start), "pending");
    EXPECT_FALSE(voice.recording());
}

TEST_F(VoiceSession, TranscribesSegmentsCompletedOutOfOrder)
{
    FakeSocket& socket = started();
    voice.begin(100);
    voice.append("AAAA");
    // The second argument becomes lastVoicedAt. A default JSValue falls back to the end time, 200
    // here, while the null passed for the next segment is kept as null.
    voice.commit(200, JSValue());
    voice.begin(300);
    voice.commit(400, nullptr);
    EXPECT_EQ(voice.pending().size(), 2u);
    // Acknowledgements carry no segment number, so they are matched to pending segments in commit
    // order: i1 takes the segment from 100 to 200 and i2 the one from 300 to 400.
    socket.message("{\"type\":\"input_audio_buffer.committed\",\"item_id\":\"i1\"}");
    socket.message("{\"type\":\"input_audio_buffer.committed\",\"item_id\":\"i2\"}");
    socket.message("{\"type\":\"input_audio_buffer.committed\",\"item_id\":\"i3\"}"); // nothing pending
    socket.message("{\"type\":\"conversation.item.input_audio_transcription.delta\",\"delta\":\"sec\"}");
    // i2 finishes before i1 and is reported at once. Its "order" of 1 is what lets a listener put
    // the texts back in spoken order.
    socket.message("{\"type\":\"conversation.item.input_audio_transcription.completed\",\"item_id\":\"i2\","
                   "\"transcript\":\"second\"}");
    // A failed item is still reported, with empty text and an error, so its order number leaves no
    // gap.
    socket.message("{\"type\":\"conversation.item.input_audio_transcription.failed\",\"item_id\":\"i1\"}");
    // i9 was never tied to a segment, and the three messages after it are not JSON objects. None
    // of them may add an event or throw.
    socket.message("{\"type\":\"conversation.item.input_audio_transcription.completed\",\"item_id\":\"i9\"}");
    socket.message("not json");
    socket.message("[1]");
    socket.message("null");
    EXPECT_EQ(events, (std::vector<std::string>{
                          "partial sec",
                          "{\"start\":300,\"order\":1,\"end\":400,\"lastVoicedAt\":null,\"text\":\"second\"}",
                          "{\"start\":100,\"order\":0,\"end\":200,\"lastVoicedAt\":200,\"text\":\"\",\"error\":"
                          "\"Speech transcription failed. Please repeat that thought.\"}",
                      }));
    // Both segments have left the table, one by completing and one by failing. The four sends are
    // the configuration, one append and two commits.
    EXPECT_EQ(voice.items().size(), 0u);
    ASSERT_EQ(socket.sent.size(), 4u);
    EXPECT_EQ(socket.sent[1], "{\"type\":\"input_audio_buffer.append\",\"audio\":\"AAAA\"}");
    EXPECT_EQ(socket.sent[2], "{\"type\":\"input_audio_buffer.commit\"}");
}

TEST_F(VoiceSession, IgnoresAudioOutsideARecording)
{
    // Nothing has been started, so these calls must leave no segment behind and need no socket.
    voice.begin(1);
    voice.append("x");
    voice.commit(2, 3);
    EXPECT_FALSE(voice.openSegment());
    EXPECT_TRUE(voice.pending().empty());
    FakeSocket& socket = started();
    voice.begin(5);
    voice.stop();
    voice.append("x");
    // The one message is the session configuration. Stopping drops the open segment without a
    // commit, and the append after it sends nothing.
    EXPECT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(socket.closes, 1);
    EXPECT_FALSE(voice.openSegment());
}

TEST_F(VoiceSession, ReusesAndReplacesSockets)
{
    // An equal key and model share one connection and one promise. Changing the model closes the
    // old socket and opens another.
    JSPromise<void> first = voice.prepare("sk", "m");
    JSPromise<void> again = voice.prepare("sk", "m");
    EXPECT_TRUE(first == again);
    EXPECT_EQ(connector->sockets.size(), 1u);
    JSPromise<void> other = voice.prepare("sk", "m2");
    EXPECT_EQ(connector->sockets.size(), 2u);
    EXPECT_EQ(connector->sockets[0]->closes, 1);
    // The abandoned socket's aborted handshake settles only its own promise.
    connector->sockets[0]->fail("WebSocket was closed before the connection was established");
    connector->sockets[0]->closed();
    loop.runUntilIdle();
    // The socket's own error text is replaced by a general one for the user, and the newer promise
    // is untouched.
    EXPECT_EQ(outcome(first), "Unable to connect to voice service");
    EXPECT_EQ(outcome(other), "pending");
    EXPECT_TRUE(events.empty());
    // A start on a configured socket resolves without a new connection and numbers from 0.
    connector->sockets[1]->open();
    connector->sockets[1]->message("{\"type\":\"session.updated\"}");
    voice.start("sk", "m2");
    voice.begin(1);
    // Starting again on the same socket resets the numbering: begin(1) took order 0 in the first
    // recording, and begin(2) gets order 0 again.
    JSPromise<void> restart = voice.start("sk", "m2");
    loop.runUntilIdle();
    EXPECT_EQ(outcome(restart), "ok");
    EXPECT_EQ(connector->sockets.size(), 2u);
    voice.begin(2);
    EXPECT_EQ((*voice.openSegment())["order"], JSValue(0));
}

TEST_F(VoiceSession, ErrorsBeforeConfigurationRejectTheStartOnly)
{
    // Each error is the "error" member of a server message. Its code or type selects the text, a
    // numeric code such as 42 is turned into text, and a null error reads as "unknown".
    struct Case {
        std::string error;
        std::string text;
    } cases[] = {
        {"{\"code\":\"invalid_api_key\"}", "Pemblit's OpenAI key was rejected. Update Pemblit to the latest version."},
        {"{\"type\":\"insufficient_quota\"}", "Pemblit's OpenAI limit is reached. Try again later."},
        {"{\"code\":\"project_spend_limit_exceeded\"}", "Pemblit's OpenAI limit is reached. Try again later."},
        {"{\"code\":42}", "Voice error: 42"},
        {"{\"type\":\"server_error\"}", "Voice error: server_error"},
        {"null", "Voice error: unknown"},
    };
    for (const Case& c : cases) {
        JSPromise<void> start = voice.start("sk", "m");
        connector->sockets.back()->open();
        connector->sockets.back()->message("{\"type\":\"error\",\"error\":" + c.error + "}");
        loop.runUntilIdle();
        EXPECT_EQ(outcome(start), c.text);
        EXPECT_EQ(connector->sockets.back()->closes, 1);
    }
    JSPromise<void> refused = voice.start("sk", "m");
    // A refusal during the handshake has no JSON error, so the status in the socket's text is what
    // leads to the limit message.
    connector->sockets.back()->fail("Unexpected server response: 429");
    loop.runUntilIdle();
    EXPECT_EQ(outcome(refused), "Pemblit's OpenAI limit is reached. Try again later.");
    EXPECT_TRUE(events.empty());
    // start() turns the connector's exception into a rejected promise, whereas prepare() lets the
    // same exception through. Callers of prepare() must be ready to catch it.
    JSPromise<void> badKey = voice.start("sk\n", "m");
    loop.runUntilIdle();
    EXPECT_EQ(outcome(badKey), "Invalid character in header content [\"Authorization\"]");
    EXPECT_THROW(voice.prepare("sk\n", "m"), JSError);
}

TEST_F(VoiceSession, ErrorsAndClosesAfterConfigurationReachTheListeners)
{
    FakeSocket& first = started();
    first.message("{\"type\":\"error\",\"error\":{\"code\":\"invalid_api_key\"}}");
    EXPECT_EQ(events, (std::vector<std::string>{
                          "error Pemblit's OpenAI key was rejected. Update Pemblit to the latest version."}));
    EXPECT_FALSE(voice.recording());
    events.clear();
    FakeSocket& second = started();
    second.fail("read ECONNRESET");
    // The close that follows a failure adds no second event. A close with no failure before it, as
    // on the third socket, is reported as "closed".
    second.closed();
    EXPECT_EQ(events, (std::vector<std::string>{"error Unable to connect to voice service"}));
    events.clear();
    FakeSocket& third = started();
    third.closed();
    EXPECT_EQ(events, (std::vector<std::string>{"closed"}));
    loop.runUntilIdle();
}

TEST_F(VoiceSession, TimesOutAfterFifteenSeconds)
{
    JSPromise<void> start = voice.start("sk", "m");
    connector->sockets[0]->open();
    // The socket is open but unconfirmed, so the limit covers the wait for session.updated and not
    // just the connecting.
    loop.advance(14999);
    EXPECT_EQ(outcome(start), "pending");
    loop.advance(15000);
    EXPECT_EQ(outcome(start), "Voice connection timed out");
    EXPECT_EQ(connector->sockets[0]->closes, 1);
    EXPECT_TRUE(events.empty());
}

TEST(VoiceEndpoint, FollowsTheServiceSetting)
{
    {
        // http becomes ws with host and port kept, and the trailing slash is not doubled when the
        // path is added. The inner scope ends this setting before the next one is made.
        ScopedEnv base("PEMBLIT_OPENAI_URL", "http://127.0.0.1:8080/");
        EXPECT_EQ(Voice::defaultEndpoint(), JSString("ws://127.0.0.1:8080/v1/realtime?intent=transcription"));
    }
    ScopedEnv unset("PEMBLIT_OPENAI_URL", "");
    EXPECT_EQ(Voice::defaultEndpoint(), JSString("wss://api.openai.com/v1/realtime?intent=transcription"));
}

// The byte stream's own failures, against local sockets.
namespace {

// Collects one stream's events. The handler keeps a pointer to this object, so it must outlive the
// stream; the tests ensure that by declaring it first, as locals are destroyed in reverse order.
struct Recorded {
    std::mutex lock;
    std::vector<std::string> events;
    std::string data;
    StreamTaskByteStream::Handler handler()
    {
        return [this](const ByteStreamEvent& event) {
            std::lock_guard<std::mutex> guard(lock);
            switch (event.kind) {
            // Bytes are joined apart from the events, because the number of reads is not fixed.
            // wait() thus counts just errors, ends and closes.
            case ByteStreamEvent::Kind::data: data.append(event.bytes.begin(), event.bytes.end()); break;
            case ByteStreamEvent::Kind::error: events.push_back("error " + event.message); break;
            case ByteStreamEvent::Kind::end: events.push_back("end"); break;
            case ByteStreamEvent::Kind::closed: events.push_back("closed"); break;
            }
        };
    }
    // Waits (bounded) for `count` events.
    std::vector<std::string> wait(size_t count)
    {
        // Up to 2000 rounds of 5 ms, about ten seconds. The lock is released before each sleep so
        // the handler can add events.
        for (int i = 0; i < 2000; ++i) {
            {
                std::lock_guard<std::mutex> guard(lock);
                if (events.size() >= count) return events;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // On a timeout the events so far are returned, and the caller's comparison then shows what
        // was missing.
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
};

} // namespace

TEST(StreamFailures, UseNodeTexts)
{
    Recorded refused;
    int port = LocalServer::closedPort();
    StreamTaskByteStream a("127.0.0.1", port, false, refused.handler());
    EXPECT_EQ(refused.wait(2), (std::vector<std::string>{"error connect ECONNREFUSED 127.0.0.1:" + std::to_string(port),
                                                         "closed"}));
    Recorded unknown;
    // Names under .invalid are reserved and do not resolve, so the failure comes from the lookup,
    // before any TLS.
    StreamTaskByteStream b("no-such-host.invalid", 443, true, unknown.handler());
    EXPECT_EQ(unknown.wait(2),
              (std::vector<std::string>{"error getaddrinfo ENOTFOUND no-such-host.invalid", "closed"}));

    LocalServer resetting([](ServerConnection& connection) {
        connection.write("partial");
        // Waiting for the client's byte places the reset after the client has connected and
        // written.
        connection.readSome();
        connection.reset();
    });
    Recorded reset;
    StreamTaskByteStream c("127.0.0.1", resetting.port(), false, reset.handler());
    c.write({'x'}, nullptr);
    EXPECT_EQ(reset.wait(2), (std::vector<std::string>{"error read ECONNRESET", "closed"}));
    // Read without the lock, which works because "closed" has been seen and is the last event.
    EXPECT_EQ(reset.data, "partial");
}

TEST(StreamFailures, PeerEndThenOurEndCloses)
{
    LocalServer ending([](ServerConnection& connection) {
        connection.write("bye");
        connection.shutdownWrite();
        connection.waitForEnd();
    });
    Recorded peer;
    StreamTaskByteStream stream("127.0.0.1", ending.port(), false, peer.handler());
    // The peer has closed just its sending side, so the stream reports "end" and stays open until
    // our own end() is called.
    EXPECT_EQ(peer.wait(1), (std::vector<std::string>{"end"}));
    stream.end();
    // Repeating end(), or calling destroy() after the close, must add no further event.
    stream.end();
    EXPECT_EQ(peer.wait(2), (std::vector<std::string>{"end", "closed"}));
    stream.destroy();
    EXPECT_EQ(peer.wait(2).size(), 2u); // nothing after closed
    EXPECT_EQ(peer.data, "bye");
}
