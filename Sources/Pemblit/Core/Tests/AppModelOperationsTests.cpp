/*
 * Exercises what the model does on a user's request: messages to the helper, saved settings, usage
 * events, permissions and review cards. Most tests build a ModelRig, call the model and then
 * compare the collected messages, the recorded events or the exact text of settings.json in a
 * temporary folder. Settings are read at start, so tests of saved values write the file before
 * calling it. The rig has no helper, so a started model reports the missing helper, and tests that
 * compare the whole error list expect that entry.
 */
#include "CoreTestSupport.h"
#include "Support/TemporaryFolder.h"

#include "Pemblit/Core/TerminalCommand.h"
#include "Pemblit/RecordingShortcut/RecordingShortcut.h"
#include "Pemblit/Telemetry/Telemetry.h"
#include "Pemblit/Audio/AudioCapture.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"
#include "PemblitCore/JS/JSON.h"

#include <QCoreApplication>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Pemblit;
using namespace Pemblit::testing;
using pemblit::testsupport::TemporaryFolder;

// Each action on a project or an edit becomes one message, in call order. The count reported for
// clearing is taken from the tasks in the state at that moment.
TEST(AppModelOperations, ProjectMessages)
{
    ModelRig rig;
    // Project p1 has two done tasks, a failed one and a queued one; p2 has another done task.
    // Clearing p1 counts 2 + 1 = 3: neither the queued task nor the other project's is included.
    rig.receive(stateLine(R"([{"id":"d1","title":"t","status":"done","projectId":"p1"},
        {"id":"d2","title":"t","status":"done","projectId":"p1"},{"id":"f","title":"t","status":"failed","projectId":"p1"},
        {"id":"q","title":"t","status":"queued","projectId":"p1"},{"id":"o","title":"t","status":"done","projectId":"p2"}])"));
    // A reference into the model's state, usable here because no new state line arrives while it
    // is in use.
    const Project& project = rig.model->state().projects[0];
    rig.model->clearEdits(project);
    ASSERT_EQ(rig.sink->count("edits_cleared"), 1);
    EXPECT_EQ(rig.sink->events.back().properties.at("count").number(), 3);
    rig.model->setAgent(AgentChoice{"claude", std::nullopt, "high", std::nullopt}, project);
    rig.model->deleteEdit("d1");
    rig.model->reconnect();
    ASSERT_EQ(rig.sentTypes(), (std::vector<std::string>{"clearEdits", "setProjectAgent", "deleteTask", "connect"}));
    // The choice has no model, and the message leaves that member out instead of sending an empty
    // one.
    EXPECT_EQ(pemblit::JSON::stringifyUTF8(rig.sent[1]), R"({"type":"setProjectAgent","id":"p1","agent":{"agent":"claude","effort":"high"}})");
}

TEST(AppModelOperations, TerminalFailureIsShown)
{
    ModelRig rig;
    rig.terminalStarts = false;
    rig.model->openTerminal("codex login");
    EXPECT_EQ(rig.model->localError(), TerminalCommand::failureText);
}

// Each setter rewrites the whole file, so members it did not touch must survive, including
// "theme", which the application only carries along.
TEST(AppModelOperations, SettersSaveAndKeepEarlierMembers)
{
    TemporaryFolder folder;
    folder.write("settings.json", R"({"pet":"ghost","theme":"dusk","pushToTalk":{"modifiers":["control"],"key":96}})");
    ModelRig rig({"Pemblit"}, folder.path());
    rig.model->start();
    EXPECT_EQ(rig.model->pet(), Moppetry::BotAvatarType::ghost);
    EXPECT_TRUE(rig.model->petOnlyDuringTalk()) << "absent means the default";
    rig.model->setPetOnlyDuringTalk(false);
    // Start-up finished onboarding (the gate is open), which saved "onboarded" already.
    EXPECT_EQ(folder.read("settings.json"), R"({"pet":"ghost","theme":"dusk","pushToTalk":{"modifiers":["control"],)"
                                            R"("key":96},"petOnlyDuringTalk":false,"onboarded":true})");
    // The default shortcut is stored as no shortcut at all: the "pushToTalk" member goes away
    // instead of being written out.
    rig.model->setTalkShortcut(TalkShortcut::defaultShortcut());
    EXPECT_EQ(folder.read("settings.json"), R"({"pet":"ghost","theme":"dusk","petOnlyDuringTalk":false,"onboarded":true})");
    rig.model->setReviewEdits(false);
    EXPECT_EQ(rig.sentTypes().back(), "setReview");
    EXPECT_EQ(rig.errors, std::vector<std::string>{AppModel::helperMissingText}) << "no save failed";
}

