#include "ViewsTestSupport.h"

#include "AppSupport/OnlyProject.h"
#include "Pemblit/Views/PetOverlay.h"
#include "Support/IdsOf.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

using namespace Pemblit;
using namespace Pemblit::viewtests;

namespace {

using Card = PetOverlay::Card;
const Card row{54, false};
const Card pending{110, true};
const Card marked{150, true};

PetTask withMarks(PetTask t, int marks)
{
    PendingReview review;
    for (int i = 0; i < marks; ++i)
        review.marks.push_back({i + 1, "loop", "heading", std::nullopt});
    t.review = review;
    return t;
}

void project(PetState& s)
{
    testsupport::onlyProject(s, Project{"p1", "/work/site", "site", std::nullopt});
    s.hasKey = true;
}

} // namespace

TEST(PetOverlayRules, VisibleStackHeightKeepsPendingCardsAndTheNewestFourFinished)
{
    struct Case {
        const char* name;
        std::vector<Card> cards;
        bool oldestFirst;
        double height;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, false, 0},
        {"one row", {row}, false, 54},
        {"six finished count four", {row, row, row, row, row, row}, false, 4 * 54 + 3 * 7},
        {"oldest first stops after four finished", {row, row, row, row, row, pending}, true, 110 + 4 * 54 + 4 * 7},
        {"newest first keeps a finished card before a pending one",
         {row, row, row, row, row, pending},
         false,
         110 + 5 * 54 + 5 * 7},
        {"marks make the pending card taller", {marked, row}, false, 150 + 7 + 54},
        {"finished between pending cards all count", {pending, row, row, row, row, row, pending}, false,
         2 * 110 + 5 * 54 + 6 * 7},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PetOverlay::stackHeight(c.cards, c.oldestFirst), c.height) << c.name;
}

TEST(PetOverlayRules, CardsFollowStatusAndMarks)
{
    EXPECT_EQ(PetOverlay::card(task("a", "editing")), row);
    EXPECT_EQ(PetOverlay::card(task("a", "pending")), pending);
    EXPECT_EQ(PetOverlay::card(withMarks(task("a", "pending"), 0)), pending);
    EXPECT_EQ(PetOverlay::card(withMarks(task("a", "pending"), 2)), marked);
    // Marks on a task that is no longer pending do not make a review card.
    EXPECT_EQ(PetOverlay::card(withMarks(task("a", "done"), 2)), row);
}

TEST(PetOverlayRules, PanelSizeForCardsStripAndTranscript)
{
    const double line = PetOverlay::transcriptLineHeight();
    struct Case {
        const char* name;
        std::function<void(PetState&)> state;
        bool review;
        int lines;
        QSize size;
    };
    const std::vector<Case> cases = {
        {"empty", [](PetState&) {}, false, 0, {228, 64}},
        {"one running edit", [](PetState& s) { s.tasks = {task("a", "editing", 1)}; }, false, 0, {320, 125}},
        {"only the undo strip", [](PetState& s) { s.canceled = CanceledEdit{"x", 0}; }, false, 0,
         {320, 64 + 7 + 32}},
        {"pending with marks, strip and three lines",
         [](PetState& s) {
             s.tasks = {withMarks(task("a", "pending", 1), 1)};
             s.canceled = CanceledEdit{"x", 0};
         },
         true, 3, {320, int(3 * line + 70 + 7 + 150 + 7 + 32)}},
        {"six finished leaving cards",
         [](PetState& s) {
             for (int i = 0; i < 6; ++i)
                 s.tasks.push_back(task("t" + std::to_string(i), "queued", i));
         },
         false, 0, {320, 64 + 7 + 237}},
        {"a finished task without exit phase is no card", [](PetState& s) { s.tasks = {task("a", "done", 1)}; },
         false, 0, {228, 64}},
    };
    for (const Case& c : cases) {
        ViewRig rig;
        rig.model->setReviewEdits(c.review);
        rig.state(c.state);
        EXPECT_EQ(PetOverlay::panelSize(*rig.model, c.lines), c.size) << c.name;
    }
}

