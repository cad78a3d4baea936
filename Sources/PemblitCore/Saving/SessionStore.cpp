/*
 * Turns the bytes of the state file into a SessionState in two layers. The outer migrate reads the
 * file and decides what a failure means for it; the inner one parses and converts, reporting
 * damage through the `backUp` callback or by throwing. The conversion keeps a fixed order (tasks,
 * projects, the links between them, the active project, the config) because later steps read what
 * earlier ones left in the state. Copies of the file are made during the load, and their outcome
 * is noted when a HelperFiles is given.
 */
#include "PemblitCore/Saving/SessionStore.h"

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSMap.h"
#include "PemblitCore/JS/JSNumber.h"
#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/JS/JSOperators.h"
#include "PemblitCore/JS/JSPath.h"
#include "PemblitCore/JS/JSRuntime.h"
#include "PemblitCore/JS/JSSort.h"
#include "PemblitCore/Saving/FileIO.h"

#include <limits>
#include <string>
#include <utility>

namespace pemblit {

namespace {

// Past this many taken names something else is wrong; give up like any other failure.
constexpr int maxCorruptAttempts = 1000;

// createdAt as the old files' sort read it: missing is 0, the rest by ECMAScript ToNumber.
double timeOf(const JSValue& value)
{
    return value.isNullish() ? 0 : value.toNumber();
}

JSValue now()
{
    return JSValue(JSRuntime::now());
}

} // namespace

JSString SessionStore::path() const
{
    return path(directory);
}

JSString SessionStore::path(const JSString& directory)
{
    return JSPath::join(directory, "session.json");
}

JSString SessionStore::unsavedPath(const JSString& directory)
{
    return JSPath::join(directory, "session.json.unsaved");
}

JSString SessionStore::backupPath() const
{
    return path() + JSString(".bak-multisession");
}

JSString SessionStore::corruptBackupPath(int attempt) const
{
    // The clock is read on each call, so a retry may differ in its time as well as its suffix. At
    // 1700000000000 attempt 1 ends in ".corrupt-1700000000000" and attempt 2 in
    // ".corrupt-1700000000000-2".
    JSString name = path() + JSString(".corrupt-") + JSNumber::toString(JSRuntime::now());
    if (attempt >= 2) name += JSString("-" + std::to_string(attempt));
    return name;
}

const JSString& SessionStore::loadFailed()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid; the other texts work the same way.
    static const JSString text("Saved edits could not be loaded.");
    return text;
}

const JSString& SessionStore::backupFailed()
{
    static const JSString text("Earlier sessions could not be backed up. Your edits are kept.");
    return text;
}

const JSString& SessionStore::retired()
{
    static const JSString text("This edit stopped before one-shot edits were enabled.");
    return text;
}

const JSString& SessionStore::loadFailedKept()
{
    static const JSString text(
        "Saved edits could not be loaded. The file is kept as it is; changes made now are saved beside it "
        "in session.json.unsaved.");
    return text;
}

bool SessionStore::isProject(const JSValue& value)
{
    return value.isObject() && value["id"].isString() && value["cwd"].isString();
}

bool SessionStore::isStopping(const JSString& text)
{
    for (std::u16string_view prefix :
         {std::u16string_view(u"Stopping\u2026"), std::u16string_view(u"Stopping...")}) {
        const std::u16string_view units = text.view();
        // A text shorter than the prefix fails here, which keeps the next substr within range.
        if (units.substr(0, prefix.size()) != prefix) continue;
        const std::u16string_view rest = units.substr(prefix.size());
        // The prefix must fill the whole first line: "Stopping...\nmore" matches, "Stopping...
        // now" does not.
        if (rest.empty() || rest.front() == u'\n') return true;
    }
    return false;
}

JSString SessionStore::partialEditsNotice(const JSValue& task)
{
    // An empty list has length 0 and does not count as a change; one non-empty list or a diff is
    // enough.
    if (task["changedFiles"]["length"].truthy() || task["agentFiles"]["length"].truthy() ||
        task["diff"].truthy())
        return "Partial edits may remain.";
    return {};
}

JSObject SessionStore::copyFailure(const FileError& error, const JSString& from, const JSString& to)
{
    const auto [code, text] = HelperFiles::NodeError::describe(error.code);
    // The message has the form "CODE: text, copyfile 'from' -> 'to'". It names both paths, while
    // the record's "path" holds only the source.
    const JSString message = code + JSString(": ") + text + JSString(", copyfile '") + from +
                             JSString("' -> '") + to + JSString("'");
    return JSObject{{"path", from}, {"error", HelperFiles::NodeError(code, message).record()}};
}

