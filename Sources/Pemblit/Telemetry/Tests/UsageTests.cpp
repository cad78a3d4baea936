/*
 * Feeds a Usage object pairs of hand-built PetState snapshots and direct calls, then compares the
 * list of events that reached a recording sink. The fixture replaces the clock and the scheduler,
 * so time moves when a test adds to it and delayed work runs when a test asks for it. Taking the
 * recorded events also empties the sink, so one test can go through several steps. Comparing whole
 * vectors pins the order of events and their exact properties: an extra property fails just as a
 * missing one does.
 */
#include "Pemblit/Telemetry/Usage.h"

#include "AppSupport/PetTaskOf.h"
#include "Pemblit/State/PetState.h"
#include "Pemblit/Telemetry/TelemetryAllowlist.h"

#include <gtest/gtest.h>

#include <deque>

using namespace Pemblit;
using namespace std::chrono_literals;

namespace {

struct Captured {
    std::string event;
    TelemetryProperties properties;
    bool operator==(const Captured&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Captured& captured)
{
    out << captured.event << " {";
    for (const auto& [name, value] : captured.properties) {
        out << " " << name << "=";
        if (value.isString())
            out << '"' << value.string() << '"';
        else if (value.isBool())
            out << (value.flag() ? "true" : "false");
        else
            out << value.number();
    }
    return out << " }";
}

// Keeps what it is handed, and checks that every event would pass the allowlist.
class RecordingSink final : public TelemetrySink {
public:
    void capture(const std::string& event, const TelemetryProperties& properties) override
    {
        EXPECT_EQ(TelemetryAllowlist::violations(event, properties), std::vector<std::string>{}) << event;
        events.push_back({event, properties});
    }
    std::vector<Captured> take() { return std::exchange(events, {}); }
    std::vector<Captured> events;
};

PetTask task(const std::string& id, const std::string& status)
{
    return testsupport::petTask(id, id, status);
}

PetState with(std::vector<PetTask> tasks)
{
    PetState state;
    state.tasks = std::move(tasks);
    return state;
}

ModelOption option(const std::string& agent, const std::string& id)
{
    ModelOption model;
    model.agent = agent;
    model.id = id;
    model.name = id;
    return model;
}

class UsageTest : public ::testing::Test {
protected:
    UsageTest()
    {
        usage.setNow([this] { return now; });
        // The constructor has already read a start time from the system clock, so the session is
        // restarted once the fake clock is in place. Otherwise the session_seconds of app_quit
        // would mix both clocks.
        usage.restartSession();
        usage.setSchedule([this](double seconds, Usage::Work work) { scheduled.push_back({seconds, std::move(work)}); });
    }
    // Runs the oldest queued work and needs at least one entry. The work leaves the queue before
    // it is called, so anything it schedules itself is added to a consistent queue.
    void runScheduled()
    {
        auto work = std::move(scheduled.front().second);
        scheduled.pop_front();
        work();
    }

