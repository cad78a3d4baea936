#pragma once

// Codex: the driver of Codex's long-running "app-server" mode, one child process spoken to
// with one JSON object per line each way. Requests carry numeric ids (counted over the
// driver's whole life); notifications become CoderEvents; requests from the server are
// refused. The connection ends when the child closes, after all of its output was read.

#include "PemblitCore/Agents/Agents.h"
#include "PemblitCore/Agents/LineReader.h"
#include "PemblitCore/Clients/CodexClient.h"
#include "PemblitCore/Clients/ProcessSpawner.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace pemblit {

class Codex : public CodexClient {
public:
    using EnvironmentProvider = std::function<SpawnOptions::Environment()>;

    Codex(JSString binary, JSLoop& loop, ProcessSpawner& spawner, EnvironmentProvider environment);
    ~Codex() override;
    Codex(const Codex&) = delete;
    Codex& operator=(const Codex&) = delete;

    JSValue turn() const override { return m_turn; }
    void setTurn(JSValue turn) override { m_turn = std::move(turn); }
    JSPromise<void> start() override;
    JSPromise<AgentStatus> loginStatus() override;
    JSPromise<JSValue> request(const JSString& method, const JSObject& params, double timeout) override;
    JSPromise<JSValue> open(const JSString& folder, const JSValue& model) override;
    void release(const JSValue& thread) override;
    JSPromise<JSValue> run(const JSValue& thread, const std::vector<InputItem>& input, const JSString& folder,
                           const JSObject& options) override;
    void close() override;

    void onEvent(std::function<void(const CoderEvent&)> listener) override;
    void onAttention(std::function<void(const JSString&)> listener) override;
    void onDisconnected(std::function<void(const JSString&)> listener) override;

    // The app-server's arguments: "app-server" and the 28 "-c" settings.
    static const std::vector<JSString>& serverArguments();
    static const JSString& developerInstructions();
    // Every request the driver makes by itself waits this long for its answer.
    static constexpr double requestTimeout = 30000;
    static constexpr double loginTimeout = 10000;

private:
    struct Pending {
        std::function<void(JSValue)> resolve;
        std::function<void(std::exception_ptr)> reject;
        JSLoop::Timer timer;
    };

    void handle(const JSString& line, const std::shared_ptr<ChildProcess>& from);
    void fail(const JSString& message);
    void notify(const JSString& method, const JSObject& params);
    static std::optional<int64_t> key(const JSValue& id);
    static void writeLine(ChildProcess& child, const JSValue& message);

    JSString m_binary;
    RunningChecks m_checks;
    JSLoop& m_loop;
    JSValue m_turn = JSValue::null();
    std::shared_ptr<ChildProcess> m_process;
    ProcessSpawner& m_spawner;
    EnvironmentProvider m_environment;
    std::map<int64_t, Pending> m_pending;
    std::vector<int64_t> m_pendingOrder;
    int64_t m_seq = 0;
    std::vector<std::function<void(const CoderEvent&)>> m_eventListeners;
    std::vector<std::function<void(const JSString&)>> m_attentionListeners;
    std::vector<std::function<void(const JSString&)>> m_disconnectedListeners;
    // Callbacks and timers hold this weakly and do nothing once the driver is gone.
    std::shared_ptr<Codex*> m_alive;
};

} // namespace pemblit