bool SessionStore::backUpCorrupt(HelperFiles* files) const
{
    const JSString from = path();
    try {
        // The loop ends only by returning: a copy was made, a failure other than a taken name came
        // up, or the attempts ran out.
        for (int attempt = 1;; ++attempt) {
            const JSString to = corruptBackupPath(attempt);
            try {
                FileIO::copyExclusive(from, to);
                if (files) files->note("copyFile", JSObject{{"from", from}, {"to", to}, {"mode", 1}});
                return true;
            } catch (const FileError& error) {
                // A taken name moves on to the next attempt without a note, so the transcript gets
                // just the final outcome. On attempt 1000 a taken name is reported as a failure
                // too.
                if (error.isExisting() && attempt < maxCorruptAttempts) continue;
                if (files) files->note("copyFile", copyFailure(error, from, to));
                return false;
            }
        }
    } catch (...) {
        return false;
    }
}

// Three endings: no file leaves the state alone, an unreadable file sets `keepFile`, and a
// readable one is converted, with a copy made if its content turns out damaged.
void SessionStore::migrate(SessionState& state, HelperFiles* files) const
{
    FileIO::Bytes bytes;
    try {
        bytes = FileIO::read(path());
    } catch (const FileError& error) {
        // A first run has no file; that is no error, and the state keeps the config it came with.
        if (error.isNotFound()) return;
        // Unreadable is not empty: a fresh state saved over it would lose the edits for good.
        state.error = loadFailedKept();
        state.keepFile = true;
        return;
    } catch (...) {
        state.error = loadFailedKept();
        state.keepFile = true;
        return;
    }

    bool backedUp = false;
    bool copied = false;
    // Runs at most once per load. A repair may call it and a later step may still throw, which
    // calls it again from the handler; without the flag that would leave two copies of the same
    // file.
    const auto backUp = [&] {
        if (!backedUp) copied = backUpCorrupt(files);
        backedUp = true;
    };
    try {
        migrate(bytes, state, files, backUp);
    } catch (const FileError& error) {
        backUp();
        if (!error.isNotFound()) state.error = loadFailed();
    } catch (...) {
        // What the conversion had already stored stays in the state: a throw after the tasks were
        // assigned leaves them there, while the config, assigned last, is still the caller's.
        backUp();
        state.error = loadFailed();
    }
    // Comes after both handlers because either the repair or a throw may have asked for the copy.
    // It replaces the milder text they set, since the file must now stay untouched.
    if (backedUp && !copied) {
        // The content needed a copy before it is replaced, and there is none.
        state.error = loadFailedKept();
        state.keepFile = true;
    }
}