// The shortcut is held outside the model, for the whole process. The test sets the default first,
// so that a match proves the load, and puts it back at the end so that later tests do not inherit
// the chord.
TEST(AppModelOperations, SavedShortcutReachesTheKeyPollerAtStart)
{
    RecordingShortcut::setShortcut(TalkShortcut::defaultShortcut());
    TemporaryFolder folder;
    folder.write("settings.json", R"({"pushToTalk":{"modifiers":["control","shift"],"key":96}})");
    ModelRig rig({"Pemblit"}, folder.path());
    rig.model->start();
    const TalkShortcut saved{TalkShortcut::Modifiers(TalkShortcut::Modifiers::control | TalkShortcut::Modifiers::shift),
                             uint16_t(96)};
    EXPECT_EQ(rig.model->talkShortcut(), saved);
    EXPECT_EQ(RecordingShortcut::shortcut(), saved) << "the poller would listen for the default chord";
    RecordingShortcut::setShortcut(TalkShortcut::defaultShortcut());
}

TEST(AppModelOperations, TurningUsageSharingOffStopsTheSenderAndRemovesItsQueue)
{
    // A service that never answers: nothing leaves the queue while the test runs.
    struct Silent final : TelemetrySession {
        // The completion is never called, so each event stays queued until the model itself
        // removes it.
        void send(Request, Completion) override {}
    };
    TemporaryFolder folder;
    // The test keeps its own share of the sender, so that the queue can still be read after
    // sharing is turned off.
    std::shared_ptr<Telemetry> live;
    ModelRig rig({"Pemblit"}, folder.path(), [&](const std::string& directory) {
        live = Telemetry::create({"phc_test", "https://127.0.0.1:1", "local"}, directory, {{"$lib", "pemblit"}},
                                 std::make_shared<Silent>());
        return live;
    });
    rig.model->start();
    ASSERT_TRUE(live) << "usage sharing is on by default";
    rig.model->reconnect();
    // Events are checked in memory and on disk, since turning sharing off has to empty both.
    ASSERT_FALSE(live->queuedEvents().empty());
    EXPECT_EQ(live->queuedEvents().back().event, "reconnect_clicked");
    EXPECT_EQ(folder.names().count(Telemetry::queueFileName), 1u);

    rig.model->setShareUsage(false);
    EXPECT_TRUE(live->queuedEvents().empty());
    EXPECT_EQ(folder.names().count(Telemetry::queueFileName), 0u);
    // The same action that queued an event before must now leave the queue empty.
    rig.model->reconnect();
    EXPECT_TRUE(live->queuedEvents().empty()) << "the stopped sender takes no more events";
    EXPECT_EQ(folder.names().count(Telemetry::idFileName), 1u) << "the installation id stays";
}

TEST(AppModelOperations, UnreadableSettingsAreSaidAndKept)
{
    TemporaryFolder folder;
    // The text breaks off after a key, so none of it can be parsed, not even the false before the
    // break. Sharing still comes out off, because a choice that cannot be read is not taken as
    // consent.
    folder.write("settings.json", R"({"shareUsage":false,"petOnlyDuringTalk":)");
    ModelRig rig({"Pemblit"}, folder.path());
    rig.model->start();
    // Must hold before front() is used, which is undefined on an empty list.
    ASSERT_FALSE(rig.errors.empty());
    const std::string& error = rig.errors.front();
    // A search limited to position 0 tests for a prefix; the rest of the message names the copy
    // that was kept.
    EXPECT_EQ(error.rfind(AppModel::settingsUnreadableText, 0), 0u);
    EXPECT_NE(error.find("settings.unreadable-"), std::string::npos) << error;
    EXPECT_TRUE(rig.model->reviewEdits()) << "defaults stay";
    EXPECT_FALSE(rig.model->shareUsage()) << "usage sharing stays off when the choice cannot be read";
    EXPECT_TRUE(rig.model->petOnlyDuringTalk()) << "the pet shows as with no choice made";
    // The two files are settings.json and the copy set aside.
    EXPECT_EQ(folder.names().size(), 2u);
}