    std::chrono::system_clock::time_point now{std::chrono::seconds(1'800'000'000)};
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    Usage usage{sink};
    std::deque<std::pair<double, Usage::Work>> scheduled;
};

// The context supplies review_on true, yet the first event keeps its own false; the second brings
// no properties and takes both from the context.
TEST_F(UsageTest, ContextPropertiesJoinEveryEventWithoutOverridingItsOwn)
{
    usage.setContext([] { return TelemetryProperties{{"pet", "ghost"}, {"review_on", true}}; });
    usage.capture("edit_created", {{"review_on", false}});
    usage.capture("reconnect_clicked");
    EXPECT_EQ(sink->take(), (std::vector<Captured>{
                                {"edit_created", {{"review_on", false}, {"pet", "ghost"}}},
                                {"reconnect_clicked", {{"review_on", true}, {"pet", "ghost"}}},
                            }));
}

// Both edits go from pending to queued, and just the approval mark tells them apart: a was
// approved and gives sent_now, b was not and gives auto_sent. Reporting uses up the marks, hence
// the two empty sets.
TEST_F(UsageTest, ReviewEndsAreReportedByHowTheEditLeftReview)
{
    usage.approved().insert("a");
    usage.paused().insert("a");
    usage.stateChanged(with({task("a", "pending"), task("b", "pending")}),
                       with({task("a", "queued"), task("b", "queued")}), true);
    EXPECT_EQ(sink->take(), (std::vector<Captured>{
                                {"edit_review_resolved", {{"result", "sent_now"}, {"paused_on_hover", true}}},
                                {"edit_review_resolved", {{"result", "auto_sent"}, {"paused_on_hover", false}}},
                            }));
    EXPECT_TRUE(usage.approved().empty());
    EXPECT_TRUE(usage.paused().empty());

    // A jump from pending straight to done ends the review and the edit in one comparison, so two
    // events are due, the review's first.
    PetTask done = task("c", "done");
    usage.stateChanged(with({task("c", "pending")}), with({done}), false);
    std::vector<Captured> events = sink->take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, "edit_review_resolved");
    EXPECT_EQ(events[1].event, "edit_finished");
}

// The paused mark has to outlive the cancel, because the undo that follows must report the same
// paused_on_hover value.
TEST_F(UsageTest, ACancelAndItsUndoAreOneEditKeepingThePausedMark)
{
    usage.paused().insert("a");
    PetState canceled = with({});
    canceled.canceled = CanceledEdit{"a", 0};
    usage.stateChanged(with({task("a", "pending"), task("gone", "pending")}), canceled, true);
    EXPECT_EQ(sink->take(), (std::vector<Captured>{
                                {"edit_review_resolved", {{"result", "canceled"}, {"paused_on_hover", true}}},
                            })) << "a pending edit that vanishes without a cancel is not reported";

    usage.restored().insert("a"); // what the core does on undo
    usage.resolved("a", "undo", true);
    // The edit is absent from the first state and pending in the second, which would normally
    // count as new. The restored mark suppresses edit_created and is used up by doing so.
    usage.stateChanged(canceled, with({task("a", "pending")}), true);
    EXPECT_EQ(sink->take(), (std::vector<Captured>{
                                {"edit_review_resolved", {{"result", "undo"}, {"paused_on_hover", true}}},
                            }));
    EXPECT_TRUE(usage.restored().empty());
}

// Open means pending, queued or editing, so three edits are reported in list order and d, first
// seen as done, is not. The two counts appear just for the edit that carries a review.
TEST_F(UsageTest, NewEditsAreReportedOnlyWhenFirstSeenOpen)
{
    PetTask spoken = task("a", "queued");
    spoken.sourceKind = "pushToTalk";
    spoken.review = PendingReview{{{1, "arrow", "h", std::nullopt}, {2, "circle", "h", std::nullopt}}, 3};
    PetTask typed = task("b", "editing");
    PetTask transcript = task("c", "pending");
    transcript.sourceKind = "transcript";
    usage.stateChanged(with({}), with({spoken, typed, transcript, task("d", "done")}), true);
    EXPECT_EQ(sink->take(), (std::vector<Captured>{
                                {"edit_created",
                                 {{"source", "push_to_talk"},
                                  {"review_on", true},
                                  {"marks_count", 2},
                                  {"screenshots_count", 3}}},
                                {"edit_created", {{"source", "other"}, {"review_on", true}}},
                                {"edit_created", {{"source", "continuous"}, {"review_on", true}}},
                            }));
}

// Times are in milliseconds and are reported in seconds, rounded to tenths. In the first case
// (13460 - 1000) / 1000 = 12.46 becomes 12.5, and (3049 - 1000) / 1000 = 2.049 becomes 2.0.
TEST_F(UsageTest, FinishedEditsReportOutcomeAgentModelAndTimes)
{
    struct Case {
        const char* name;
        PetTask task;
        TelemetryProperties expected;
    };
    // Models are matched by id without regard to agent: claude with gpt-5 keeps its model although
    // codex offers it. Being offered is not enough, since Opus-4 is listed here and still comes
    // out as other.
    std::vector<ModelOption> models{option("codex", "gpt-5"), option("claude", "Opus-4")};

    PetTask applied = task("t", "done");
    applied.agent = AgentChoice{"claude", std::string("gpt-5"), std::nullopt, std::nullopt};
    applied.changedFiles = std::vector<std::string>{"a.c", "b.c"};
    applied.startedAt = 1000;
    applied.finishedAt = 13460;
    applied.appliedAt = 3049;
    PetTask noChange = task("t", "done");
    noChange.outcome = "noChange";
    noChange.agent = AgentChoice{"gemini", std::string("Opus-4"), std::nullopt, std::nullopt};
    noChange.startedAt = 5000;
    noChange.finishedAt = 4000;
    PetTask stopped = task("t", "interrupted");
    stopped.agent = AgentChoice{"codex", std::string("unknown-model"), std::nullopt, std::nullopt};
    // A status that finished() does not name falls back to failed. With a finish time but no start
    // time, seconds_total is left out.
    PetTask strange = task("t", "vanished");
    strange.finishedAt = 9000;

    const Case cases[] = {
        {"applied",
         applied,
         {{"outcome", "applied"}, {"agent", "claude"}, {"model", "gpt-5"}, {"files_changed", 2},
          {"seconds_total", 12.5}, {"seconds_to_first_write", 2.0}}},
        {"no changes, negative time",
         noChange,
         {{"outcome", "no_changes"}, {"agent", "other"}, {"model", "other"}, {"files_changed", 0},
          {"seconds_total", 0}}},
        {"stopped", stopped, {{"outcome", "stopped"}, {"agent", "codex"}, {"model", "other"}, {"files_changed", 0}}},
        {"other end state without a start",
         strange,
         {{"outcome", "failed"}, {"agent", "codex"}, {"model", "default"}, {"files_changed", 0}}},
    };
    for (const Case& c : cases) {
        PetState after = with({c.task});
        after.models = models;
        usage.stateChanged(with({task("t", "editing")}), after, false);
        EXPECT_EQ(sink->take(), (std::vector<Captured>{{"edit_finished", c.expected}})) << c.name;
    }
}

// A failed edit gives edit_finished with needs_attention, then an error event whose code comes
// from the result text if that matches an agent row.
TEST_F(UsageTest, FailedEditsAlsoReportAnAgentError)
{
    struct Case {
        std::optional<std::string> result;
        std::string code;
    };
    // The first two texts show that a typographic apostrophe and capitals do not hinder the match.
    // The third matches the wide screen row, whose area is capture, and so becomes edit_failed;
    // boom matches no row, and a missing result counts as empty text.
    const Case cases[] = {
        {"Codex isn\u2019t signed in. Run codex login.", "codex_signed_out"},
        {"CLAUDE CODE ISN'T SIGNED IN", "claude_signed_out"},
        {"The screen went dark", "edit_failed"}, // a capture text is not an agent's
        {"boom", "edit_failed"},
        {std::nullopt, "edit_failed"},
    };
    for (const Case& c : cases) {
        PetTask failed = task("t", "failed");
        failed.result = c.result;
        // The edit was not pending, so no review event clears this mark; finished() has to do it,
        // or the mark would stay behind for the id.
        usage.paused().insert("t");
        usage.stateChanged(with({task("t", "editing")}), with({failed}), false);
        std::vector<Captured> events = sink->take();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].properties.at("outcome"), TelemetryValue("needs_attention"));
        EXPECT_EQ(events[1], (Captured{"error", {{"area", "agent"}, {"code", c.code}}})) << c.result.value_or("none");
        EXPECT_TRUE(usage.paused().empty());
    }
}

TEST_F(UsageTest, ErrorTextsMapToAreaAndCode)
{
    struct Case {
        std::string message;
        std::optional<Usage::ErrorCode> expected;
    };
    // An empty text and the stopped helper give no code at all, while an unknown text gets the
    // fallback area, here app, with the code other. The display message also contains the word
    // screen, so it proves that the narrower row is tried first.
    const Case cases[] = {
        {"", std::nullopt},
        {"Pemblit's local helper stopped. Quit and reopen the app.", std::nullopt},
        {"Pemblit\u2019s Local Helper Stopped.", std::nullopt},
        {"No OpenAI key yet", Usage::ErrorCode{"voice", "no_key"}},
        {"Screen capture failed: no available displays", Usage::ErrorCode{"capture", "no_display"}},
        {"The screen could not be read", Usage::ErrorCode{"capture", "capture_failed"}},
        {"CODEX ISN\u2019T SIGNED IN", Usage::ErrorCode{"agent", "codex_signed_out"}},
        {"Could not save your pet choice. Check that Pemblit can write its settings.",
         Usage::ErrorCode{"app", "settings_failed"}},
        {"Something odd", Usage::ErrorCode{"app", "other"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Usage::errorCode(c.message, "app"), c.expected) << c.message;
}

// Added projects are reported in the new state's order, then removed ones, then the error. A
// project without its own agent is expected as codex.
TEST_F(UsageTest, ProjectsAndHelperErrorsFromStateChanges)
{
    Project claude{"p1", "/a", "a", AgentChoice{"claude", std::nullopt, std::nullopt, std::nullopt}};
    Project plain{"p2", "/b", "b", std::nullopt};
    Project strange{"p3", "/c", "c", AgentChoice{"Gemini", std::nullopt, std::nullopt, std::nullopt}};
    PetState before;
    before.projects = {strange};
    PetState after;
    after.projects = {claude, plain};
    after.error = "Voice connection closed";
    usage.stateChanged(before, after, false);
    EXPECT_EQ(sink->take(), (std::vector<Captured>{
                                {"project_added", {{"agent", "claude"}}},
                                {"project_added", {{"agent", "codex"}}},
                                {"project_removed", {{"agent", "other"}}},
                                {"error", {{"area", "voice"}, {"code", "voice_closed"}}},
                            }));

    PetState again = after;
    usage.stateChanged(after, again, false);
    PetState agentError = after;
    agentError.error = "Codex isn't signed in";
    usage.stateChanged(after, agentError, false);
    PetState unknown = after;
    unknown.error = "Whatever broke";
    usage.stateChanged(agentError, unknown, false);
    EXPECT_EQ(sink->take(), (std::vector<Captured>{
                                {"error", {{"area", "helper"}, {"code", "other"}}},
                            })) << "same text again and agent texts are not reported";
}

TEST_F(UsageTest, LaunchIsReportedOnceWithBuckets)
{
    struct Case {
        size_t projects;
        const char* bucket;
    };
    // Both ends of the 2-4 bucket are covered, with 1 and 5 as the neighbours outside it. Each
    // case needs a fresh Usage because an object reports its launch just once.
    const Case cases[] = {{0, "0"}, {1, "1"}, {2, "2-4"}, {4, "2-4"}, {5, "5+"}};
    for (const Case& c : cases) {
        Usage fresh(sink);
        PetState state;
        state.projects.resize(c.projects);
        fresh.launched(state, true, false, true);
        std::vector<Captured> events = sink->take();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].properties.at("projects_count"), TelemetryValue(c.bucket));
    }

    // Codex counts through an offered model while connected is false, claude through claudeReady
    // with no model of its own. The second launched() call has other arguments, and none of them
    // may reach the event.
    PetState state;
    state.connected = false;
    state.models = {option("codex", "gpt-5")};
    state.claudeReady = true;
    usage.launched(state, false, true, false);
    usage.launched(state, true, true, true);
    EXPECT_EQ(sink->take(), (std::vector<Captured>{{"app_launched",
                                                    {{"projects_count", "0"},
                                                     {"agents_available", "codex_claude"},
                                                     {"screen_capture_granted", false},
                                                     {"mic_granted", true},
                                                     {"first_launch", false}}}}));

    struct Agents {
        bool connected, claudeReady;
        std::vector<ModelOption> models;
        const char* value;
    };
    const Agents agents[] = {{false, false, {}, "none"},
                             {true, false, {}, "codex"},
                             {false, false, {option("claude", "opus")}, "claude"}};
    for (const Agents& a : agents) {
        Usage fresh(sink);
        PetState s;
        s.connected = a.connected;
        s.claudeReady = a.claudeReady;
        s.models = a.models;
        fresh.launched(s, false, false, false);
        EXPECT_EQ(sink->take().at(0).properties.at("agents_available"), TelemetryValue(a.value));
    }
}

TEST_F(UsageTest, AListeningSessionEndsAfterItsWaitOrAtItsFirstEdit)
{
    usage.listening(true, true);
    now += 4230ms;
    usage.listening(false, false);
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled.front().first, 10.0);
    now += 10s;
    runScheduled();
    EXPECT_EQ(sink->take(), (std::vector<Captured>{
                                {"listening_started", {{"mode", "push_to_talk"}}},
                                {"listening_ended", {{"mode", "push_to_talk"}, {"seconds", 4.2}, {"produced_edit", false}}},
                            }));