void SessionStore::migrate(const std::vector<uint8_t>& bytes, SessionState& state, HelperFiles* files,
                           const std::function<void()>& backUp) const
{
    const JSValue saved = JSON::parseUTF8(bytes.data(), bytes.size());

    // Sessions of the multi-session layout.
    const JSValue rawSessions = saved.property("sessions");
    const JSValue sessions = rawSessions.isNullish() ? JSValue(JSArray()) : rawSessions;
    // The copy is taken before the shape of "sessions" is checked, so a truthy value that is no
    // list is still backed up before the throw below.
    if (rawSessions.truthy()) {
        const JSString from = path();
        const JSString to = backupPath();
        try {
            FileIO::copyExclusive(from, to);
            if (files) files->note("copyFile", JSObject{{"from", from}, {"to", to}, {"mode", 1}});
        } catch (const FileError& error) {
            // An existing copy comes from an earlier load of the same file and stays.
            if (files) files->note("copyFile", copyFailure(error, from, to));
            // The conversion goes on without this copy; the text set here can still be replaced by
            // a later load failure.
            if (!error.isExisting()) state.error = backupFailed();
        }
    }
    // Missing or null sessions became an empty list above; any other value that is not a list,
    // such as false or a number, ends the conversion here.
    if (!sessions.isArray()) throw JSError("sessions.map is not a function");
    const JSArray& sessionList = *sessions.arrayValue();
    // Session id to project id. It gives old tasks their project and later finds the project of
    // the active session.
    JSMap sessionMap;
    for (const JSValue& session : sessionList) {
        const JSValue id = session.property("id");
        sessionMap.set(id, session["projectId"]);
    }

    const JSValue config = saved["config"];
    const JSValue tasksValue = saved["tasks"];
    if (!tasksValue.isNullish() && !tasksValue.isArray()) throw JSError("tasks.filter is not a function");
    const JSArray rawTasks = tasksValue.isArray() ? *tasksValue.arrayValue() : JSArray();

    // Presentation tasks vanish; tasks that were only waiting are dropped with their captures.
    std::vector<JSValue> kept;
    for (const JSValue& task : rawTasks) {
        // Tested first, so a presentation task is skipped even when it is pending, and it never
        // reaches `dropped`.
        if (task.property("kind").strictEquals("presentation")) continue;
        if (task["status"].strictEquals("pending") || task["undone"].truthy() ||
            task["verification"].strictEquals("Undone")) {
            if (const JSObject* object = task.objectValue()) state.dropped.emplace_back(*object);
            continue;
        }
        kept.push_back(task);
    }

    const JSValue folderOfConfig = config.isNullish() ? JSValue() : config["cwd"];
    std::vector<EditTask> rewritten;
    rewritten.reserve(kept.size());
    for (const JSValue& task : kept) {
        JSObject next = task.toObjectForRest().without(
            {"sessionId", "kind", "cancelRequested", "verification", "verifying", "resendOf", "canResend"});
        // These three are read from the original task because `next` has just lost them.
        const JSValue sessionId = task["sessionId"];
        const JSValue cancelRequested = task["cancelRequested"];
        const JSValue verification = task["verification"];

        // A project id already on the task wins; the session's project only fills a gap.
        if (sessionId.truthy()) next.assignIfNullish("projectId", [&] { return sessionMap.get(sessionId); });

        JSValue contexts = next["contexts"];
        if (contexts.isNullish()) contexts = JSArray();
        if (!contexts.isArray()) throw JSError("contexts.filter is not a function");
        // Only the three known kinds survive, each without its embedded image fields; a context of
        // another kind is removed whole.
        std::vector<JSValue> keptContexts;
        for (const JSValue& context : *contexts.arrayValue()) {
            const JSValue kind = context.property("kind");
            if (kind.sameValueZero("screen") || kind.sameValueZero("point") || kind.sameValueZero("mark"))
                keptContexts.emplace_back(
                    context.toObjectForRest().without({"imageData", "frameData", "plainData"}));
        }
        next.set("contexts", JSValue(std::move(keptContexts)));

        // Must come before the search for orphans, which matches tasks to projects by this folder.
        next.assignIfNullish("projectFolder", folderOfConfig);
        if (verification.strictEquals("No source changes needed"))
            next.assignIfNullish("outcome", JSValue("noChange"));
        // Runs before `status` is read below. The task is then "interrupted" with the retired
        // text, which is not a stopping text, so the next block leaves that result in place.
        if (next["status"].strictEquals("needsInput")) {
            next.set("status", "interrupted");
            next.set("result", retired());
            next.assignIfNullish("finishedAt", now);
        }
        if (next["outcome"].strictEquals("needsInput")) next.remove("outcome");

        // Whatever was running when the helper stopped did not finish.
        const JSValue status = next["status"];
        const JSValue result = next["result"];
        // An interrupted task whose result still says it is stopping never got its final text, so
        // it is finished here like a running one.
        const bool stopping = status.strictEquals("interrupted") &&
                              isStopping(result.isNullish() ? JSString() : result.jsString());
        if (status.strictEquals("editing") || status.strictEquals("verifying") || stopping ||
            status.strictEquals("cancelled")) {
            next.set("status", "interrupted");
            // Only a stop that was asked for rewrites the result. An "editing" task with
            // cancelRequested and a diff ends as "Stopped.\nPartial edits may remain."; without
            // the request it becomes "interrupted" and keeps its result.
            if (stopping || cancelRequested.truthy()) {
                const JSString notice = partialEditsNotice(JSValue(next));
                next.set("result", notice.isEmpty() ? JSString("Stopped.") : JSString("Stopped.\n") + notice);
            }
            next.assignIfNullish("finishedAt", now);
        }
        rewritten.emplace_back(std::move(next));
    }
    state.tasks = std::move(rewritten);

    // Projects; anything but a clean list is repaired, after a copy of the file.
    const JSValue rawProjects = saved["projects"];
    std::vector<JSValue> projects;
    bool repair = false;
    bool malformed = false;
    if (const JSArray* list = rawProjects.arrayValue()) {
        projects = list->elements();
        for (const JSValue& project : projects)
            repair = repair || project.isNullish();
    } else if (const JSObject* object = rawProjects.objectValue()) {
        // An object in place of the list still gives its values as projects. If all of them pass
        // isProject, the file is copied but no error is shown.
        object->forEach([&](const JSString&, const JSValue& value) { projects.push_back(value); });
        repair = true;
    } else if (!rawProjects.isNullish()) {
        malformed = repair = true;
    }
    if (repair) {
        // The copy is made before entries are erased, while the outer load can still mark the file
        // as one to keep.
        backUp();
        const size_t before = projects.size();
        std::erase_if(projects, [](const JSValue& project) { return !isProject(project); });
        // The person hears of it only when something was lost: an entry was erased, or the value
        // was neither list nor object.
        if (malformed || projects.size() != before) state.error = loadFailed();
    }
    state.projects.clear();
    for (const JSValue& project : projects)
        state.projects.emplace_back(project.toObjectForRest().without({"nextSessionNumber"}));

    // A project without an agent takes the one of its most recently used session.
    const JSValue activeSessionId = saved["activeSessionId"];
    // Rank of a session by use: the active one is infinity, above every real time; others take the
    // latest createdAt among the session and its tasks.
    const auto lastUsed = [&](const JSValue& session) {
        const JSValue id = session["id"];
        if (id.strictEquals(activeSessionId)) return std::numeric_limits<double>::infinity();
        std::vector<double> times;
        // Reads the raw tasks because the rewritten ones no longer carry sessionId. Dropped tasks
        // count as use as well.
        for (const JSValue& task : rawTasks)
            if (task["sessionId"].strictEquals(id)) times.push_back(timeOf(task["createdAt"]));
        times.push_back(timeOf(session["createdAt"]));
        return jsMax(times);
    };
    for (Project& project : state.projects) {
        const JSValue id = project["id"];
        std::vector<std::pair<double, JSValue>> used;
        for (const JSValue& session : sessionList)
            if (session["projectId"].strictEquals(id)) used.emplace_back(lastUsed(session), session);
        if (used.empty()) continue;
        const auto ordered =
            jsSorted(used, [](const std::pair<double, JSValue>& a, const std::pair<double, JSValue>& b) {
                // Latest first: with times 5 for a and 9 for b the result is 4, which is positive
                // and puts b in front.
                return b.first - a.first;
            });
        const JSValue agent = ordered.front().second["agent"];
        // A project's own agent is never replaced.
        if (agent.truthy()) project.object.assignIfNullish("agent", agent);
    }

    // Tasks of several sessions need merging into one oldest-first list; a file without sessions
    // keeps the order it has.
    if (!sessionList.empty())
        state.tasks = jsSorted(state.tasks, [](const EditTask& a, const EditTask& b) {
            return timeOf(a["createdAt"]) - timeOf(b["createdAt"]);
        });

    // Tasks whose project is gone find one by their folder, made anew when needed.
    const auto hasProject = [&](const JSValue& id) {
        for (const Project& project : state.projects)
            if (project["id"].strictEquals(id)) return true;
        return false;
    };
    // Indexes into `state.tasks`, which is neither resized nor reordered from here on.
    std::vector<size_t> orphans;
    for (size_t i = 0; i < state.tasks.size(); ++i)
        if (!hasProject(state.tasks[i]["projectId"])) orphans.push_back(i);
    std::vector<JSValue> folders;
    // The config's folder goes first and needs no orphan, so it gets a project even when every
    // task already has one.
    if (!config.isNullish()) folders.push_back(config["cwd"]);
    for (size_t i : orphans)
        folders.push_back(state.tasks[i]["projectFolder"]);
    // An orphan without a usable folder is passed over and keeps the projectId it had.
    std::erase_if(folders, [](const JSValue& folder) { return !folder.truthy(); });
    for (const JSValue& folder : jsUnique(folders)) {
        JSValue id;
        bool found = false;
        for (const Project& project : state.projects) {
            if (project["cwd"].strictEquals(folder)) {
                id = project["id"];
                found = true;
                break;
            }
        }
        // `state.config` is still the caller's at this point, so a new project takes its agent
        // from there and not from the file. A truthy folder that is not a string makes this throw,
        // which ends the conversion.
        if (!found) id = state.createProject(folder)["id"];
        for (size_t i : orphans)
            if (state.tasks[i]["projectFolder"].strictEquals(folder)) state.tasks[i].set("projectId", id);
    }

    JSValue active = saved["activeProjectId"];
    // Older files name an active session instead of an active project; the map leads from one to
    // the other.
    if (active.isNullish())
        active = sessionMap.get(activeSessionId.isNullish() ? JSValue("") : activeSessionId);
    if (active.isNullish()) active = JSValue::null();
    if (!hasProject(active)) {
        // An id that matches no project falls back to the last one in the list, which may have
        // just been created; with no projects it is null.
        active = state.projects.empty() ? JSValue::null() : state.projects.back()["id"];
        if (active.isNullish()) active = JSValue::null();
    }
    state.activeProjectId = active;

    const JSObject settings = config.isNullish() ? JSObject() : config.toObjectForRest();
    // Assigned last, after "cwd" has served as the folder for tasks and projects; it and the other
    // three keys do not reach the new config.
    state.config = Config(settings.without({"cwd", "previewURL", "routerModel", "voiceModel"}));
}

} // namespace pemblit