TEST(PetOverlayRules, StackIsNewestFirstOrOldestFirstUnderReview)
{
    ViewRig rig;
    rig.state([](PetState& s) {
        s.tasks = {task("old", "queued", 1), task("new", "editing", 3), task("none", "pending"),
                   task("mid", "pending", 2), task("gone", "done", 4)};
    });
    auto ids = [&] { return pemblit::testsupport::idsOf(PetOverlay::stack(*rig.model)); };
    rig.model->setReviewEdits(false);
    EXPECT_EQ(ids(), (std::vector<std::string>{"new", "mid", "old", "none"}));
    rig.model->setReviewEdits(true);
    EXPECT_EQ(ids(), (std::vector<std::string>{"none", "old", "mid", "new"}));
}

TEST(PetOverlayRules, TranscriptKeepsTheLongestTailThatFitsThreeLines)
{
    PetOverlay::lastTranscript.reset();
    const std::string shortText = "make  the button   green";
    PetOverlay::Transcript t = PetOverlay::transcript(shortText);
    EXPECT_EQ(t.text, shortText); // untruncated text keeps its own spacing
    EXPECT_EQ(t.lines, 1);

    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "word" + std::to_string(i) + (i % 3 ? "  " : "\t");
    t = PetOverlay::transcript(longText);
    ASSERT_EQ(t.text.rfind("\u2026", 0), 0u) << t.text;
    EXPECT_EQ(t.text.find("  "), std::string::npos); // whitespace collapsed
    EXPECT_NE(t.text.find("word39"), std::string::npos);
    EXPECT_EQ(t.lines, 3);
    EXPECT_LE(PetOverlay::measuredLines(t.text), 3);
    // One more word would not fit.
    const size_t first = t.text.find("word");
    const std::string word = t.text.substr(first, t.text.find(' ', first) - first);
    const int index = std::stoi(word.substr(4));
    ASSERT_GT(index, 0);
    std::string longer = "\u2026word" + std::to_string(index - 1) + " " + t.text.substr(first);
    EXPECT_GT(PetOverlay::measuredLines(longer), 3);
}

TEST(PetOverlayRules, TranscriptEdgeCasesAndCache)
{
    PetOverlay::lastTranscript.reset();
    const std::string giant(400, 'x');
    PetOverlay::Transcript two = PetOverlay::transcript("hello " + giant + " " + giant);
    EXPECT_EQ(two.text, "\u2026" + giant);
    EXPECT_EQ(two.lines, 3);
    // A single enormous word stays as it is.
    PetOverlay::Transcript one = PetOverlay::transcript(giant);
    EXPECT_EQ(one.text, giant);
    EXPECT_GE(one.lines, 1);
    EXPECT_LE(one.lines, 3);
    // The same text again is answered from the cache, not measured.
    PetOverlay::lastTranscript = std::make_pair(std::string("cached"), PetOverlay::Transcript{"from cache", 2});
    EXPECT_EQ(PetOverlay::transcript("cached"), (PetOverlay::Transcript{"from cache", 2}));
    EXPECT_EQ(PetOverlay::transcript("other").text, "other");
    EXPECT_EQ(PetOverlay::lastTranscript->first, "other");
}

TEST(PetOverlayRules, LineHeightIsTheCeilingOfTheFontsLineSpacing)
{
    ensureApplication();
    const double spacing = QFontMetricsF(PetOverlay::transcriptFont()).lineSpacing();
    EXPECT_EQ(PetOverlay::transcriptLineHeight(), std::ceil(spacing));
    EXPECT_EQ(PetOverlay::measuredLines("one"), 1);
}

