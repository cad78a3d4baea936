// Projects: loading the saved state, connecting Codex, adding, selecting and removing folders.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/EngineRules.h"

#include "PemblitCore/JS/JSPath.h"
#include "PemblitCore/JS/JSRuntime.h"
#include "PemblitCore/Locator/GitSearch.h"
#include "PemblitCore/Prompts/Queue.h"
#include "PemblitCore/Saving/SessionStore.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace pemblit {

using namespace EngineRules;

// An earlier run's unsaved work is moved aside under its own name before this run saves there.
void Engine::keepEarlierUnsaved()
{
    // Nothing to move when the path does not exist, so the function returns before it builds a new
    // name.
    const std::string unsaved = SessionStore::unsavedPath(directory).utf8();
    if (::access(unsaved.c_str(), F_OK) != 0) return;
    // The suffix is the current time cut to a whole number, so a time of 1700.8 gives a name
    // ending in "-1700". The rename below carries RENAME_NOREPLACE, so a file already holding that
    // name makes the rename fail instead of being overwritten.
    const std::string aside = unsaved + "-" + std::to_string(static_cast<long long>(JSRuntime::now()));
    ::renameat2(AT_FDCWD, unsaved.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
}

// Replaces the state in memory with the saved one and resolves once that is published, without
// waiting for the connection. If the folder cannot be made, the promise rejects before any field
// is touched. Mode 0700 keeps the folder to its owner.
JSPromise<void> Engine::load()
{
    JSPromise<void> result(loop);
    files->mkdir(directory, 0700).observe([this, result](const JSPromise<void>::Result& made) {
        if (!made.ok()) return result.reject(made.error());

        SessionState session;
        // Seeds the session with the config in memory. Whatever config the session holds after
        // migrate() is taken back further down, together with the tasks and projects.
        session.config = Config(config->object);
        SessionStore(directory).migrate(session, files.get());
        // A file that could be neither used nor copied aside must outlive this run.
        sessionKept = session.keepFile;
        if (sessionKept) keepEarlierUnsaved();

        tasks.clear();
        for (const EditTask& task : session.tasks)
            tasks.push_back(JSRef::make(task.object));
        // Dropped tasks do not come back into the list, but their images still need clearing up.
        // Their paths therefore join removedCaptures, which removeProject() and clearEdits() also
        // feed.
        for (const EditTask& task : session.dropped)
            for (const JSString& capture : capturePaths(task.value()))
                removedCaptures.push_back(capture);
        projects.clear();
        for (const Project& project : session.projects)
            projects.push_back(JSRef::make(project.object));
        activeProjectId = session.activeProjectId;
        config = JSRef::make(session.config.object);
        setError(session.error);

        publish(true);
        // With no project there is nothing to connect for yet, and addProject() connects later. A
        // failed start is swallowed here because connect() has already recorded it in codexStatus.
        if (!projects.empty()) connect().catchError([](std::exception_ptr) {});
        result.resolve();
    });
    return result;
}

// Callers that arrive while an attempt is running get the same promise, so codex is not started
// twice at once. After the attempt settles, the next call starts a new one.
JSPromise<void> Engine::connect()
{
    if (connecting) return *connecting;
    JSPromise<void> attempt = codex->start().then(
        [this] {
            // Must be set before pump() and prepareConversation() below, since both turn back from
            // codex work while it is false.
            connected = true;
            status = "Ready when you are";
            // An unset status becomes ready without an event, while notFound or error is replaced
            // and announced. Other kinds stay as they are, so a successful start does not hide
            // them.
            if (!codexStatus) {
                codexStatus = AgentStatus::ready();
            } else if (codexStatus->kind() == AgentStatus::Kind::notFound ||
                       codexStatus->kind() == AgentStatus::Kind::error) {
                codexStatus = AgentStatus::ready();
                emit(EngineEvent::agents(agentsValue()));
            }
            publish(false);
            pump();
            prepareConversation();
        },
        [this](std::exception_ptr error) {
            codexStatus = AgentStatus::codexStart(error);
            emit(EngineEvent::agents(agentsValue()));
            // Without the rethrow, this handler would turn the failed start into a success for
            // whoever waits on the promise.
            std::rethrow_exception(error);
        });
    // Runs after success and failure alike, so a failed attempt does not block the next one and
    // the models are refreshed either way.
    JSPromise<void> shared = attempt.finally([this] {
        connecting.reset();
        connectRefresh = refreshModels();
    });
    // Has to be stored before the callback above runs. In the other order a settled attempt would
    // stay here and be handed to later callers.
    connecting = shared;
    return shared;
}

// Returns null for an unknown id, which callers use as their test for a removed project.
Engine::Ref Engine::project(const JSValue& id) const
{
    for (const Ref& candidate : projects)
        if (sameId((*candidate)["id"], id)) return candidate;
    return nullptr;
}

// Only appends to the list: checking for duplicates, selecting and publishing are left to the
// caller. The folder "/home/me/app" gets the name "app".
Engine::Ref Engine::createProject(const JSValue& folder)
{
    JSObject object{{"id", JSRuntime::uuid()}, {"cwd", folder}, {"name", JSPath::basename(folder.jsString())}};
    const JSValue agent = (*config)["agent"];
    // The default agent is stored on the project, so agentFor() then prefers it to the config.
    // Without one, the config is read on each lookup.
    if (agent.truthy()) object.set("agent", agent);
    Ref created = JSRef::make(std::move(object));
    projects.push_back(created);
    return created;
}

// The project's own choice comes first, then the config's, then codex with the configured model.
// Only a null or undefined choice moves on to the config: a project holding {} goes straight to
// the codex fallback, even if the config names claude.
JSValue Engine::agentFor(const Ref& owner) const
{
    JSValue choice = owner ? (*owner)["agent"] : JSValue();
    if (choice.isNullish()) choice = (*config)["agent"];
    if (choice["agent"].truthy()) return choice;
    JSObject fallback{{"agent", "codex"}};
    const JSValue model = (*config)["codingModel"];
    if (model.truthy()) fallback.set("model", model);
    return fallback;
}

// The checks on the text run at once, those on the disk asynchronously, and the promise resolves
// with the project found or created. Adding a known folder again just selects it.
JSPromise<Engine::Ref> Engine::addProject(const JSValue& path)
{
    const auto refuse = [this](const JSString& text) {
        return JSPromise<Ref>::rejected(JSError(text), loop);
    };
    if (!path.truthy()) return refuse("Choose a project folder.");
    // Empty and other falsy values were refused above, so this catches values such as 5 or an
    // object.
    if (!path.isString())
        return refuse(JSString("The \"path\" argument must be of type string. Received ") +
                      GitSearch::inspected(path.jsString()));
    const JSString folder = *path.stringValue();
    // Reading the first character is valid because an empty string did not pass the first check.
    // Relative paths are refused here, before any file call.
    if (folder[0] != u'/' || folder == JSString("/")) return refuse("Choose a project folder.");

    JSPromise<Ref> result(loop);
    files->isDirectory(folder).observe([this, result, folder](const JSPromise<bool>::Result& isFolder) {
        if (!isFolder.ok() || !isFolder.value())
            return result.reject(std::make_exception_ptr(JSError("Choose a project folder.")));
        files->realpath(folder).observe([this, result](const JSPromise<JSString>::Result& resolved) {
            if (!resolved.ok()) return result.reject(resolved.error());
            const JSString real = resolved.value();
            // The root folder is refused however it is named (a link to it, "/tmp/..").
            if (real == JSString("/"))
                return result.reject(std::make_exception_ptr(JSError("Choose a project folder.")));
            // Folders are compared by resolved path, so a link and its target lead to one project.
            Ref chosen;
            for (const Ref& candidate : projects) {
                const JSValue cwd = (*candidate)["cwd"];
                if (cwd.isString() && *cwd.stringValue() == real) {
                    chosen = candidate;
                    break;
                }
            }
            if (!chosen) {
                chosen = createProject(real);
                // A new project moves to claude only if it would use codex, codex is known to be
                // unusable and claude is known to be ready. A status that is still unset counts
                // for neither side and leaves the choice alone.
                const bool namesClaude = isClaude(agentFor(chosen));
                const bool codexUnusable = codexStatus && codexStatus->kind() != AgentStatus::Kind::ready;
                const bool claudeUsable = claudeStatus && claudeStatus->kind() == AgentStatus::Kind::ready;
                if (!namesClaude && codexUnusable && claudeUsable) chosen->set("agent", JSObject{{"agent", "claude"}});
            }
            if (project((*chosen)["id"])) {
                activeProjectId = (*chosen)["id"];
                publish(true);
            }
            // A voice request that had no project can go ahead now. The flag is cleared first so
            // it is tried once, and an exception is swallowed so the folder is still connected and
            // returned.
            if (voiceWaitsForProject && !voiceRequest && !stoppingVoice) {
                voiceWaitsForProject = false;
                try {
                    prepareVoice();
                } catch (...) {
                }
            }
            connect().catchError([](std::exception_ptr) {});
            result.resolve(chosen);
        });
    });
    return result;
}

// An unknown id leaves the current selection in place.
void Engine::selectProject(const JSValue& id)
{
    if (!project(id)) return;
    activeProjectId = id;
    publish(true);
}

// Refuses while the project has an unfinished edit in the list. A cancelled task has already left
// that list and does not block; if it is restored later, restoreTask() finds no project and drops
// it.
JSPromise<void> Engine::removeProject(const JSValue& id)
{
    for (const Ref& task : tasks)
        if (sameId((*task)["projectId"], id) && !Queue::isTerminal((*task)["status"]))
            return JSPromise<void>::rejected(
                JSError(JSString(u"Wait for this project\u2019s edits to finish before removing it.")), loop);
    std::vector<Ref> leaving;
    std::vector<Ref> staying;
    for (const Ref& task : tasks)
        (sameId((*task)["projectId"], id) ? leaving : staying).push_back(task);
    removeCaptures(leaving);
    tasks = staying;
    std::vector<Ref> remaining;
    for (const Ref& candidate : projects)
        if (!sameId((*candidate)["id"], id)) remaining.push_back(candidate);
    projects = remaining;
    if (sameId(activeProjectId, id)) {
        // The selection falls back to the last remaining project. With none left, or one without
        // an id, it becomes null and not undefined.
        const JSValue last = projects.empty() ? JSValue() : (*projects.back())["id"];
        activeProjectId = last.isUndefined() ? JSValue::null() : last;
    }
    publish(false);
    return save();
}

// Drops only edits in a terminal state, so pending, queued and running ones stay in their order.
// The promise is that of the save.
JSPromise<void> Engine::clearEdits(const JSValue& id)
{
    std::vector<Ref> leaving;
    std::vector<Ref> staying;
    for (const Ref& task : tasks)
        (sameId((*task)["projectId"], id) && Queue::isTerminal((*task)["status"]) ? leaving : staying)
            .push_back(task);
    removeCaptures(leaving);
    tasks = staying;
    publish(false);
    return save();
}

// Only notes the paths in removedCaptures; no file is deleted at this point.
void Engine::removeCaptures(const std::vector<Ref>& of)
{
    for (const Ref& task : of)
        for (const JSString& path : capturePaths(task->value()))
            removedCaptures.push_back(path);
}

} // namespace pemblit
