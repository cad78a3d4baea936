/*
 * Checks what the engine shows of a task in its published state and in taskDetails, and what it
 * holds back. Stored tasks are turned into reduced JSON: capture paths pass a check on folder and
 * extension, marks are sorted into a review, and prompts shrink to a flag in the published list.
 * Tasks are put in directly with addTask, so odd and malformed values reach the code unfiltered.
 */
#include "EngineTestSupport.h"
#include "Support/PlainText.h"

using namespace pemblit;
using namespace pemblit::testing;

namespace {

using testsupport::json;

// list must hold an array with more than index elements; nothing is checked here.
JSValue at(const JSValue& list, size_t index) { return (*list.arrayValue())[index]; }

} // namespace

class EngineDetails : public EngineFixture {
protected:
    // An empty name gives the folder path with its trailing slash, which the details test uses to
    // build its expected JSON.
    std::string inCaptures(const std::string& name) { return data / ("captures/" + name); }
};

TEST_F(EngineDetails, CaptureCheckPassesOnlyJpegsDirectlyInTheFolder)
{
    Engine& engine = make();
    // A path must start with the captures folder, have nothing nested below it and end in
    // lower-case .jpg. The doubled slash fails even though a file system would lead it to the same
    // file, and a relative path or a number fails too.
    const std::vector<std::pair<JSValue, bool>> cases{
        {JSValue(inCaptures("a.jpg")), true},     {JSValue(inCaptures("sub/a.jpg")), false},
        {JSValue(inCaptures("a.png")), false},    {JSValue(inCaptures("a.JPG")), false},
        {JSValue(data / "captures//a.jpg"), false}, {JSValue("captures/a.jpg"), false},
        {JSValue(7), false},
    };
    // Each path as the image of one attachment: the details show only the paths that pass.
    std::vector<JSValue> contexts;
    for (const auto& c : cases)
        contexts.emplace_back(JSObject{{"kind", "screen"}, {"imagePath", c.first}});
    addTask("t", JSValue("p"), "done", JSObject{{"contexts", JSValue(contexts)}});
    const JSValue attachments = engine.taskDetails(JSValue("t"))["attachments"];
    // A refused path costs the attachment its imagePath, not its place in the list, so the counts
    // stay equal.
    ASSERT_EQ(attachments["length"].toNumber(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(!at(attachments, i)["imagePath"].isUndefined(), cases[i].second) << json(cases[i].first);
}

TEST_F(EngineDetails, ReviewSortsMarksByNumberAndNamesTheirShapes)
{
    Engine& engine = make();
    auto mark = [&](JSValue number, JSValue shape) {
        return JSValue(JSObject{{"kind", "mark"}, {"number", number}, {"shape", shape},
                                {"imagePath", JSString(inCaptures("m.jpg"))}});
    };
    // Sorting is numeric: "2" lands between 1 and 3 but keeps its string type, 10 comes last, and
    // the two marks numbered 3 stay in list order.
    const std::vector<JSValue> contexts{mark(10, "underline"), JSObject{{"kind", "screen"}}, mark("2", "toString"),
                                        mark(3, "__proto__"), mark(3, "zigzag"), mark(1, JSValue())};
    // A pending task's entry in the state carries its review.
    addTask("t", JSValue("p"), "pending", JSObject{{"contexts", JSValue(contexts)}});
    const JSValue review = at(engine.state()["tasks"], 0)["review"];
    EXPECT_EQ(review["screenshots"].toNumber(), 1);
    std::vector<std::string> seen;
    const JSValue marks = review["marks"];
    for (const JSValue& entry : *marks.arrayValue())
        seen.push_back(json(entry["number"]) + "=" + (entry["shape"].isUndefined() ? "-" : json(entry["shape"])));
    // Shape names behave like a JavaScript object lookup with mark as the fallback: zigzag and a
    // missing shape give mark, __proto__ gives an empty object, and toString leaves no shape.
    EXPECT_EQ(seen, (std::vector<std::string>{"1=\"mark\"", "\"2\"=-", "3={}", "3=\"mark\"", "10=\"underline\""}));
    EXPECT_EQ(at(review["marks"], 0)["heading"].jsString().utf8(), "Mark 1: mark");
}

TEST_F(EngineDetails, TaskDetailsListPromptImagesAndAttachments)
{
    Engine& engine = make();
    addTask("t", JSValue("p"), "done",
            JSObject{{"prompt", "Do it"},
                     {"promptImages", JSValue::array({JSObject{{"group", "Screenshots"}, {"role", "start"},
                                                               {"label", "Start"}, {"path", JSString(inCaptures("s.jpg"))}},
                                                      JSObject{{"label", "Elsewhere"}, {"path", "/tmp/x.jpg"}}})},
                     {"contexts", JSValue::array({JSObject{{"kind", "screen"}, {"title", "Page"},
                                                           {"imagePath", JSString(inCaptures("s.jpg"))}},
                                                  JSObject{{"kind", "mark"}, {"number", 1}, {"title", "Mark"}}})}});
    const JSValue details = engine.taskDetails(JSValue("t"));
    const std::string folder = inCaptures("");
    // Fields a source lacks are left out rather than written as null. The image from /tmp keeps
    // its label but loses its path, and kind and number show up for the mark but not for the
    // screen.
    EXPECT_EQ(json(details),
              R"({"id":"t","prompt":"Do it","images":[{"group":"Screenshots","role":"start","label":"Start",)"
              R"("imagePath":")" + folder + R"(s.jpg"},{"label":"Elsewhere"}],)"
              R"("attachments":[{"index":0,"title":"Page","imagePath":")" + folder + R"(s.jpg"},)"
              R"({"index":1,"kind":"mark","number":1,"title":"Mark"}]})");
    EXPECT_TRUE(engine.taskDetails(JSValue("missing")).isNull());

    // Without a prompt or images both keys are absent, whereas attachments is still written as an
    // empty list.
    addTask("bare", JSValue("p"), "done");
    EXPECT_EQ(json(engine.taskDetails(JSValue("bare"))), R"({"id":"bare","attachments":[]})");
    addTask("bad", JSValue("p"), "done", JSObject{{"promptImages", 1}, {"contexts", 2}});
    // The inner catch checks the text and rethrows, so EXPECT_THROW can still check the type.
    // contexts is malformed too, so the message also shows that promptImages is evaluated first.
    EXPECT_THROW(
        {
            try {
                engine.taskDetails(JSValue("bad"));
            } catch (const JSError& error) {
                EXPECT_EQ(error.message.utf8(), "task.promptImages?.map is not a function");
                throw;
            }
        },
        JSError);
}

TEST_F(EngineDetails, PublishedTaskEntriesHideThePromptAndCountReferences)
{
    Engine& engine = make();
    addTask("three", JSValue("p"), "queued",
            JSObject{{"contexts", JSValue::array({JSObject(), JSObject(), JSObject()})}, {"prompt", "secret"},
                     {"promptImages", JSArray()}});
    addTask("pending", JSValue("p"), "pending");
    probe(engine).previewTitles.set(JSValue("pending"), JSValue("Title"));
    engine.publish(false);
    const JSValue tasks = states().back()["tasks"];
    // references counts contexts, empty ones included, and hasPrompt stands in for the prompt
    // text. The queued task has neither previewTitle nor review, while the pending one gets a
    // review even without contexts.
    EXPECT_EQ(json(at(tasks, 0)),
              R"({"id":"three","projectId":"p","status":"queued","title":"three","references":3,"hasPrompt":true})");
    EXPECT_EQ(json(at(tasks, 1)),
              R"({"id":"pending","projectId":"p","status":"pending","title":"pending","references":0,)"
              R"("hasPrompt":false,"previewTitle":"Title","review":{"marks":[],"screenshots":0}})");
}

TEST_F(EngineDetails, PartialTranscriptIsTiedToARequestOnlyForTheActiveProject)
{
    Engine& engine = make();
    Engine::Ref a = addFolderProject("a");
    // b is added last and is the active project, as the cwd checked at the end shows.
    Engine::Ref b = addFolderProject("b");
    probe(engine).voiceRequest =
        std::make_shared<Engine::VoiceRequest>(Engine::VoiceRequest{JSValue("r1"), false});
    probe(engine).listening = true;
    // Partial pieces are appended, so hel and lo become hello. The request id is withheld while
    // destination 0 is unset or names a, and appears once it names b.
    voice->partial[0](JSValue("hel"));
    EXPECT_TRUE(states().back()["partialVoiceRequestId"].isUndefined());
    probe(engine).destinations.set(JSValue(0), (*a)["id"]);
    voice->partial[0](JSValue("lo"));
    EXPECT_EQ(states().back()["partial"].jsString().utf8(), "hello");
    EXPECT_TRUE(states().back()["partialVoiceRequestId"].isUndefined());
    probe(engine).destinations.set(JSValue(0), (*b)["id"]);
    engine.publish(false);
    EXPECT_EQ(states().back()["partialVoiceRequestId"].jsString().utf8(), "r1");
    EXPECT_EQ(json(states().back()["config"]), R"({"cwd":")" + data / "b" + R"("})");
}
