/*
 * Classifies failed starts of a coding agent by their message text and renders a status as an
 * object. Exceptions are first reduced to their text, so both overloads follow the same rules.
 * Codex messages beginning with "spawn " are handed on to the general spawn rule.
 */
#include "PemblitCore/Clients/AgentStatus.h"

#include "PemblitCore/JS/JSError.h"

namespace pemblit {

JSValue AgentStatus::value() const
{
    switch (m_kind) {
    case Kind::ready:
        return JSObject{{"status", "ready"}};
    case Kind::notFound:
        return JSObject{{"status", "not_found"}};
    case Kind::signedOut:
        return JSObject{{"status", "signed_out"}};
    case Kind::error:
        break;
    }
    return JSObject{{"status", "error"}, {"code", m_code}};
}

AgentStatus AgentStatus::spawnFailure(const std::exception_ptr& error)
{
    return spawnFailure(JSString(describeError(error)));
}

AgentStatus AgentStatus::spawnFailure(const JSString& message)
{
    // The blank is part of the match: "spawn codex ENOENT" is not found, while a bare "ENOENT"
    // becomes an error with code "ENOENT".
    if (message.endsWith(" ENOENT")) return notFound();
    JSString last;
    for (const JSString& piece : message.split(" ")) {
        // Skipping empty pieces keeps trailing blanks from erasing the code: "spawn codex EACCES "
        // still yields "EACCES".
        if (!piece.isEmpty()) last = piece;
    }
    if (last.isEmpty()) return error("spawn_failed");
    return error(last);
}

AgentStatus AgentStatus::codexStart(const std::exception_ptr& error)
{
    return codexStart(JSString(describeError(error)));
}

AgentStatus AgentStatus::codexStart(const JSString& message)
{
    if (message.startsWith("spawn ")) return spawnFailure(message);
    if (message.startsWith("Coding session timed out")) return error("timeout");
    if (message.startsWith("Coding session stopped")) return error("exited");
    return error("start_failed");
}

} // namespace pemblit
