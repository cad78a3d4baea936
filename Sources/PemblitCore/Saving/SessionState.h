#pragma once

// SessionState: what the helper keeps between runs, as one load of "session.json" left it.
// `dropped`, `error` and `keepFile` are results of the load and never written back.

#include "PemblitCore/Models/Config.h"
#include "PemblitCore/Models/EditTask.h"
#include "PemblitCore/Models/Project.h"

#include <vector>

namespace pemblit {

struct SessionState {
    Config config{JSObject()};
    std::vector<Project> projects;
    JSValue activeProjectId = JSValue::null();
    // Oldest first.
    std::vector<EditTask> tasks;
    // Tasks the load removed; their capture files go at the next save.
    std::vector<EditTask> dropped;
    // A message for the person; empty when there is none.
    JSString error;
    // The file on disk could not be used and no copy of it could be made: saving over it now
    // would lose it for good, so the engine leaves "session.json" alone this run.
    bool keepFile = false;

    // A project for the folder, appended to `projects`, with the config's agent when it has one.
    // Throws JSError for a folder that is not a string, adding nothing.
    Project createProject(const JSValue& cwd);

    bool operator==(const SessionState& other) const;
};

} // namespace pemblit