TEST(PetOverlayRules, StatusListeningAndTalkButton)
{
    struct Case {
        const char* name;
        bool granted = true;
        bool onlyDuringTalk = false;
        bool listening = false;
        bool connecting = false;
        bool editing = false;
        std::string stateError = {};
        bool setupNeeded = false;
        std::string status;
        ListeningState shown;
        bool talk;
    };
    const std::vector<Case> cases = {
        {.name = "ready", .status = "Ready", .shown = ListeningState::off, .talk = true},
        {.name = "permission missing wins", .granted = false, .onlyDuringTalk = true, .listening = true,
         .editing = true, .status = "Allow recording", .shown = ListeningState::live, .talk = true},
        {.name = "only during talk, idle and ready, reads as listening", .onlyDuringTalk = true,
         .status = "Listening", .shown = ListeningState::connecting, .talk = false},
        {.name = "error shown only during talk", .onlyDuringTalk = true, .stateError = "boom", .status = "Error",
         .shown = ListeningState::off, .talk = true},
        {.name = "error hidden with the pet always shown", .stateError = "boom", .status = "Ready",
         .shown = ListeningState::off, .talk = true},
        {.name = "editing while listening", .listening = true, .editing = true, .status = "Listening",
         .shown = ListeningState::live, .talk = true},
        {.name = "editing", .editing = true, .status = "Making edits", .shown = ListeningState::off, .talk = true},
        {.name = "connecting", .onlyDuringTalk = true, .connecting = true, .status = "Listening",
         .shown = ListeningState::connecting, .talk = true},
        {.name = "setup", .onlyDuringTalk = true, .setupNeeded = true, .status = "Set up Codex",
         .shown = ListeningState::off, .talk = true},
        {.name = "setup while editing hides the button", .onlyDuringTalk = true, .editing = true,
         .setupNeeded = true, .status = "Making edits", .shown = ListeningState::off, .talk = false},
    };
    for (const Case& c : cases) {
        ViewRig rig;
        rig.permissions->granted = c.granted;
        rig.model->refreshPermissions();
        rig.model->setPetOnlyDuringTalk(c.onlyDuringTalk);
        rig.state([&](PetState& s) {
            project(s);
            s.error = c.stateError;
            if (c.editing)
                s.tasks = {task("e", "editing", 1)};
        });
        if (c.setupNeeded)
            rig.model->setAgents({{"codex", AgentReadiness{"not_found", std::nullopt}}});
        rig.model->setListening(c.listening);
        rig.model->setConnectingVoice(c.connecting);
        const bool editing = rig.model->state().editsRunning();
        EXPECT_EQ(PetOverlay::status(*rig.model, editing), c.status) << c.name;
        EXPECT_EQ(PetOverlay::listening(*rig.model, editing), c.shown) << c.name;
        EXPECT_EQ(PetOverlay::showsTalkButton(*rig.model, editing), c.talk) << c.name;
    }
}

TEST(PetOverlayRules, TalkButtonOpensTheWindowWithoutPermissionOtherwiseListens)
{
    ViewRig rig;
    int shown = 0;
    rig.model->showWindow = [&] { ++shown; };
    rig.state(project);
    rig.permissions->granted = false;
    rig.model->refreshPermissions();
    PetOverlay::talk(*rig.model);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(rig.model->voiceRequest());

    rig.permissions->granted = true;
    rig.model->refreshPermissions();
    PetOverlay::talk(*rig.model);
    ASSERT_TRUE(rig.model->voiceRequest());
    EXPECT_FALSE(rig.model->voiceRequest()->pushToTalk);
    EXPECT_EQ(shown, 1);
    PetOverlay::talk(*rig.model);
    EXPECT_FALSE(rig.model->voiceRequest());
}

TEST(PetOverlayRules, StatusLabelWidthUsesTheStatedValues)
{
    EXPECT_EQ(PetOverlay::statusWidth(0), 152);
    EXPECT_EQ(PetOverlay::statusWidth(1), 108);
    EXPECT_EQ(PetOverlay::statusWidth(2), 62);
}
