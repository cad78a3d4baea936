// What the engine knows and tells about the coding agents: status, models, suggestions and
// the per-project agent choice.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/EngineRules.h"

#include <thread>

namespace pemblit {

using namespace EngineRules;

// Asks Codex first and Claude after it, gathering both in one list that replaces `models` only at
// the end. A failed request or status check does not reject the result; that agent's models are
// simply not added.
JSPromise<void> Engine::refreshModels()
{
    if (closing || checksStopped) return JSPromise<void>::resolved(loop);
    JSPromise<void> result(loop);
    auto list = std::make_shared<std::vector<AgentModel>>();
    JSPromise<void> codexPart = JSPromise<void>::resolved(loop);
    // Without a connection the Codex part counts as done, and the new list holds Claude's models
    // at most.
    if (connected) {
        codexPart = codex->request("model/list", JSObject(), 30000)
                        .then(
                            [this, list](const JSValue& listed) {
                                try {
                                    agentDefaults.appendCodexModels(listed, *list);
                                } catch (...) {
                                }
                            },
                            [](std::exception_ptr) {});
    }
    codexPart.observe([this, result, list](const JSPromise<void>::Result&) {
        // If `status()` throws instead of returning a promise, this rejected one stands in, so
        // both kinds of failure reach the observer as "check_failed".
        JSPromise<AgentStatus> asked = JSPromise<AgentStatus>::rejected(JSError("check_failed"), loop);
        try {
            asked = claude->status();
        } catch (...) {
        }
        asked.observe([this, result, list](const JSPromise<AgentStatus>::Result& known) {
            const AgentStatus found = known.ok() ? known.value() : AgentStatus::error("check_failed");
            claudeStatus = found;
            claudeReady = found.kind() == AgentStatus::Kind::ready;
            if (claudeReady)
                for (const AgentModel& model : agentDefaults.claudeModels())
                    list->push_back(model);
            // The list is in place and published before the result resolves, so whoever waits on
            // the refresh sees the new models.
            models = *list;
            publish(false);
            result.resolve();
        });
    });
    return result;
}

// An agent whose status is not yet known is left out of the object.
JSObject Engine::agentsValue() const
{
    JSObject value;
    if (codexStatus) value.set("codex", codexStatus->value());
    if (claudeStatus) value.set("claude", claudeStatus->value());
    return value;
}

// Runs in order: Codex's login status, a connection if one is now possible, the models refresh,
// then the agents event.
JSPromise<void> Engine::checkAgents()
{
    if (closing || checksStopped) return JSPromise<void>::resolved(loop);
    JSPromise<void> result(loop);
    codex->loginStatus().observe([this, result](const JSPromise<AgentStatus>::Result& known) {
        codexStatus = known.ok() ? known.value() : AgentStatus::error("check_failed");
        JSPromise<void> connection = JSPromise<void>::resolved(loop);
        const bool connects = codexStatus->kind() == AgentStatus::Kind::ready && !connected && !projects.empty() &&
                              !closing && !checksStopped;
        if (connects) {
            // Cleared first, so that a refresh found afterwards was started by this connection
            // attempt and not an earlier one.
            connectRefresh.reset();
            // A failed connection is swallowed here, so the check goes on; if it started no
            // refresh, one is started below.
            connection = connect().catchError([](std::exception_ptr) {});
        }
        connection.observe([this, result, connects](const JSPromise<void>::Result&) {
            // Connecting refreshed the models already: wait for that refresh rather than ask
            // Claude Code a second time.
            JSPromise<void> refreshed = connects && connectRefresh ? *connectRefresh : refreshModels();
            if (connects) connectRefresh.reset();
            refreshed.observe([this, result](const JSPromise<void>::Result&) {
                // Sent last because the refresh is what sets Claude's status.
                emit(EngineEvent::agents(agentsValue()));
                result.resolve();
            });
        });
    });
    return result;
}

// Runs one search at a time. Calls made during a search only set a flag, so three of them lead to
// one further search, not three.
void Engine::suggestProjects()
{
    if (suggesting) {
        suggestAgain = true;
        return;
    }
    std::vector<ProjectSuggestions::Source> sources;
    if (codexStatus && codexStatus->kind() == AgentStatus::Kind::ready)
        sources.push_back(ProjectSuggestions::Source::codex);
    if (claudeStatus && claudeStatus->kind() == AgentStatus::Kind::ready)
        sources.push_back(ProjectSuggestions::Source::claude);
    if (sources.empty()) {
        // With no agent ready, listeners still get an answer, an empty list.
        emit(EngineEvent::suggestions({}));
        return;
    }
    suggesting = true;
    std::vector<JSString> existing;
    for (const Ref& candidate : projects)
        if (const JSValue cwdHeld = (*candidate)["cwd"]; const JSString* cwd = cwdHeld.stringValue()) existing.push_back(*cwd);

    // Paired with `endWork` on the worker thread, which is reached even when the finder throws.
    loop.beginWork();
    std::weak_ptr<int> token = m_alive;
    // The thread works on copies and this pointer; engine members are touched only in the
    // `endWork` callback, after the token check.
    JSLoop* target = &loop;
    SuggestionFinder finder = findSuggestions;
    // The search reads the agents' logs from disk; it never runs on the loop.
    std::thread([this, token, target, finder, sources, existing] {
        std::vector<JSString> found;
        // An exception leaving a thread function would end the process; a failed search gives an
        // empty list instead.
        try {
            found = finder(sources, existing);
        } catch (...) {
        }
        target->endWork([this, token, found] {
            if (!token.lock()) return;
            // Must be cleared before the repeat below, or `suggestProjects` would only set the
            // flag again and no search would start.
            suggesting = false;
            if (closing) return;
            // The finished result is dropped, since agents or projects may have changed since it
            // was asked for.
            if (suggestAgain) {
                suggestAgain = false;
                suggestProjects();
                return;
            }
            emit(EngineEvent::suggestions(found));
        });
    }).detach();
}

// Rebuilds the choice from known fields instead of storing it as given: a Codex choice with effort
// "turbo" and fast false becomes just the agent "codex". An unknown project id changes nothing.
void Engine::setAgent(const JSValue& id, const JSValue& choice)
{
    const Ref owner = project(id);
    if (!owner) return;
    JSObject normal{{"agent", isClaude(choice) ? "claude" : "codex"}};
    const JSValue model = choice["model"];
    // A name of 130 characters keeps its first 100.
    if (model.isString() && !model.stringValue()->isEmpty()) normal.set("model", model.stringValue()->slice(0, 100));
    const JSValue effort = choice["effort"];
    if (effort.isString() && !effort.stringValue()->isEmpty() && efforts().count(*effort.stringValue()))
        normal.set("effort", effort);
    const JSValue fast = choice["fast"];
    if (fast.isBool() && *fast.boolValue()) normal.set("fast", true);
    owner->set("agent", normal);
    // The configuration also takes the choice, so it holds the one made last for any project.
    config->set("agent", normal);
    publish(true);
}

} // namespace pemblit
