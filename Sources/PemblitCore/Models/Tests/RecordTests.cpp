/*
 * Checks the concrete records, such as Context, EditTask and Config, and the plain value types
 * beside them. The tests cover which key each setter writes, how saved JSON reads back through
 * nested records, what the constructors store, and equality. Small records built early in the key
 * test are nested in the larger ones after them, so its order of statements matters. Expected key
 * lists and JSON texts are written out in full, so a renamed or reordered key fails a test.
 */
#include "PemblitCore/Models/AgentChoice.h"
#include "PemblitCore/Models/AgentModel.h"
#include "PemblitCore/Models/Config.h"
#include "PemblitCore/Models/Context.h"
#include "PemblitCore/Models/EditOperation.h"
#include "PemblitCore/Models/EditTask.h"
#include "PemblitCore/Models/InputItem.h"
#include "PemblitCore/Models/Latency.h"
#include "PemblitCore/Models/Project.h"
#include "PemblitCore/Models/PromptImage.h"
#include "PemblitCore/Models/SourceExcerpt.h"

#include <gtest/gtest.h>

using namespace pemblit;

namespace {

using Keys = std::vector<std::string>;

// Includes keys whose value is undefined, which json() leaves out; the PromptImage test relies on
// that difference.
Keys keysOf(const JSObject& object)
{
    Keys keys;
    for (const JSString& key : object.keys())
        keys.push_back(key.utf8());
    return keys;
}

// The value must have a JSON form, because the result of stringify is dereferenced unchecked.
std::string json(const JSValue& value)
{
    return JSON::stringify(value)->utf8();
}

// The text must hold a JSON object; anything else leaves nothing to dereference.
JSObject parsed(std::string_view text)
{
    return *JSON::parse(text).objectValue();
}

// Filler values for the setters: the key test looks at keys and not at what is stored under them.
const JSString t("t");
const std::vector<JSString> list{"a"};

// Each setter writes the member named after it; set in table order, the keys come out in
// table order.
TEST(RecordKeys, EveryPropertyWritesTheKeyOfItsName)
{
    DisplayFrame frame;
    frame.setX(1);
    frame.setY(2);
    frame.setWidth(3);
    frame.setHeight(4);
    EXPECT_EQ(keysOf(frame.object), (Keys{"x", "y", "width", "height"}));

    // One end serves as both tail and head of the arrow below.
    MarkEnd end;
    end.setX(1);
    end.setY(2);
    end.setText(list);
    EXPECT_EQ(keysOf(end.object), (Keys{"x", "y", "text"}));

    Context::Arrow arrow;
    arrow.setTail(end);
    arrow.setHead(end);
    EXPECT_EQ(keysOf(arrow.object), (Keys{"tail", "head"}));

    Context c;
    c.setKind(t);
    c.setAt(1);
    c.setTitle(t);
    c.setImagePath(t);
    c.setImageData(t);
    c.setNearbyText(list);
    // The viewport is an untyped value, so any JSValue will do, here a number.
    c.setViewport(JSValue(1));
    c.setDisplay(frame);
    c.setRequestId(t);
    c.setNumber(1);
    c.setShape(t);
    c.setLineText(list);
    c.setArrow(arrow);
    c.setPlainPath(t);
    c.setPlainData(t);
    c.setStartedAt(1);
    c.setBounds(frame);
    c.setFramePath(t);
    c.setFrameData(t);
    c.setSecondsIntoRequest(1);
    // A setter that wrote another's key would show up here: if setBounds wrote "display", there
    // would be 19 keys instead of 20 and "bounds" would be missing.
    EXPECT_EQ(keysOf(c.object),
              (Keys{"kind",       "at",       "title",     "imagePath", "imageData",
                    "nearbyText", "viewport", "display",   "requestId", "number",
                    "shape",      "lineText", "arrow",     "plainPath", "plainData",
                    "startedAt",  "bounds",   "framePath", "frameData", "secondsIntoRequest"}));

    AgentChoice choice;
    // The agent is stored as plain text, so a name that is no known agent is accepted;
    // knownAgent() does the matching on reading.
    choice.setAgent(t);
    choice.setModel(t);
    choice.setEffort(t);
    choice.setFast(true);
    EXPECT_EQ(keysOf(choice.object), (Keys{"agent", "model", "effort", "fast"}));

    AgentModel model;
    model.setAgent(t);
    model.setId(t);
    model.setName(t);
    model.setDescription(t);
    model.setEfforts(list);
    // The default effort and fast are raw values in this record, while fast in AgentChoice is a
    // bool.
    model.setDefaultEffort(JSValue(t));
    model.setFast(JSValue(true));
    model.setIsDefault(true);
    EXPECT_EQ(keysOf(model.object),
              (Keys{"agent", "id", "name", "description", "efforts", "defaultEffort", "fast", "isDefault"}));

    PromptImage image;
    image.setGroup(t);
    image.setRole(t);
    image.setLabel(t);
    image.setPath(t);
    EXPECT_EQ(keysOf(image.object), (Keys{"group", "role", "label", "path"}));

    // Left empty; storing it is still enough to create the "latency" key.
    Latency latency;
    EditTask task;
    task.setId(t);
    task.setTitle(t);
    task.setInstruction(t);
    task.setStatus(t);
    task.setContexts(std::vector<Context>{c});
    task.setSource(t);
    task.setSourceKind(t);
    task.setCreatedAt(1);
    task.setSendsAt(1);
    task.setPaused(true);
    task.setSendsIn(1);
    task.setLog(t);
    task.setDiff(t);
    task.setResult(t);
    task.setProjectId(t);
    task.setProjectFolder(t);
    task.setStartedAt(1);
    task.setFinishedAt(1);
    task.setAppliedAt(1);
    task.setOutcome(t);
    task.setResultTitle(t);
    task.setAgent(choice);
    task.setTurnId(t);
    task.setPrompt(t);
    task.setPromptImages(std::vector<PromptImage>{image});
    task.setLatency(latency);
    task.setAgentFiles(list);
    task.setChangedFiles(list);
    EXPECT_EQ(keysOf(task.object),
              (Keys{"id",           "title",     "instruction", "status",        "contexts",  "source",
                    "sourceKind",   "createdAt", "sendsAt",     "paused",        "sendsIn",   "log",
                    "diff",         "result",    "projectId",   "projectFolder", "startedAt", "finishedAt",
                    "appliedAt",    "outcome",   "resultTitle", "agent",         "turnId",    "prompt",
                    "promptImages", "latency",   "agentFiles",  "changedFiles"}));

    Project project;
    project.setId(t);
    project.setCwd(t);
    project.setName(t);
    project.setAgent(choice);
    EXPECT_EQ(keysOf(project.object), (Keys{"id", "cwd", "name", "agent"}));

    Config config;
    config.setCodingModel(t);
    config.setAgent(choice);
    config.setCwd(t);
    EXPECT_EQ(keysOf(config.object), (Keys{"codingModel", "agent", "cwd"}));
}

TEST(RecordReads, NestedRecordsReadFromSavedJSON)
{
    // The saved text mixes in members of the wrong kind: "junk" among the contexts, 3 in a text
    // list and 1 for paused. They are skipped or read as absent, and the rest of the record stays
    // readable.
    EditTask task(parsed(R"({"id":"t1","status":"done","contexts":[{"kind":"mark","shape":"arrow",)"
                         R"("arrow":{"tail":{"x":1,"y":2,"text":["from"]},"head":{"text":["to",3]}},)"
                         R"("bounds":{"x":0,"y":0,"width":10,"height":5}},"junk"],)"
                         R"("agent":{"agent":"claude","fast":false},"latency":{"queuedAt":5},)"
                         R"("promptImages":[{"role":"closeUp","label":"l","path":"p"}],"paused":1})"));
    EXPECT_EQ(task.knownStatus(), TaskStatus::done);
    auto contexts = task.contexts();
    ASSERT_TRUE(contexts);
    // "junk" is not an object and is dropped, so the mark is the only element.
    ASSERT_EQ(contexts->size(), 1u);
    const Context& mark = (*contexts)[0];
    EXPECT_TRUE(mark.isMark());
    EXPECT_EQ(mark.knownShape(), MarkShape::arrow);
    EXPECT_EQ(mark.arrow()->tail()->text(), std::vector<JSString>{"from"});
    EXPECT_EQ(mark.arrow()->tail()->y(), 2);
    // The saved list was ["to",3]; the number is left out.
    EXPECT_EQ(mark.arrow()->head()->text(), std::vector<JSString>{"to"});
    // A missing coordinate reads as absent, not as 0.
    EXPECT_FALSE(mark.arrow()->head()->x());
    EXPECT_EQ(mark.bounds()->width(), 10);
    EXPECT_EQ(task.agent()->knownAgent(), AgentName::claude);
    // Compared with false because the read is optional: EXPECT_FALSE would also pass if the member
    // were absent.
    EXPECT_EQ(task.agent()->fast(), false);
    EXPECT_EQ(task.latency()->time("queuedAt"), 5);
    EXPECT_EQ((*task.promptImages())[0].knownRole(), ImageRole::closeUp);
    // The saved value is the number 1, which is not taken as true.
    EXPECT_FALSE(task.paused());
    EXPECT_FALSE(task.sendsAt());
}

TEST(RecordReads, DerivedMembersUseTheirOwnRules)
{
    struct Case {
        // JSON text for the kind, so null and an array can be tried as well as strings.
        const char* kind;
        bool mark, screen;
        std::optional<ContextKind> known;
    };
    // "clip" is a known kind that is neither mark nor screen. "Mark" and "mark " match no case,
    // since letter case and spaces count, and ["mark"] is an array and not text.
    const Case cases[] = {
        {R"("mark")", true, false, ContextKind::mark}, {R"("screen")", false, true, ContextKind::screen},
        {R"("Mark")", false, false, std::nullopt},     {R"("clip")", false, false, ContextKind::clip},
        {"null", false, false, std::nullopt},          {R"(["mark"])", false, false, std::nullopt},
        {R"("mark ")", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Context context(parsed(std::string(R"({"kind":)") + c.kind + "}"));
        EXPECT_EQ(context.isMark(), c.mark);
        EXPECT_EQ(context.isScreen(), c.screen);
        EXPECT_EQ(context.knownKind(), c.known);
    }
    EXPECT_FALSE(Context().isMark());
    EXPECT_FALSE(Context().knownKind());

    // The capital in "Done" matches no status, so knownStatus() is empty, but status() still gives
    // the saved text unchanged.
    EditTask task(parsed(R"({"status":"Done","outcome":"noChange","sourceKind":"transcript"})"));
    EXPECT_FALSE(task.knownStatus());
    EXPECT_EQ(task.status(), JSString("Done"));
    EXPECT_EQ(task.knownOutcome(), Outcome::noChange);
    EXPECT_EQ(task.knownSourceKind(), SourceKind::transcript);

    EXPECT_TRUE(Context().viewport().isUndefined());
    // A saved null stays apart from a viewport that was never set.
    EXPECT_TRUE(Context(parsed(R"({"viewport":null})")).viewport().isNull());
    EXPECT_EQ(AgentModel(parsed(R"({"defaultEffort":{"e":1}})")).defaultEffort(),
              JSValue(parsed(R"({"e":1})")));
}

TEST(RecordConstruction, AgentChoiceLeavesOutAbsentParts)
{
    // The absent effort gets no key at all, unlike a setter given no value, which keeps an
    // undefined one. A false for fast is a value and is written.
    AgentChoice choice(AgentName::claude, JSString("m"), std::nullopt, false);
    EXPECT_EQ(keysOf(choice.object), (Keys{"agent", "model", "fast"}));
    EXPECT_EQ(json(choice.value()), R"({"agent":"claude","model":"m","fast":false})");
    // Only the agent has to be given; the other parts default to absent.
    EXPECT_EQ(json(AgentChoice(AgentName::codex).value()), R"({"agent":"codex"})");
    EXPECT_EQ(json(AgentChoice(AgentName::codex, std::nullopt, JSString("high"), true).value()),
              R"({"agent":"codex","effort":"high","fast":true})");
}

TEST(RecordConstruction, PromptImageKeepsPlacesForAbsentGroupAndRole)
{
    // This constructor does store undefined under "group" and "role", so the key list has four
    // entries while the JSON shows two.
    PromptImage image(std::nullopt, std::nullopt, "label", "/p.jpg");
    EXPECT_EQ(keysOf(image.object), (Keys{"group", "role", "label", "path"}));
    EXPECT_EQ(json(image.value()), R"({"label":"label","path":"/p.jpg"})");
    // The group fills its reserved place at the front; without that place it would come after
    // "path".
    image.setGroup(JSString("g"));
    EXPECT_EQ(json(image.value()), R"({"group":"g","label":"label","path":"/p.jpg"})");
    // The role is passed as an enumeration case and stored as its text.
    PromptImage full(JSString("g"), ImageRole::fullScreen, "l", "p");
    EXPECT_EQ(json(full.value()), R"({"group":"g","role":"fullScreen","label":"l","path":"p"})");
}

TEST(RecordConstruction, ProjectHasNoAgentOfItsOwn)
{
    Project project("p1", "/work/app", "app");
    EXPECT_EQ(json(project.value()), R"({"id":"p1","cwd":"/work/app","name":"app"})");
    EXPECT_FALSE(project.agent());
}

TEST(RecordLatency, KeysAreTheFourteenStagesInOrder)
{
    EXPECT_EQ(Latency::keys(),
              (std::vector<JSString>{"inputEndedAt", "speechEndedAt", "speechCommittedAt",
                                     "transcriptReadyAt", "requestReadyAt", "interpretationStartedAt",
                                     "interpretationEndedAt", "queuedAt", "approvedAt", "sourceReadyAt",
                                     "turnRequestedAt", "turnStartedAt", "firstChangeAt", "turnEndedAt"}));
    // Both calls give the same list object, not a fresh copy.
    EXPECT_EQ(&Latency::keys(), &Latency::keys());
    // The text "5" is not read as a number, and time() also reads keys outside the list, such as
    // "other".
    Latency latency(parsed(R"({"queuedAt":"5","other":7})"));
    EXPECT_FALSE(latency.time("queuedAt"));
    EXPECT_EQ(latency.time("other"), 7);
    latency.setTime("custom", 1.5);
    // Clearing "other" takes it out of the JSON, while the unread text under "queuedAt" is left as
    // it was.
    latency.setTime("other", std::nullopt);
    EXPECT_EQ(json(latency.value()), R"({"queuedAt":"5","custom":1.5})");
}

TEST(RecordPlainValues, ObjectsAndEquality)
{
    // The numbers go to from, to and of in that order. The text holds a real line break, which the
    // JSON shows as an escape.
    SourceExcerpt excerpt{"src/a.js", "x\ny", 3, 5, 10};
    EXPECT_EQ(json(excerpt.value()), R"({"path":"src/a.js","text":"x\ny","from":3,"to":5,"of":10})");
    EXPECT_TRUE(excerpt.object()["from"].isNumber());
    EXPECT_EQ(excerpt, (SourceExcerpt{"src/a.js", "x\ny", 3, 5, 10}));
    // The two differ in the last number only, 10 against 11, so that field takes part in equality.
    EXPECT_NE(excerpt, (SourceExcerpt{"src/a.js", "x\ny", 3, 5, 11}));

    InputItem image = InputItem::localImage("/tmp/a.jpg");
    EXPECT_EQ(keysOf(image.object()), (Keys{"type", "path"}));
    EXPECT_EQ(json(image.value()), R"({"type":"localImage","path":"/tmp/a.jpg"})");
    EXPECT_EQ(json(InputItem::text("hi").value()), R"({"type":"text","text":"hi"})");
    // Both hold the same string, but a text item and an image item are of different types and so
    // unequal.
    EXPECT_NE(InputItem::text("/tmp/a.jpg"), image);
    EXPECT_EQ(InputItem::localImage("/tmp/a.jpg"), image);

    EditOperation op{"Title", "Do it", {0, 2}};
    EXPECT_EQ(op, (EditOperation{"Title", "Do it", {0, 2}}));
    // The order of the numbers counts, not just which ones are present.
    EXPECT_NE(op, (EditOperation{"Title", "Do it", {2, 0}}));
}

} // namespace
