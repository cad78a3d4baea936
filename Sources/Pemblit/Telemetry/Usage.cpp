/*
 * Turns the differences between two PetState snapshots, plus direct calls for launch, listening,
 * agent choice and quit, into named events. They go through capture(), which adds the context
 * properties and passes the result to the sink. Agent names, models and error texts are first
 * reduced to fixed words or checked against TelemetryAllowlist. The approved, paused and restored
 * sets hold marks by edit id until a matching change uses them, and a listening session stays on
 * record for a while after its stop so that a late edit can still count for it.
 */
#include "Pemblit/Telemetry/Usage.h"

#include "Pemblit/State/PetState.h"
#include "Pemblit/Telemetry/TelemetryAllowlist.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>

namespace Pemblit {

namespace {

// Any status not named here counts as ended, so a new in-between status has to be added or its
// edits would be reported as finished.
bool isOpen(const std::string& status) { return status == "pending" || status == "queued" || status == "editing"; }

std::string allowedAgent(const std::string& agent)
{
    return TelemetryAllowlist::agents().count(agent) ? agent : "other";
}

// Fragments must be lower case with a plain apostrophe, because errorCode() normalizes the message
// but not the table.
struct ErrorRow {
    const char* fragment;
    const char* area;
    const char* code;
};

// First match wins: "no available displays" comes before the wider "screen".
constexpr ErrorRow errorRows[] = {
    {"no openai key", "voice", "no_key"},
    {"openai limit is reached", "voice", "openai_limit"},
    {"openai key was rejected", "voice", "openai_key_rejected"},
    {"voice connection timed out", "voice", "voice_timeout"},
    {"unable to connect to voice service", "voice", "voice_connection"},
    {"voice connection closed", "voice", "voice_closed"},
    {"allow microphone access", "voice", "mic_denied"},
    {"add a project first", "voice", "no_project"},
    {"codex isn't signed in", "agent", "codex_signed_out"},
    {"claude code isn't signed in", "agent", "claude_signed_out"},
    {"coding session", "agent", "agent_disconnected"},
    {"update codex", "agent", "codex_outdated"},
    {"saved edits could not be loaded", "helper", "history_load_failed"},
    {"could not be backed up", "helper", "history_backup_failed"},
    {"build the app with scripts/build.sh", "helper", "helper_missing"},
    {"granted screen capture", "capture", "screen_not_granted"},
    {"no available displays", "capture", "no_display"},
    {"screen", "capture", "capture_failed"},
    {"settings", "app", "settings_failed"},
};

double secondsBetween(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

Usage::Usage(std::shared_ptr<TelemetrySink> sink)
    : m_sink(std::move(sink)), m_context([] { return TelemetryProperties{}; }),
      m_now([] { return std::chrono::system_clock::now(); }), m_alive(std::make_shared<Usage*>(this))
{
    m_startedAt = m_now();
    m_schedule = [](double seconds, Work work) {
        // The bound of 2.0e9 ms stays below the largest 32-bit int, so the cast cannot overflow;
        // 10.0 s becomes 10000.
        int ms = static_cast<int>(std::clamp(seconds * 1000, 0.0, 2.0e9));
        // With the application as context object, Qt drops the work if the application is
        // destroyed first.
        if (QCoreApplication* app = QCoreApplication::instance())
            QTimer::singleShot(ms, Qt::PreciseTimer, app, std::move(work));
        else
            QTimer::singleShot(ms, Qt::PreciseTimer, std::move(work));
    };
}

Usage::~Usage() = default;

double Usage::tenths(double seconds)
{
    // Written as a negation so that NaN gives 0 as well as zero and negative spans.
    if (!(seconds > 0)) return 0;
    return std::round(seconds * 10) / 10;
}

void Usage::capture(const std::string& event, const TelemetryProperties& properties)
{
    TelemetryProperties merged = properties;
    if (m_context) {
        TelemetryProperties context = m_context();
        merged.insert(context.begin(), context.end()); // the event's own values stay
    }
    if (m_sink) m_sink->capture(event, merged);
}

void Usage::stateChanged(const PetState& from, const PetState& to, bool reviewOn)
{
    std::map<std::string, const PetTask*> old;
    for (const PetTask& task : from.tasks)
        old[task.id] = &task; // a repeated id: the later task counts
    std::set<std::string> current;
    for (const PetTask& task : to.tasks)
        current.insert(task.id);

    for (const PetTask& task : to.tasks) {
        auto before = old.find(task.id);
        if (before != old.end()) {
            const std::string& was = before->second->status;
            if (was == "pending" && task.status != "pending")
                resolved(task.id, m_approved.count(task.id) ? "sent_now" : "auto_sent", false);
            // Comes after the review event because finished() erases the paused mark that
            // resolved() reads. An edit going from pending to done passes through both.
            if (isOpen(was) && !isOpen(task.status)) finished(task, to.models);
        } else if (isOpen(task.status)) {
            created(task, reviewOn);
        }
    }
    for (const PetTask& task : from.tasks) {
        if (task.status != "pending" || current.count(task.id)) continue;
        // The paused mark is kept in case the cancel is undone. Pending edits that vanish for
        // another reason give no event.
        if (to.canceled && to.canceled->id == task.id) resolved(task.id, "canceled", true);
    }

    std::set<std::string> oldProjects, newProjects;
    for (const Project& project : from.projects)
        oldProjects.insert(project.id);
    for (const Project& project : to.projects)
        newProjects.insert(project.id);
    for (const Project& project : to.projects)
        if (!oldProjects.count(project.id))
            capture("project_added", {{"agent", allowedAgent(to.choice(project).agent)}});
    // A removed project's agent must be looked up in the old state, which still holds the project.
    for (const Project& project : from.projects)
        if (!newProjects.count(project.id))
            capture("project_removed", {{"agent", allowedAgent(from.choice(project).agent)}});

    // Reports a text when it appears, not while it stays. If it is cleared and comes back, it is
    // reported again.
    if (!to.error.empty() && to.error != from.error) {
        std::optional<ErrorCode> pair = errorCode(to.error, "helper");
        // The helper's agent errors are reported through the failed edits instead.
        if (pair && pair->area != "agent") error(pair->area, pair->code);
    }
}

void Usage::created(const PetTask& task, bool reviewOn)
{
    if (m_restored.erase(task.id)) return; // an edit brought back by undo is not new
    std::string source = "other";
    if (task.sourceKind == "pushToTalk")
        source = "push_to_talk";
    else if (task.sourceKind == "transcript")
        source = "continuous";
    TelemetryProperties properties{{"source", source}, {"review_on", reviewOn}};
    if (task.review) {
        properties.emplace("marks_count", static_cast<double>(task.review->marks.size()));
        properties.emplace("screenshots_count", static_cast<double>(task.review->screenshots));
    }
    capture("edit_created", properties);
    // An edit from any source counts for the session. A live session just gets its mark and ends
    // later; a stopped one that is still waiting ends now, after edit_created.
    if (m_session) {
        m_session->produced = true;
        if (m_session->endedAt) endSession();
    }
}

void Usage::resolved(const std::string& id, const std::string& result, bool keepPaused)
{
    capture("edit_review_resolved", {{"result", result}, {"paused_on_hover", m_paused.count(id) > 0}});
    m_approved.erase(id);
    if (!keepPaused) m_paused.erase(id);
}

void Usage::finished(const PetTask& task, const std::vector<ModelOption>& models)
{
    m_paused.erase(task.id);
    // Stays for ended statuses that no branch names; the status failed itself is reported as
    // needs_attention.
    std::string outcome = "failed";
    if (task.status == "done")
        outcome = task.outcome == "noChange" ? "no_changes" : "applied";
    else if (task.status == "failed")
        outcome = "needs_attention";
    else if (task.status == "interrupted")
        outcome = "stopped";

    TelemetryProperties properties{{"outcome", outcome}};
    if (task.agent) {
        properties.emplace("agent", allowedAgent(task.agent->agent));
        properties.emplace("model", model(task.agent->model, models));
    } else {
        properties.emplace("agent", "codex");
        properties.emplace("model", model(std::nullopt, models));
    }
    properties.emplace("files_changed", static_cast<double>(task.changedFiles ? task.changedFiles->size() : 0));
    // Both spans need a start time; without one they are left out, not sent as 0. A start of 1000
    // and a finish of 13460 give 12.46 s, sent as 12.5.
    if (task.startedAt) {
        if (task.finishedAt) properties.emplace("seconds_total", tenths((*task.finishedAt - *task.startedAt) / 1000));
        if (task.appliedAt)
            properties.emplace("seconds_to_first_write", tenths((*task.appliedAt - *task.startedAt) / 1000));
    }
    capture("edit_finished", properties);

    if (task.status == "failed") {
        // An unmatched text comes back as agent with other, and a text from another area keeps
        // that area; both are replaced by edit_failed, as is an empty one.
        std::optional<ErrorCode> pair = errorCode(task.result.value_or(""), "agent");
        if (pair && pair->area == "agent" && pair->code != "other")
            error("agent", pair->code);
        else
            error("agent", "edit_failed");
    }
}

// An id passes through just when it is both offered, by whichever agent, and accepted by the
// allowlist.
TelemetryValue Usage::model(const std::optional<std::string>& id, const std::vector<ModelOption>& models)
{
    if (!id) return TelemetryValue("default");
    bool known = std::any_of(models.begin(), models.end(), [&](const ModelOption& option) { return option.id == *id; });
    if (!known || !TelemetryAllowlist::isModel(*id)) return TelemetryValue("other");
    return TelemetryValue(*id);
}

void Usage::agentChanged(const AgentChoice& choice, const std::vector<ModelOption>& models)
{
    std::string effort = "default";
    if (choice.effort) effort = TelemetryAllowlist::efforts().count(*choice.effort) ? *choice.effort : "other";
    capture("project_agent_changed", {{"agent", allowedAgent(choice.agent)},
                                      {"model", model(choice.model, models)},
                                      {"effort", effort},
                                      {"fast", choice.fast.value_or(false)}});
}

void Usage::launched(const PetState& state, bool screenCaptureGranted, bool micGranted, bool firstLaunch)
{
    if (m_launched) return;
    m_launched = true;
    size_t count = state.projects.size();
    std::string projects = count == 0 ? "0" : count == 1 ? "1" : count <= 4 ? "2-4" : "5+";
    auto offers = [&](const char* agent) {
        return std::any_of(state.models.begin(), state.models.end(),
                           [&](const ModelOption& option) { return option.agent == agent; });
    };
    bool codex = state.connected || offers("codex");
    bool claude = state.claudeReady || offers("claude");
    std::string agents = codex && claude ? "codex_claude" : codex ? "codex" : claude ? "claude" : "none";
    capture("app_launched", {{"projects_count", projects},
                             {"agents_available", agents},
                             {"screen_capture_granted", screenCaptureGranted},
                             {"mic_granted", micGranted},
                             {"first_launch", firstLaunch}});
}

void Usage::listening(bool on, bool pushToTalk)
{
    if (on) {
        // Ends a session that is waiting after its stop. A live one has no end time, so this does
        // nothing and the new session replaces it unreported.
        endSession();
        Session session;
        session.id = m_nextSession++;
        session.mode = pushToTalk ? "push_to_talk" : "continuous";
        session.startedAt = m_now();
        m_session = session;
        capture("listening_started", {{"mode", session.mode}});
        return;
    }
    // A second stop must not move the end time or schedule another wait.
    if (!m_session || m_session->endedAt) return;
    m_session->endedAt = m_now();
    if (m_session->produced) {
        endSession();
        return;
    }
    // The wait may outlast both this object and the session. The weak pointer expires with
    // m_alive, and the id keeps an old wait from ending a newer session that has also stopped by
    // then.
    std::weak_ptr<Usage*> alive = m_alive;
    uint64_t id = m_session->id;
    m_schedule(10.0, [alive, id] {
        std::shared_ptr<Usage*> usage = alive.lock();
        if (!usage) return;
        Usage& self = **usage;
        if (self.m_session && self.m_session->id == id) self.endSession();
    });
}

void Usage::endSession()
{
    if (!m_session || !m_session->endedAt) return;
    Session session = *m_session;
    // Cleared before capture() runs the context callback and the sink, so a call back into this
    // object finds no session to end twice.
    m_session.reset();
    capture("listening_ended", {{"mode", session.mode},
                                {"seconds", tenths(secondsBetween(session.startedAt, *session.endedAt))},
                                {"produced_edit", session.produced}});
}

void Usage::error(const std::string& area, const std::string& code)
{
    capture("error", {{"area", area}, {"code", code}});
}

void Usage::quit()
{
    // A waiting session is reported before app_quit; one still listening has no end time and is
    // not reported.
    endSession();
    capture("app_quit", {{"session_seconds", tenths(secondsBetween(m_startedAt, m_now()))}});
}

std::optional<Usage::ErrorCode> Usage::errorCode(const std::string& message, const std::string& otherwise)
{
    std::string text;
    text.reserve(message.size());
    // Near the end compare() sees fewer than three bytes and does not match, so a cut-off sequence
    // is copied byte by byte.
    for (size_t i = 0; i < message.size(); ++i) {
        // U+2019 RIGHT SINGLE QUOTATION MARK in UTF-8.
        if (message.compare(i, 3, "\xE2\x80\x99") == 0) {
            text.push_back('\'');
            i += 2;
            continue;
        }
        // The cast matters because tolower() is undefined for negative values, which bytes above
        // 0x7F are where char is signed.
        text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(message[i]))));
    }
    // No value means nothing to report, unlike the fallback at the end, which gives the caller's
    // area with the code other.
    if (text.empty() || text.find("local helper stopped") != std::string::npos) return std::nullopt;
    for (const ErrorRow& row : errorRows)
        if (text.find(row.fragment) != std::string::npos) return ErrorCode{row.area, row.code};
    return ErrorCode{otherwise, "other"};
}

} // namespace Pemblit