// A field of the wrong type costs only itself: sharing that was turned off stays off, and
// "Keep pet on screen" keeps its value.
TEST(AppModelOperations, WrongTypedSettingKeepsTheOthers)
{
    // Holds a settings text and the two values the model must end up with.
    struct Case {
        const char* file;
        bool shareUsage;
        bool petOnlyDuringTalk;
    };
    // In the first row only the theme is lost. In the second, "yes" is no flag, so sharing reads
    // as off. In the third, "no" is no flag either, and the pet setting falls back to its default,
    // true.
    const Case cases[] = {
        {R"({"theme":5,"shareUsage":false,"petOnlyDuringTalk":false})", false, false},
        {R"({"shareUsage":"yes","petOnlyDuringTalk":false})", false, false},
        {R"({"shareUsage":true,"petOnlyDuringTalk":"no","pet":7})", true, true},
    };
    for (const Case& c : cases) {
        // Adds the row's text to a failure message, as the rows share the same checks.
        SCOPED_TRACE(c.file);
        TemporaryFolder folder;
        folder.write("settings.json", c.file);
        ModelRig rig({"Pemblit"}, folder.path());
        rig.model->start();
        EXPECT_EQ(rig.model->shareUsage(), c.shareUsage);
        EXPECT_EQ(rig.model->petOnlyDuringTalk(), c.petOnlyDuringTalk);
        EXPECT_EQ(rig.errors, std::vector<std::string>{AppModel::helperMissingText}) << "nothing unreadable to say";
    }
}

TEST(AppModelOperations, SaveFailureText)
{
    TemporaryFolder folder;
    folder.write("blocker", "a file where the folder should be");
    // The path runs through a regular file, so the folder cannot be created whatever rights the
    // test runs with.
    ModelRig rig({"Pemblit"}, folder / "blocker/Pemblit");
    rig.model->setReviewEdits(false);
    EXPECT_EQ(rig.model->localError(), "Could not save the review setting. Check that Pemblit can write its settings.");
    EXPECT_FALSE(rig.model->reviewEdits()) << "the value stays in force for this run";
}

// A key from the file counts as having one without any message from the helper. A new key goes two
// ways: to the helper for this run, and to the file for the next.
TEST(AppModelOperations, ServiceKeyFromSettings)
{
    TemporaryFolder folder;
    folder.write("settings.json", R"({"apiKey":"sk-from-settings"})");
    ModelRig rig({"Pemblit"}, folder.path());
    rig.model->start();
    EXPECT_TRUE(rig.model->state().hasKey);
    rig.model->setServiceKey("sk-new");
    EXPECT_EQ(rig.sentTypes().back(), "setKey");
    EXPECT_EQ(folder.read("settings.json"), R"({"apiKey":"sk-new","onboarded":true})");
    EXPECT_EQ(rig.model->savedSettings().apiKey, "sk-new");
}

// The model remembers one hovered card, made up of a task id and a place. Entering pauses it,
// entering again does nothing, and entering another card resumes the old one before pausing the
// new one.
TEST(AppModelOperations, HoverPausesOneCardAtATime)
{
    ModelRig rig;
    rig.model->hoverPending({"a", true}, true);
    rig.model->hoverPending({"a", true}, true);
    // The same task in the other place is another card, which gives "resumeTask a" and then
    // "pauseTask a".
    rig.model->hoverPending({"a", false}, true);
    // Leaving a card that is not the hovered one must not resume the one that is.
    rig.model->hoverPending({"b", true}, false);
    rig.model->hoverPending({"a", false}, false);
    std::vector<std::string> got;
    for (const pemblit::JSObject& m : rig.sent)
        got.push_back(m["type"].stringValue()->utf8() + " " + m["id"].stringValue()->utf8());
    EXPECT_EQ(got, (std::vector<std::string>{"pauseTask a", "resumeTask a", "pauseTask a", "resumeTask a"}));
    EXPECT_EQ(rig.sink->events.size(), 0u);
}

using testsupport::SwitchablePermissions;

