/*
 * Checks the recording wrappers that sit between a driver and a child process, a web socket or a
 * fetch, and write a transcript line for what crosses. A fake lies beneath the wrapper: the test
 * sets handlers on the wrapper, fires events on the fake, then compares what the driver saw, what
 * the fake was asked to do and what the file holds. Handlers must be set before the fake's events
 * are fired. The transcript may differ from the traffic, through redaction, shortening or
 * re-serialised JSON, but the traffic itself must pass unchanged.
 */
#include "PemblitCore/Clients/FetchError.h"
#include "PemblitCore/Engine/Shell/RecordingConnector.h"
#include "PemblitCore/Engine/Shell/RecordingSpawner.h"
#include "PemblitCore/Engine/Shell/SHA256Hex.h"
#include "ShellTestSupport.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace pemblit;
using namespace pemblit::testing;

namespace {

using Bytes = ChildProcessEvents::Bytes;

// Does nothing by itself. It logs the calls that reach it in order, and the test plays the process
// by invoking the handlers in ev.
class FakeChild : public ChildProcess {
public:
    ChildProcessEvents& events() override { return ev; }
    void write(const JSString& text) override { calls.push_back("write " + text.utf8()); }
    void end(const std::optional<JSString>& text) override
    {
        // Ending without text and ending with text leave different entries, "end" and "end last"
        // for example, so a lost argument would show.
        calls.push_back(text ? "end " + text->utf8() : "end");
    }
    bool kill(int32_t signal) override
    {
        calls.push_back("kill " + std::to_string(signal));
        return killResult;
    }
    ChildProcessEvents ev;
    std::vector<std::string> calls;
    // What kill reports back. Tests change it to see that the wrapper hands on the answer of the
    // wrapped child.
    bool killResult = true;
};

class FakeSpawner : public ProcessSpawner {
public:
    std::shared_ptr<ChildProcess> spawn(const JSString& command, const std::vector<JSString>& args,
                                        const SpawnOptions& options, JSLoop&) override
    {
        // Throws before seen and last are touched, so a refused spawn leaves no trace in the fake
        // either.
        if (refuse)
            throw JSError("The argument 'args[0]' must be a string without null bytes. Received 'a\\x00'");
        seen = {command, args, options};
        last = std::make_shared<FakeChild>();
        return last;
    }
    struct Seen {
        JSString command;
        std::vector<JSString> args;
        SpawnOptions options;
    } seen;
    // Shared with the wrapper, so a test can still fire events after the driver has dropped its
    // child. Another spawn replaces it.
    std::shared_ptr<FakeChild> last;
    bool refuse = false;
};

// Tests write state directly and call the handlers in ev to imitate the far end.
class FakeSocket : public WebSocketConnection {
public:
    WebSocketState readyState() const override { return state; }
    WebSocketEvents& events() override { return ev; }
    // Keeps the first 20 bytes only, enough to recognise a long audio message without repeating it
    // in the expectation.
    void send(const JSString& text) override { calls.push_back("send " + text.utf8().substr(0, 20)); }
    void close() override { calls.push_back("close"); }
    WebSocketEvents ev;
    WebSocketState state = WebSocketState::connecting;
    std::vector<std::string> calls;
};

class FakeConnector : public WebSocketConnector {
public:
    std::shared_ptr<WebSocketConnection> connect(const JSString& url, const Headers& headers,
                                                 JSLoop&) override
    {
        // Refuses other schemes before storing anything, which gives the tests a connect that
        // throws.
        if (!url.startsWith("wss://")) throw JSError(JSString("Invalid URL: ") + url);
        seenHeaders = headers;
        last = std::make_shared<FakeSocket>();
        return last;
    }
    Headers seenHeaders;
    std::shared_ptr<FakeSocket> last;
};

class RecordingDoublesTest : public ::testing::Test {
protected:
    // The members read here, file and loop, are already initialised when the constructor body
    // runs, so the three pointers can be filled in.
    RecordingDoublesTest()
    {
        transcript = HelperTranscript::open(file, false, loop);
        spawner = std::make_shared<FakeSpawner>();
        connector = std::make_shared<FakeConnector>();
    }
    // Reads the file at the time of the call and drops the "t" member, so whole lines can be
    // compared with fixed text.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const JSValue& line : readLines(file))
            out.push_back(compact(JSValue(line.objectValue()->without({"t"}))));
        return out;
    }
    // Called from inside event handlers to find out how many lines had been written by the time
    // the driver was told.
    size_t lineCount() const { return readLines(file).size(); }

