/*
 * Decodes the helper's state, writes it back as JSON and answers questions about it. Text enters
 * through fromJSON(), which parses it and hands the value to decode(). The other methods only read
 * the decoded fields: lookups go through the lists from front to back, so the first match wins,
 * and the task lists are filtered copies ordered by newestFirst(). A new field needs its key in
 * decode() and in toJSON().
 */
#include "Pemblit/State/PetState.h"

#include "Pemblit/State/RecordReader.h"
#include "Pemblit/State/SetPresent.h"

#include <algorithm>

namespace Pemblit {

PetState PetState::decode(const pemblit::JSValue& value)
{
    // In the order this reads them.
    static const RecordKeys stateKeys{"tasks", "projects", "activeProjectId", "models", "claudeReady", "config",
                                      "listening", "connected", "partial", "partialVoiceRequestId", "status",
                                      "error", "hasKey", "reviewDelay", "canceled"};
    RecordReader r(value, "state", stateKeys);
    // Filled as a local and returned at the end, so a read that throws leaves the caller no
    // half-filled state.
    PetState s;
    s.tasks = r.records<PetTask>("tasks");
    s.projects = r.records<Project>("projects");
    s.activeProjectId = r.optionalText("activeProjectId");
    s.models = r.records<ModelOption>("models");
    s.claudeReady = r.flag("claudeReady");
    s.config = r.record<ProjectConfig>("config");
    s.listening = r.flag("listening");
    s.connected = r.flag("connected");
    s.partial = r.text("partial");
    s.partialVoiceRequestId = r.optionalText("partialVoiceRequestId");
    s.status = r.text("status");
    s.error = r.text("error");
    s.hasKey = r.flag("hasKey");
    s.reviewDelay = r.optionalNumber("reviewDelay");
    s.canceled = r.optionalRecord<CanceledEdit>("canceled");
    return s;
}

PetState PetState::fromJSON(std::string_view utf8)
{
    return decode(RecordReader::parse(utf8));
}

pemblit::JSValue PetState::toJSON() const
{
    pemblit::JSObject o;
    o.set("tasks", jsonOf(tasks));
    o.set("projects", jsonOf(projects));
    setPresent(o, "activeProjectId", activeProjectId);
    o.set("models", jsonOf(models));
    o.set("claudeReady", claudeReady);
    o.set("config", config.toJSON());
    o.set("listening", listening);
    o.set("connected", connected);
    o.set("partial", partial);
    setPresent(o, "partialVoiceRequestId", partialVoiceRequestId);
    o.set("status", status);
    o.set("error", error);
    o.set("hasKey", hasKey);
    setPresent(o, "reviewDelay", reviewDelay);
    setPresent(o, "canceled", canceled);
    return o;
}

// Returns a copy, empty both when no project is active and when the active id is not in the list.
std::optional<Project> PetState::activeProject() const
{
    if (!activeProjectId)
        return std::nullopt;
    if (const Project* p = findProject(*activeProjectId))
        return *p;
    return std::nullopt;
}

// The pointer leads into `projects` and is valid only while that vector is unchanged; an unknown
// id gives nullptr.
const Project* PetState::findProject(const std::string& id) const
{
    for (const Project& p : projects)
        if (p.id == id)
            return &p;
    return nullptr;
}

const PetTask* PetState::findTask(const std::string& id) const
{
    for (const PetTask& t : tasks)
        if (t.id == id)
            return &t;
    return nullptr;
}

AgentChoice PetState::choice(const Project& project) const
{
    if (project.agent)
        return *project.agent;
    // A project without its own choice falls back to Codex and the first Codex model marked as
    // default. If none is marked, model and effort stay empty and label() shows just "Codex".
    AgentChoice c{"codex", std::nullopt, std::nullopt, std::nullopt};
    for (const ModelOption& m : models) {
        if (m.agent == "codex" && m.isDefault.value_or(false)) {
            c.model = m.id;
            c.effort = m.defaultEffort;
            break;
        }
    }
    return c;
}

std::optional<ModelOption> PetState::option(const AgentChoice& choice) const
{
    if (!choice.model)
        return std::nullopt;
    for (const ModelOption& m : models)
        if (m.agent == choice.agent && m.id == *choice.model)
            return m;
    return std::nullopt;
}

// Uses the model's listed name, else its raw id, else the agent's name. An unlisted model "m1"
// with effort "medium" reads "m1 Med".
std::string PetState::label(const AgentChoice& choice) const
{
    std::string name;
    if (std::optional<ModelOption> o = option(choice))
        name = o->name;
    else if (choice.model)
        name = *choice.model;
    else
        name = choice.agent == "claude" ? "Claude Code" : "Codex";
    if (choice.effort)
        name += " " + ModelOption::effortLabel(*choice.effort);
    return name;
}

// Gives the partial text only to the voice request it belongs to. Text made up of white space
// counts as none, and "  add a title\n" gives "add a title".
std::optional<std::string> PetState::liveTranscript(const std::optional<std::string>& requestId) const
{
    if (!requestId || !partialVoiceRequestId || *requestId != *partialVoiceRequestId)
        return std::nullopt;
    // Compares plain ASCII characters, which leaves the bytes of multi-byte UTF-8 characters alone
    // and does not depend on the locale.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    size_t b = 0, e = partial.size();
    while (b < e && space(partial[b]))
        ++b;
    while (e > b && space(partial[e - 1]))
        --e;
    if (b == e)
        return std::nullopt;
    return partial.substr(b, e - b);
}

bool PetState::editsRunning() const
{
    // A task can still be "editing" after its change was applied; with appliedAt set it no longer
    // counts as running.
    return std::any_of(tasks.begin(), tasks.end(),
                       [](const PetTask& t) { return t.status == "editing" && !t.appliedAt; });
}

static std::vector<PetTask> newestFirst(std::vector<PetTask> tasks)
{
    std::stable_sort(tasks.begin(), tasks.end(), [](const PetTask& a, const PetTask& b) {
        // Testing `a` first makes two undated tasks equal, as a sort order requires. Undated tasks
        // go last and ties keep their incoming order: times 5, none, 9 become 9, 5, none.
        if (!a.createdAt)
            return false;
        if (!b.createdAt)
            return true;
        return *a.createdAt > *b.createdAt;
    });
    return tasks;
}

std::vector<PetTask> PetState::activeTasksNewestFirst() const
{
    std::vector<PetTask> out;
    // Both sides are optional and two empty ones are equal, so with no active project this selects
    // the tasks that have no project.
    for (const PetTask& t : tasks)
        if (t.projectId == activeProjectId)
            out.push_back(t);
    return newestFirst(std::move(out));
}

std::vector<PetTask> PetState::petTasksNewestFirst(const CardExit::Phases& leaving) const
{
    std::vector<PetTask> out;
    for (const PetTask& t : tasks) {
        auto phase = leaving.find(t.id);
        // "gone" hides the card whatever the task's status is. A finished task stays listed while
        // its phase is holding or fading, and drops out if it has no phase.
        if (phase != leaving.end() && phase->second == CardExit::Phase::gone)
            continue;
        if (t.isOpen() || phase != leaving.end())
            out.push_back(t);
    }
    return newestFirst(std::move(out));
}

} // namespace Pemblit
