#pragma once

// ClaudeCode: the driver of the Claude Code command line. Each opened edit is a run: one
// `claude -p` process in stream-json mode, started at once so it is warm for the turn.
// The turn writes one user message and closes the input; the output lines are translated
// into CoderEvents in Codex's app-server vocabulary, each naming its run in "threadId".

#include "PemblitCore/Agents/Agents.h"
#include "PemblitCore/Clients/ClaudeClient.h"
#include "PemblitCore/Clients/ProcessSpawner.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pemblit {

class ClaudeCode : public ClaudeClient {
public:
    using EnvironmentProvider = std::function<SpawnOptions::Environment()>;

    // Without a binary, the path that Agents::findClaude picks for the provider's environment.
    ClaudeCode(std::optional<JSString> binary, JSLoop& loop, ProcessSpawner& spawner,
               EnvironmentProvider environment);
    ~ClaudeCode() override;
    ClaudeCode(const ClaudeCode&) = delete;
    ClaudeCode& operator=(const ClaudeCode&) = delete;

    JSPromise<AgentStatus> status() override;
    JSPromise<bool> signedIn();
    JSString open(const JSString& folder, const JSObject& options) override;
    JSPromise<JSValue> run(const JSString& id, const std::vector<InputItem>& input,
                           const std::optional<JSString>& folder = std::nullopt,
                           const std::optional<JSObject>& options = std::nullopt) override;
    void release(const JSString& id) override;
    void close() override;
    void onEvent(std::function<void(const CoderEvent&)> listener) override;

    const JSString& binary() const { return m_binary; }

    static const JSString& instructions();
    static const JSString& signedOutMessage();
    // `claude auth status` that has not ended by then is killed and reported as "timeout".
    static constexpr double statusTimeout = 10000;

    // The command line after the binary and the environment of a run's process.
    static std::vector<JSString> arguments(const JSObject& options);
    SpawnOptions::Environment environment() const;

private:
    struct Run {
        std::shared_ptr<ChildProcess> child;
        JSString cwd;
        JSObject options;
        bool requested = false;
    };
    struct Output;
    using Emit = std::function<void(const JSString&, const JSObject&)>;
    using Finish = std::function<void(const JSString&, const JSString&)>;

    void start(const JSString& id, const JSString& folder, const JSObject& options);
    static void handle(const JSString& line, const JSString& id, bool& signedOut, const Emit& emit,
                       const Finish& finish);
    static void iterate(const JSValue& content, const Emit& emit);
    std::shared_ptr<Run> runFor(const JSString& id) const;
    void setRun(const JSString& id, std::shared_ptr<Run> run);
    void deleteRun(const JSString& id);

    JSString m_binary;
    RunningChecks m_checks;
    JSLoop& m_loop;
    ProcessSpawner& m_spawner;
    EnvironmentProvider m_processEnvironment;
    std::vector<std::function<void(const CoderEvent&)>> m_eventListeners;
    std::map<JSString, std::shared_ptr<Run>> m_runs;
    std::vector<JSString> m_runOrder;
    // Callbacks hold this weakly and do nothing once the driver is gone.
    std::shared_ptr<ClaudeCode*> m_alive;
};

} // namespace pemblit