    TempFolder folder;
    std::string file = folder / "transcript.jsonl";
    JSLoop loop{0};
    std::shared_ptr<HelperTranscript> transcript;
    std::shared_ptr<FakeSpawner> spawner;
    std::shared_ptr<FakeConnector> connector;
};

TEST_F(RecordingDoublesTest, AMissingProgramIsRecordedAsSpawnThenSpawnErrorThenClose)
{
    RecordingSpawner recording(spawner, transcript);
    SpawnOptions options;
    options.cwd = JSString("/work");
    // The child gets exactly the helper's own environment, which is why the recorded difference is
    // empty in its three parts.
    options.environment = RecordingSpawner::currentEnvironment();
    auto child = recording.spawn("nosuchcmd", {"a", "b c"}, options, loop);
    EXPECT_EQ(spawner->seen.command, JSString("nosuchcmd"));
    EXPECT_EQ(spawner->seen.args, (std::vector<JSString>{"a", "b c"}));
    EXPECT_EQ(spawner->seen.options.cwd, options.cwd);

    std::vector<std::string> seen;
    // These handlers belong to the recording child. The events below are fired on the fake beneath
    // it, so reaching them means passing through the recorder.
    child->events().error = [&](const JSError& error) {
        seen.push_back("error " + error.message.utf8() + " after " + std::to_string(lineCount()) + " lines");
    };
    child->events().close = [&](std::optional<int32_t> code, std::optional<JSString> signal) {
        // 99 would mean that the code was missing; the expected -2 shows that a negative code is
        // passed on as it is.
        seen.push_back("close " + std::to_string(code.value_or(99)) + " " +
                       (signal ? signal->utf8() : "none") + " after " + std::to_string(lineCount()) +
                       " lines");
    };
    spawner->last->ev.error(JSError("spawn nosuchcmd ENOENT"));
    spawner->last->ev.close(-2, std::nullopt);

    // The error was made from a message alone, so the "code" member of the spawnError line comes
    // from the ENOENT in its text.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  R"({"k":"spawn","p":1,"command":"nosuchcmd","args":["a","b c"],"cwd":"/work",)"
                  R"("env":{"added":{},"changed":[],"removed":[]}})",
                  R"({"k":"spawnError","p":1,"error":{"name":"Error","message":"spawn nosuchcmd ENOENT",)"
                  R"("code":"ENOENT"}})",
                  R"({"k":"close","p":1,"code":-2,"signal":null})",
              }));
    // The line is written before the driver hears of the event. Spawn and spawnError make 2 lines
    // when the error handler runs, and the close line makes 3 when the close handler runs.
    EXPECT_EQ(seen, (std::vector<std::string>{"error spawn nosuchcmd ENOENT after 2 lines",
                                              "close -2 none after 3 lines"}));
}

TEST_F(RecordingDoublesTest, ARefusedSpawnLeavesNoLineAndUsesNoNumber)
{
    RecordingSpawner recording(spawner, transcript);
    spawner->refuse = true;
    // The explicit length of 2 keeps the zero character in the argument; without it the view would
    // end after the "a".
    EXPECT_THROW(recording.spawn("codex", {JSString(std::u16string_view(u"a\0", 2))}, {}, loop), JSError);
    EXPECT_TRUE(lines().empty());
    spawner->refuse = false;
    // The cast gives access to p(), which the general child interface does not offer.
    auto child =
        std::dynamic_pointer_cast<RecordingSpawner::RecordedChild>(recording.spawn("codex", {}, {}, loop));
    ASSERT_TRUE(child);
    // The spawn that threw must not have used up a number, so the first successful one is still 1.
    EXPECT_EQ(child->p(), 1);
    // rfind with position 0 tests for a prefix. The rest of the line is left out because it lists
    // the difference from the real environment of the machine, which varies.
    EXPECT_EQ(lines().front().rfind(R"({"k":"spawn","p":1,"command":"codex","args":[],)", 0), 0u);
    EXPECT_EQ(lines().front().find("cwd"), std::string::npos) << "no cwd when none is given";
}

