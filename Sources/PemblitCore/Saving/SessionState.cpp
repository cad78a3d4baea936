/*
 * Builds a project from a folder and the state's current config, and compares two states field by
 * field.
 */
#include "PemblitCore/Saving/SessionState.h"

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSPath.h"
#include "PemblitCore/JS/JSRuntime.h"

namespace pemblit {

Project SessionState::createProject(const JSValue& cwd)
{
    const JSString* folder = cwd.stringValue();
    if (!folder) throw JSError("The \"path\" argument must be of type string.");
    JSObject project{{"id", JSRuntime::uuid()}, {"cwd", cwd}, {"name", JSPath::basename(*folder)}};
    const JSValue agent = config["agent"];
    if (agent.truthy()) project.set("agent", agent);
    projects.emplace_back(std::move(project));
    // Returned by value, so the caller holds no reference that a later append to the vector could
    // invalidate.
    return projects.back();
}

bool SessionState::operator==(const SessionState& other) const
{
    // The load's results count too: states with equal projects and tasks but a different
    // `keepFile` are unequal.
    return config == other.config && projects == other.projects && activeProjectId == other.activeProjectId &&
           tasks == other.tasks && dropped == other.dropped && error == other.error &&
           keepFile == other.keepFile;
}

} // namespace pemblit
