#pragma once

// Whether a coding agent can be used: ready, not installed, signed out, or an error code.

#include "PemblitCore/JS/JSValue.h"

#include <exception>

namespace pemblit {

class AgentStatus {
public:
    enum class Kind { ready, notFound, signedOut, error };

    static AgentStatus ready() { return AgentStatus(Kind::ready, {}); }
    static AgentStatus notFound() { return AgentStatus(Kind::notFound, {}); }
    static AgentStatus signedOut() { return AgentStatus(Kind::signedOut, {}); }
    static AgentStatus error(JSString code) { return AgentStatus(Kind::error, std::move(code)); }

    Kind kind() const { return m_kind; }
    // The code of an error status; empty for the other cases.
    const JSString& code() const { return m_code; }

    // {"status": "ready" | "not_found" | "signed_out"} or {"status": "error", "code": code}.
    JSValue value() const;

    // A failed start: a message ending in " ENOENT" is not found; otherwise an error whose
    // code is the message's last blank-separated word ("spawn_failed" when there is none).
    static AgentStatus spawnFailure(const std::exception_ptr& error);
    static AgentStatus spawnFailure(const JSString& message);
    // A failed Codex start: spawn failures as above, the driver's time-out and stop texts as
    // "timeout" and "exited", anything else "start_failed".
    static AgentStatus codexStart(const std::exception_ptr& error);
    static AgentStatus codexStart(const JSString& message);

    bool operator==(const AgentStatus& other) const
    {
        return m_kind == other.m_kind && (m_kind != Kind::error || m_code == other.m_code);
    }

private:
    AgentStatus(Kind kind, JSString code) : m_kind(kind), m_code(std::move(code)) {}

    Kind m_kind;
    JSString m_code;
};

} // namespace pemblit