TEST_F(RecordingDoublesTest, EnvironmentIsRecordedAsChangesAgainstTheHelpersOwn)
{
    ::setenv("PEMBLIT_TEST_DROPPED", "1", 1);
    ::setenv("PEMBLIT_TEST_SAME", "same", 1);
    SpawnOptions options;
    // Taken after the two variables were set, so both start out in the child's copy. The one left
    // alone must then appear in none of the three lists.
    options.environment = RecordingSpawner::currentEnvironment();
    options.environment.erase("PEMBLIT_TEST_DROPPED");
    // Only the name of a changed variable is recorded, so neither the old nor the new path ends up
    // in the file.
    options.environment["PATH"] = "/opt/agents/bin:" + options.environment["PATH"].utf8();
    options.environment["PEMBLIT_TEST_ADDED_B"] = "b";
    // Redaction has two triggers. This harmless name carries a value that looks like a key; the
    // next two have ordinary values under names with TOKEN and password in them, the latter in
    // lower case.
    options.environment["PEMBLIT_TEST_ADDED_A"] = "sk-abcdefgh12";
    options.environment["PEMBLIT_TEST_API_TOKEN"] = "plain";
    options.environment["pemblit_test_password"] = "hunter2";
    RecordingSpawner recording(spawner, transcript);
    // The two test variables stay set until this call is done, since the child's environment is
    // compared with that of the running process.
    recording.spawn("claude", {}, options, loop);
    ::unsetenv("PEMBLIT_TEST_DROPPED");
    ::unsetenv("PEMBLIT_TEST_SAME");

    JSValue env = readLines(file).front()["env"];
    EXPECT_EQ(compact(env), R"({"added":{"PEMBLIT_TEST_ADDED_A":"[redacted]","PEMBLIT_TEST_ADDED_B":"b",)"
                            R"("PEMBLIT_TEST_API_TOKEN":"[redacted]","pemblit_test_password":"[redacted]"},)"
                            R"("changed":["PATH"],"removed":["PEMBLIT_TEST_DROPPED"]})");

    // The four names differ in value, so they are all reported. By code unit, B (0x42) comes
    // before Z (0x5A), _ (0x5F) and a (0x61), whereas an order that ignores case would put a
    // first.
    SpawnOptions::Environment own{{"B", "1"}, {"a", "1"}, {"Z", "1"}, {"_", "1"}};
    SpawnOptions::Environment child{{"a", "2"}, {"_", "2"}, {"Z", "2"}, {"B", "2"}};
    EXPECT_EQ(compact(RecordingSpawner::environmentChanges(child, own)["changed"]), R"(["B","Z","_","a"])")
        << "sorted by code units";
}

TEST_F(RecordingDoublesTest, OutputReachesTheDriverUnchangedWhileLinesCarryDecodedText)
{
    RecordingSpawner recording(spawner, transcript);
    auto child = recording.spawn("codex", {"app-server"}, {}, loop);
    std::vector<Bytes> out;
    std::vector<Bytes> err;
    child->events().stdout = [&](const Bytes& bytes) { out.push_back(bytes); };
    child->events().stderr = [&](const Bytes& bytes) { err.push_back(bytes); };
    // The two bytes of one UTF-8 character, 0xC3 0xA9, are split over two chunks. The driver gets
    // them as they came, but the transcript decodes chunk by chunk, so both lines show a
    // replacement character (EF BF BD) instead.
    Bytes first{'h', 0xC3};
    Bytes second{0xA9, '\n'};
    // A chunk that is a single JSON text is recorded in compact form, here as
    // {"id":1,"result":{}}. The next chunk holds two texts on separate lines, is not valid JSON as
    // a whole, and is recorded as it stands.
    std::string json = R"({ "id" : 1, "result" : {} })";
    std::string lines2 = "{\"a\":1}\n{\"b\":2}\n";
    spawner->last->ev.stdout(first);
    spawner->last->ev.stdout(second);
    spawner->last->ev.stdout(Bytes(json.begin(), json.end()));
    spawner->last->ev.stdout(Bytes(lines2.begin(), lines2.end()));
    spawner->last->ev.stderr(Bytes{'w', 'a', 'r', 'n'});
    // Compares raw chunks, so joining, splitting or re-encoding them on the way to the driver
    // would fail here.
    EXPECT_EQ(out, (std::vector<Bytes>{first, second, Bytes(json.begin(), json.end()),
                                       Bytes(lines2.begin(), lines2.end())}));
    EXPECT_EQ(err, (std::vector<Bytes>{Bytes{'w', 'a', 'r', 'n'}}));
    std::vector<std::string> recorded = lines();
    // One spawn line, four for stdout and one for stderr.
    ASSERT_EQ(recorded.size(), 6u);
    EXPECT_EQ(recorded[1], "{\"k\":\"stdout\",\"p\":1,\"data\":\"h\xEF\xBF\xBD\"}");
    EXPECT_EQ(recorded[2], "{\"k\":\"stdout\",\"p\":1,\"data\":\"\xEF\xBF\xBD\\n\"}");
    EXPECT_EQ(recorded[3], R"({"k":"stdout","p":1,"data":"{\"id\":1,\"result\":{}}"})");
    EXPECT_EQ(recorded[4], R"({"k":"stdout","p":1,"data":"{\"a\":1}\n{\"b\":2}\n"})");
    EXPECT_EQ(recorded[5], R"({"k":"stderr","p":1,"data":"warn"})");
}

