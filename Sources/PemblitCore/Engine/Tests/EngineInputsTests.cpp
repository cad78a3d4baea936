/*
 * Tests how screens and marks enter the engine: whether they are accepted, what is kept in memory,
 * and that a dropped one leaves no file behind. A test calls make, usually opens a request with
 * openRequest, passes objects to addScreen or addMark and waits with outcome. Input that is merely
 * unwanted resolves without an error, so the tests look at the lists and the folder instead.
 */
#include "EngineTestSupport.h"

using namespace pemblit;
using namespace pemblit::testing;

namespace {

size_t capturesOnDisk(const std::string& folder)
{
    // A folder that does not exist counts as empty; directory_iterator would throw on it.
    if (!exists(folder)) return 0;
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.is_regular_file();
    return count;
}

} // namespace

class EngineInputs : public EngineFixture {
protected:
    std::string folder() { return data / "captures"; }
    // Sets the private state of an open request directly, without going through the voice client.
    // Push-to-talk needs a second object with the same id. The fixture's engine is dereferenced,
    // so make has to come first.
    void openRequest(const char* id, bool pushToTalk)
    {
        probe(*engine).listening = true;
        probe(*engine).voiceRequest =
            std::make_shared<Engine::VoiceRequest>(Engine::VoiceRequest{JSValue(id), pushToTalk});
        if (pushToTalk) {
            probe(*engine).pushToTalk = std::make_shared<Engine::PushToTalk>();
            probe(*engine).pushToTalk->id = JSValue(id);
        }
    }
    JSObject mark(JSValue number, const char* request = "r1")
    {
        return JSObject{{"type", "mark"}, {"requestId", request}, {"number", number}, {"at", loop.now()},
                        {"data", "aGVsbG8="}, {"shape", "loop"}};
    }
};

TEST_F(EngineInputs, ScreensAreStoredOnlyWhileListening)
{
    Engine& engine = make();
    JSObject screen{{"type", "screen"}, {"at", loop.now()}, {"data", "aGVsbG8="}};
    EXPECT_EQ(outcome(engine.addScreen(screen)), "");
    EXPECT_TRUE(engine.contexts().empty());
    EXPECT_EQ(capturesOnDisk(folder()), 0u);

    openRequest("r1", false);
    EXPECT_EQ(outcome(engine.addScreen(screen)), "");
    ASSERT_EQ(engine.contexts().size(), 1u);
    const Context& stored = engine.contexts()[0];
    // The incoming data field does not survive: kind, imagePath and imageData take its place, and
    // the file holds the decoded base64 bytes.
    EXPECT_EQ(stored.object.keys(), (std::vector<JSString>{"type", "at", "kind", "imagePath", "imageData"}));
    EXPECT_EQ(readText(stored["imagePath"].jsString().utf8()), "hello");

    // Data of the wrong type is not dropped quietly like an unwanted screen; the promise rejects.
    JSObject bad = screen;
    bad.set("data", 5);
    EXPECT_EQ(outcome(engine.addScreen(bad)),
              "The first argument must be of type string or an instance of Buffer, ArrayBuffer, or Array or an "
              "Array-like Object. Received '5'");
}

TEST_F(EngineInputs, OldAndSurplusScreensAreTrimmedAndTheirFilesReleased)
{
    Engine& engine = make();
    openRequest("r1", false);
    // A screen 90001 ms old is dropped along with its file. Of 301 current ones, 300 remain both
    // in memory and on disk.
    JSObject old{{"type", "screen"}, {"at", loop.now() - 90001}, {"data", "aGk="}};
    EXPECT_EQ(outcome(engine.addScreen(old)), "");
    settle();
    EXPECT_TRUE(engine.contexts().empty());
    EXPECT_EQ(capturesOnDisk(folder()), 0u);

    for (int i = 0; i < 301; ++i)
        outcome(engine.addScreen(JSObject{{"type", "screen"}, {"at", loop.now()}, {"data", "aGk="}}));
    settle();
    EXPECT_EQ(engine.contexts().size(), 300u);
    EXPECT_EQ(capturesOnDisk(folder()), 300u);
}

TEST_F(EngineInputs, MarksNeedAUsableNumberAndAnAcceptedRequest)
{
    Engine& engine = make();
    openRequest("r1", true);
    for (const JSValue& number : {JSValue(0), JSValue(1.5), JSValue("2"), JSValue(std::numeric_limits<double>::quiet_NaN())})
        EXPECT_EQ(outcome(engine.addMark(mark(number))), "");
    EXPECT_TRUE(engine.marks().empty());
    EXPECT_EQ(outcome(engine.addMark(mark(2, "someone-else"))), "");
    EXPECT_TRUE(engine.marks().empty());

    JSObject full = mark(2);
    full.set("plain", "cGxhaW4=");
    EXPECT_EQ(outcome(engine.addMark(full)), "");
    ASSERT_EQ(engine.marks().size(), 1u);
    EXPECT_EQ(engine.marks()[0].object.keys(),
              (std::vector<JSString>{"at", "shape", "kind", "requestId", "number", "imagePath", "imageData",
                                     "plainPath", "plainData"}));

    // Failed marks are counted per request instead of stored. One stored plus two failed makes
    // three accounted for, so with three expected none is missing, and with four one is.
    JSObject failed{{"type", "mark"}, {"requestId", "r1"}, {"failed", true}};
    outcome(engine.addMark(failed));
    outcome(engine.addMark(failed));
    EXPECT_EQ(probe(engine).failedMarks.get(JSValue("r1")).toNumber(), 2);
    EXPECT_FALSE(probe(engine).missingMarks(JSValue("r1"), 3));
    EXPECT_TRUE(probe(engine).missingMarks(JSValue("r1"), 4));
}

TEST_F(EngineInputs, HandsFreeRequestsTakeMarksOfAnyId)
{
    Engine& engine = make();
    JSObject failed{{"type", "mark"}, {"requestId", "x"}, {"failed", true}};
    outcome(engine.addMark(failed));
    EXPECT_EQ(probe(engine).failedMarks.size(), 0u);
    // With no request open, the failed mark above was not counted. A hands-free request then
    // accepts a mark whose id differs from its own, which push-to-talk refuses.
    openRequest("r1", false);
    EXPECT_EQ(outcome(engine.addMark(mark(1, "anything"))), "");
    EXPECT_EQ(engine.marks().size(), 1u);
}

TEST_F(EngineInputs, AMarkArrivingAfterItsRequestEndedIsReleased)
{
    Engine& engine = make();
    openRequest("r1", true);
    // addMark has been called but not driven, so the request ends before the mark is stored.
    // Whether the mark is still wanted must therefore be decided late, and its capture must not
    // stay on disk.
    JSPromise<void> adding = engine.addMark(mark(1));
    probe(engine).voiceRequest.reset();
    probe(engine).pushToTalk.reset();
    EXPECT_EQ(outcome(adding), "");
    settle();
    EXPECT_TRUE(engine.marks().empty());
    EXPECT_EQ(capturesOnDisk(folder()), 0u);
}