    usage.listening(true, false);
    now += 2s;
    usage.listening(false, false);
    // The edit arrives during the wait, so it counts for the stopped session and ends it at once,
    // right after its own edit_created.
    now += 3s;
    usage.stateChanged(with({}), with({task("e", "queued")}), false);
    EXPECT_EQ(sink->take(), (std::vector<Captured>{
                                {"listening_started", {{"mode", "continuous"}}},
                                {"edit_created", {{"source", "other"}, {"review_on", false}}},
                                {"listening_ended", {{"mode", "continuous"}, {"seconds", 2.0}, {"produced_edit", true}}},
                            }));
    runScheduled(); // the old wait finds its session gone
    EXPECT_TRUE(sink->take().empty());
}

// Starting again while a stopped session waits closes that one first. Starting again over a live
// session drops it with no listening_ended, which is why three starts have just two endings.
TEST_F(UsageTest, ListeningAgainEndsAWaitingSessionFirstButReplacesALiveOne)
{
    usage.listening(true, false);
    now += 1s;
    usage.listening(false, false);
    usage.listening(true, true);
    usage.listening(true, false); // no stop in between: no ending
    now += 1500ms;
    usage.listening(false, false);
    now += 2s;
    usage.quit();
    std::vector<Captured> events = sink->take();
    std::vector<std::string> names;
    for (const Captured& e : events)
        names.push_back(e.event);
    EXPECT_EQ(names, (std::vector<std::string>{"listening_started", "listening_ended", "listening_started",
                                               "listening_started", "listening_ended", "app_quit"}));
    EXPECT_EQ(events[4].properties.at("seconds"), TelemetryValue(1.5));
    // The steps on the fake clock add up to it: 1 + 1.5 + 2 = 4.5 s.
    EXPECT_EQ(events[5].properties.at("session_seconds"), TelemetryValue(4.5));
    for (auto& [seconds, work] : scheduled)
        work();
    EXPECT_TRUE(sink->take().empty());
}