TEST_F(RecordingDoublesTest, InputAndKillAreRecordedBeforeTheyArePassedOn)
{
    RecordingSpawner recording(spawner, transcript);
    auto child = recording.spawn("claude", {}, {}, loop);
    child->write("{\"type\":\"user\"}\n");
    child->end();
    child->end(JSString("last"));
    // The wrapped child refuses this kill. The caller sees false, yet the kill line is written
    // just the same.
    spawner->last->killResult = false;
    EXPECT_FALSE(child->kill(SIGTERM));
    spawner->last->killResult = true;
    EXPECT_TRUE(child->kill(SIGKILL));
    // A number without a known signal name is recorded as "SIG" plus the number, and the child
    // still receives 200.
    EXPECT_TRUE(child->kill(200));
    // The child gets the text with its line feed, although the transcript line below lacks it.
    EXPECT_EQ(spawner->last->calls, (std::vector<std::string>{"write {\"type\":\"user\"}\n", "end",
                                                              "end last", "kill 15", "kill 9", "kill 200"}));
    std::vector<std::string> recorded = lines();
    // Drops the spawn line, which is not the subject here.
    recorded.erase(recorded.begin());
    EXPECT_EQ(recorded, (std::vector<std::string>{
                            // A JSON text comes back re-serialised, without its line feed.
                            R"({"k":"stdin","p":1,"data":"{\"type\":\"user\"}"})",
                            R"({"k":"stdinEnd","p":1})",
                            R"({"k":"stdinEnd","p":1,"data":"last"})",
                            R"({"k":"kill","p":1,"signal":"SIGTERM"})",
                            R"({"k":"kill","p":1,"signal":"SIGKILL"})",
                            R"({"k":"kill","p":1,"signal":"SIG200"})",
                        }));
}

TEST_F(RecordingDoublesTest, AfterCloseTheWrappedChildReachesNobody)
{
    RecordingSpawner recording(spawner, transcript);
    int exits = 0;
    int ends = 0;
    std::vector<std::string> closes;
    {
        // The driver may let go of the double; its handlers still get the child's events.
        auto child = recording.spawn("codex", {}, {}, loop);
        // Reads the code without a check, so the exit event fired below has to carry one.
        child->events().exit = [&](std::optional<int32_t> code, std::optional<JSString>) { exits += *code; };
        child->events().stdoutEnd = [&] { ++ends; };
        child->events().close = [&](std::optional<int32_t> code, std::optional<JSString> signal) {
            closes.push_back(std::to_string(code.value_or(-1)) + " " + signal.value_or("none").utf8());
        };
    }
    // The recording child has gone out of scope by now; the fake lives on through the spawner.
    FakeChild& base = *spawner->last;
    base.ev.stdoutEnd();
    base.ev.exit(3, std::nullopt);
    // Close with a signal and no code: the driver's handler prints -1 for the missing code, and
    // the transcript holds null.
    base.ev.close(std::nullopt, JSString("SIGTERM"));
    // Close is the last event, and after it the six handlers on the wrapped child must be empty. A
    // handler left behind would keep whatever it captured alive for as long as the child is.
    EXPECT_FALSE(base.ev.stdout || base.ev.stderr || base.ev.stdoutEnd || base.ev.error || base.ev.exit ||
                 base.ev.close);
    EXPECT_EQ(exits, 3);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(closes, (std::vector<std::string>{"-1 SIGTERM"}));
    EXPECT_EQ(lines().back(), R"({"k":"close","p":1,"code":null,"signal":"SIGTERM"})");
}