// Builds its own model because the permission has to change during the test; the rig only lends
// its clock, event sink and message list.
TEST(AppModelOperations, LosingScreenCaptureStopsListening)
{
    ModelRig rig;
    auto permissions = std::make_shared<SwitchablePermissions>();
    AppModel::Options options;
    options.arguments = QStringList{"Pemblit"};
    options.clock = rig.time.clock();
    options.scheduler = rig.time.scheduler();
    options.screen = std::make_unique<ScreenCapture>(std::make_shared<FakeScreenSource>());
    options.audio = std::make_unique<AudioCapture>(std::make_unique<FakeAudioInput>(), rig.time.clock());
    // Parses each outgoing line into the rig's list, so that sentTypes works for this model too.
    options.writer = [&](const std::string& line) {
        rig.sent.push_back(*pemblit::JSON::parse(std::string_view(line)).objectValue());
    };
    AppModel model("", LocalSettings("/nonexistent/pemblit-tests"), rig.sink, permissions, std::move(options));
    int gateChanges = 0;
    QObject::connect(&model, &AppModel::gateChanged, [&] { ++gateChanges; });
    model.receiveLine(stateLine());
    model.startListening(false);
    // The first refresh finds the permission as it was, and the second finds it gone. Only the
    // second may signal a change, close the gate and end the open request.
    model.refreshPermissions();
    EXPECT_EQ(gateChanges, 0) << "an unchanged permission does not reassign the gate";
    permissions->granted = false;
    model.refreshPermissions();
    EXPECT_EQ(gateChanges, 1);
    EXPECT_FALSE(model.gate().isOpen);
    EXPECT_FALSE(model.voiceRequest());
    // The event loop did not run, so the request ends with a "stop" that has no "listen" before
    // it.
    EXPECT_EQ(rig.sentTypes(), std::vector<std::string>{"stop"});
}

// The saved project fills in only while the helper's state says it is not connected. Once
// connected, the helper's own project replaces it, including the empty model name.
TEST(AppModelOperations, SavedFolderShowsUntilConnected)
{
    TemporaryFolder folder;
    folder.write("settings.json", R"({"project":{"cwd":"/saved/site","codingModel":"m1"}})");
    ModelRig rig({"Pemblit"}, folder.path());
    rig.model->start();
    std::string offline = stateLine();
    // The 16 characters are the key, the colon and the value true, with no comma, so the text
    // around them still fits.
    offline.replace(offline.find(R"("connected":true)"), 16, R"("connected":false)");
    rig.receive(offline);
    EXPECT_EQ(rig.model->state().config, (ProjectConfig{"/saved/site", "m1"}));
    rig.receive(stateLine());
    EXPECT_EQ(rig.model->state().config, (ProjectConfig{"/work/site", ""}));
}

// A mark whose picture could not be taken is still reported, with its request id and number and
// "failed" in place of an image, so the helper learns what became of mark 2.
TEST(AppModelOperations, FailedMarkCaptureStillReachesTheHelper)
{
    ModelRig rig;
    InkStroke stroke;
    stroke.id = QUuid::createUuid();
    stroke.request = "REQ-1";
    stroke.number = 2;
    stroke.points = {QPointF(10, 10), QPointF(20, 20)};
    rig.model->captureMark({stroke});
    // The message is sent from the event loop, not from within captureMark.
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(pemblit::JSON::stringifyUTF8(rig.sent[0]), R"({"type":"mark","requestId":"REQ-1","number":2,"failed":true})");
}

// One edit is paused, cancelled, restored and then sent, and each outcome must still carry the
// pause, although nobody pauses it again after the restore.
TEST(AppModelOperations, UndoingACancelKeepsThePauseForTheRestoredEdit)
{
    ModelRig rig;
    const std::string pending = R"([{"id":"e","title":"t","status":"pending","projectId":"p1","sendsAt":9e12}])";
    // A first state without tasks makes the edit in the next line count as newly created.
    rig.receive(stateLine("[]"));
    rig.receive(stateLine(pending));
    rig.model->pausePending("e", true);
    // The edit leaves the list and is named under "canceled" instead, which is how the helper
    // confirms a cancel.
    rig.receive(stateLine("[]", R"("canceled":{"id":"e","until":9e12})"));
    // Drops the earlier messages, so that only those caused by the undo are compared.
    rig.sent.clear();
    rig.model->undoCancel();
    EXPECT_EQ(rig.sentTypes(), std::vector<std::string>{"restoreTask"});
    EXPECT_TRUE(rig.model->state().canceled) << "outside the demo the helper ends the cancel";

    rig.receive(stateLine(pending));
    // Going from pending to queued without any action by the user is recorded as "auto_sent".
    rig.receive(stateLine(R"([{"id":"e","title":"t","status":"queued","projectId":"p1"}])"));
    std::vector<std::string> results;
    for (const RecordingSink::Event& e : rig.sink->events)
        if (e.name == "edit_review_resolved")
            results.push_back(e.properties.at("result").string() + " " +
                              (e.properties.at("paused_on_hover").flag() ? "paused" : "-"));
    EXPECT_EQ(results, (std::vector<std::string>{"canceled paused", "undo paused", "auto_sent paused"}));
    EXPECT_EQ(rig.sink->count("edit_created"), 1) << "the restored edit is not new";
}