// The queue is declared outside the block so that the queued work outlives its Usage. The work
// holds a weak pointer, finds it expired and returns before touching the destroyed object.
TEST_F(UsageTest, ScheduledWorkAfterTheUsageIsGoneDoesNothing)
{
    std::deque<std::pair<double, Usage::Work>> later;
    {
        Usage shortLived(sink);
        shortLived.setSchedule([&](double seconds, Usage::Work work) { later.push_back({seconds, std::move(work)}); });
        shortLived.listening(true, false);
        shortLived.listening(false, false);
    }
    sink->take();
    ASSERT_EQ(later.size(), 1u);
    later.front().second();
    EXPECT_TRUE(sink->take().empty());
}

TEST_F(UsageTest, AgentChoicesMapToAllowedValues)
{
    std::vector<ModelOption> models{option("codex", "gpt-5.1-codex"), option("claude", "Claude Opus")};
    struct Case {
        AgentChoice choice;
        TelemetryProperties expected;
    };
    // Agent names are matched with case, so Codex becomes other. Claude Opus is offered but not
    // accepted as a model name, while gpt-4 is not offered; both come out as other. A missing
    // effort is default, an unlisted one is other.
    const Case cases[] = {
        {{"codex", std::string("gpt-5.1-codex"), std::string("xhigh"), true},
         {{"agent", "codex"}, {"model", "gpt-5.1-codex"}, {"effort", "xhigh"}, {"fast", true}}},
        {{"claude", std::nullopt, std::nullopt, false},
         {{"agent", "claude"}, {"model", "default"}, {"effort", "default"}, {"fast", false}}},
        {{"Codex", std::string("Claude Opus"), std::string("turbo"), std::nullopt},
         {{"agent", "other"}, {"model", "other"}, {"effort", "other"}, {"fast", false}}},
        {{"codex", std::string("gpt-4"), std::nullopt, std::nullopt},
         {{"agent", "codex"}, {"model", "other"}, {"effort", "default"}, {"fast", false}}},
    };
    for (const Case& c : cases) {
        usage.agentChanged(c.choice, models);
        EXPECT_EQ(sink->take(), (std::vector<Captured>{{"project_agent_changed", c.expected}}));
    }
}

TEST(UsageRounding, TenthsRoundHalvesAwayFromZeroAndClampNegatives)
{
    // 12.46 * 10 = 124.6 rounds to 125 and gives 12.5; 0.05 * 10 = 0.5 is a half and rounds up to
    // 1, giving 0.1.
    EXPECT_EQ(Usage::tenths(12.46), 12.5);
    EXPECT_EQ(Usage::tenths(0.05), 0.1);
    EXPECT_EQ(Usage::tenths(2.04), 2.0);
    EXPECT_EQ(Usage::tenths(-3), 0);
}

} // namespace