TEST_F(RecordingDoublesTest, SocketCrossingsAreRecordedAndPassedOn)
{
    RecordingConnector recording(connector, transcript);
    // The exception comes through to the caller with nothing written, and the later connection
    // still gets number 1.
    EXPECT_THROW(recording.connect("http://x", {}, loop), JSError);
    EXPECT_TRUE(lines().empty());

    auto socket =
        recording.connect("wss://voice.example/v1", {{"Authorization", "Bearer sk-zzzzzzzzzz"}}, loop);
    // The header reaches the connector, while the wsConnect line below carries the address and no
    // headers.
    EXPECT_EQ(connector->seenHeaders.size(), 1u);
    EXPECT_EQ(socket->readyState(), WebSocketState::connecting);
    // Changed on the fake after connecting, to show that the wrapper asks for the state anew and
    // does not keep the value it had at first.
    connector->last->state = WebSocketState::open;
    EXPECT_EQ(socket->readyState(), WebSocketState::open);

    std::vector<std::string> seen;
    socket->events().open = [&] { seen.push_back("open"); };
    socket->events().message = [&](const JSString& text) {
        seen.push_back("message " + std::to_string(text.length()));
    };
    socket->events().error = [&](const JSError& error) { seen.push_back("error " + error.message.utf8()); };
    socket->events().close = [&](int64_t code, const JSString& reason) {
        seen.push_back("close " + std::to_string(code) + " " + reason.utf8());
    };
    std::string audio(600, 'A');
    FakeSocket& base = *connector->last;
    base.ev.open();
    // The wrapped socket gets the full message; only the transcript line has the 600 characters
    // replaced.
    socket->send(JSString(R"({"type":"input_audio_buffer.append","audio":")" + audio + "\"}"));
    // The driver must receive the whole text: 10 characters before the audio, 600 of audio and 2
    // after it make the 612 seen below.
    base.ev.message(JSString(R"({"delta":")" + audio + "\"}"));
    base.ev.error(JSError("Socket is not connected"));
    // Asking to close and being closed are separate lines: this call gives wsCloseCall, and the
    // event that follows gives wsClosed.
    socket->close();
    base.ev.close(1006, "gone");

    EXPECT_EQ(base.calls, (std::vector<std::string>{"send {\"type\":\"input_audio", "close"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"open", "message 612", "error Socket is not connected",
                                              "close 1006 gone"}));
    // The marker that stands for a long base64 run holds its length and the first 12 characters of
    // its digest, so equal payloads can be matched without storing them.
    std::string marker = "<base64 600 " + SHA256Hex::digest(audio).substr(0, 12) + ">";
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  R"({"k":"wsConnect","w":1,"url":"wss://voice.example/v1"})",
                  R"({"k":"wsOpen","w":1})",
                  R"({"k":"wsSend","w":1,"data":"{\"type\":\"input_audio_buffer.append\",\"audio\":\")" +
                      marker + R"(\"}"})",
                  R"({"k":"wsMessage","w":1,"data":"{\"delta\":\")" + marker + R"(\"}"})",
                  R"({"k":"wsError","w":1,"error":{"name":"Error","message":"Socket is not connected"}})",
                  R"({"k":"wsCloseCall","w":1,"method":"close"})",
                  R"({"k":"wsClosed","w":1,"code":1006,"reason":"gone"})",
              }));
    // As with child processes, the close event must leave no handler on the wrapped socket.
    EXPECT_FALSE(base.ev.open || base.ev.message || base.ev.error || base.ev.close);
}

class RecordingFetchTest : public RecordingDoublesTest {
protected:
    // Builds a fetch that answers nothing by itself. It stores the request and a promise, and a
    // test settles that promise through pending whenever it suits. It captures this, so it must
    // not outlive the fixture.
    LoopFetch fake()
    {
        return [this](const FetchRequest& request) {
            requests.push_back(request);
            JSPromise<FetchResponse> promise(loop);
            // The stored promise and the returned one share their state: resolving the stored one
            // settles what the caller holds.
            pending.push_back(promise);
            return promise;
        };
    }
    std::vector<FetchRequest> requests;
    std::vector<JSPromise<FetchResponse>> pending;
};

