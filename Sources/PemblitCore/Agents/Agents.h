#pragma once

// What the two agent drivers and the engine share: the result schemas of a turn, the
// Claude Code models, the reading of Codex's model list, the home folder, the search for
// the claude executable and the sign-in check run under a time limit.

#include "PemblitCore/Clients/AgentStatus.h"
#include "PemblitCore/Clients/ProcessSpawner.h"
#include "PemblitCore/JS/JSPromise.h"
#include "PemblitCore/Models/AgentModel.h"

#include <functional>
#include <memory>
#include <vector>

namespace pemblit {

// Status checks still running, ended when their owner closes.
class RunningChecks {
public:
    void add(const std::shared_ptr<ChildProcess>& child);
    // SIGKILL to every check still running (and to what it started).
    void endAll();

private:
    std::vector<std::weak_ptr<ChildProcess>> m_children;
};

class Agents {
public:
    Agents() = delete;

    using Environment = SpawnOptions::Environment;
    // Exit code and the child's output (standard output and error as they came).
    using Classifier = std::function<AgentStatus(int32_t, const JSString&)>;

    static const JSObject& resultSchema();
    // The result schema with a required "title" as well.
    static const JSObject& titledResultSchema();
    static const std::vector<AgentModel>& claudeModels();

    // Appends the visible models of a "model/list" result; throws the JSError that the
    // same reading would throw in JavaScript on a result of the wrong shape (models read
    // before the throw stay appended).
    static void appendCodexModels(const JSValue& result, std::vector<AgentModel>& models);

    // HOME from the map when present (even empty), else the user database's entry.
    static JSString homeDirectory(const Environment& environment);
    // The first of the usual install places of claude that exists, else "claude".
    static JSString findClaude(const Environment& environment);
    // The helper process's own environment.
    static Environment processEnvironment();

    // Runs a status command with piped streams and closed input; never rejects. A child still
    // running after `timeout` ms gets SIGKILL and the status is error "timeout"; when the command
    // ends, its process group gets SIGKILL, so nothing it started outlives the check. `running`,
    // when given, keeps the child so that its owner can end the check when it closes.
    static JSPromise<AgentStatus> check(const JSString& command, const std::vector<JSString>& args,
                                        ProcessSpawner& spawner, const Environment& environment, JSLoop& loop,
                                        double timeout, Classifier classify, RunningChecks* running = nullptr);
};

} // namespace pemblit