TEST_F(RecordingFetchTest, RequestAndResponseAreRecordedAroundTheWrappedFetch)
{
    // Registered before the request is made, so that this exact text is redacted in the recorded
    // body although nothing about its form marks it as a key.
    transcript->addKey("the-service-key");
    LoopFetch fetch = transcript->recording(fake());
    std::string image(700, 'B');
    // Covers the header rules for the transcript. Authorization is left out in either spelling,
    // and a repeated name keeps its first place but takes its last value, so X-Twice is "second"
    // and still stands before X-Other.
    FetchRequest request{"https://api.example/v1/responses",
                         "POST",
                         {{"Authorization", "Bearer the-service-key"},
                          {"Content-Type", "application/json"},
                          {"AUTHORIZATION", "x"},
                          {"X-Twice", "first"},
                          {"X-Other", "o"},
                          {"X-Twice", "second"}},
                         JSString(R"({"key":"the-service-key","image":")" + image + "\"}"),
                         5000};
    JSPromise<FetchResponse> result = fetch(request);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers, request.headers) << "the wrapped fetch gets the request unchanged";
    EXPECT_EQ(requests[0].body, request.body);

    std::vector<std::string> order;
    // Notes the number of lines at the moment the caller is told; 2 means the response line was
    // already in the file.
    result.observe([&](const JSPromise<FetchResponse>::Result& outcome) {
        order.push_back("settled " + std::to_string(outcome.value().status) + " after " +
                        std::to_string(lineCount()));
    });
    std::string body = "{\"output\":\"" + image + "\"}";
    pending[0].resolve(FetchResponse{200, std::vector<uint8_t>(body.begin(), body.end())});
    // Resolving the inner promise is not enough, because the recorder passes the outcome on in a
    // microtask. The result settles when those are drained.
    EXPECT_TRUE(result.isPending());
    loop.drainMicrotasks();
    EXPECT_FALSE(result.isPending());
    EXPECT_EQ(order, (std::vector<std::string>{"settled 200 after 2"}));
    // The two bodies are treated differently: the 700 characters of image data become a marker in
    // the request line but stay in full in the response line.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  R"({"k":"http","id":1,"url":"https://api.example/v1/responses","method":"POST",)"
                  R"("headers":{"Content-Type":"application/json","X-Twice":"second","X-Other":"o"},)"
                  R"("body":"{\"key\":\"[redacted]\",\"image\":\"<base64 700 )" +
                      SHA256Hex::digest(image).substr(0, 12) + R"(>\"}"})",
                  R"({"k":"httpResponse","id":1,"status":200,"body":"{\"output\":\")" + image + R"(\"}"})",
              }));
}

TEST_F(RecordingFetchTest, AFailureIsRecordedAndPassedOnUnchanged)
{
    LoopFetch fetch = transcript->recording(fake());
    JSPromise<FetchResponse> first = fetch(FetchRequest{"https://a", "GET", {}, "", 1});
    JSPromise<FetchResponse> second = fetch(FetchRequest{"https://b", "GET", {}, "plain", 1});
    // Both requests are already out when the first one fails, so the file holds two http lines
    // followed by two httpError lines. The ids, given in call order, tie them together.
    pending[0].reject(FetchError::timeout());
    pending[1].reject(JSError("socket hang up"));
    loop.drainMicrotasks();
    try {
        // Rethrows the stored error, and the catch by type shows that the recorder did not turn it
        // into a plain JSError.
        first.settled()->get();
        ADD_FAILURE();
    } catch (const FetchError& error) {
        EXPECT_EQ(error.name, JSString("TimeoutError"));
        EXPECT_EQ(error.code, 23);
    }
    EXPECT_THROW(second.settled()->get(), JSError);
    std::vector<std::string> recorded = lines();
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[1],
              R"({"k":"http","id":2,"url":"https://b","method":"GET","headers":{},"body":"plain"})");
    // The time-out brings its own name and numeric code into the line. The plain error below has
    // the name "Error" and no "code" member at all.
    EXPECT_EQ(recorded[2], R"({"k":"httpError","id":1,"error":{"name":"TimeoutError",)"
                           R"("message":"The operation was aborted due to timeout","code":23}})");
    EXPECT_EQ(recorded[3], R"({"k":"httpError","id":2,"error":{"name":"Error","message":"socket hang up"}})");
}

} // namespace
