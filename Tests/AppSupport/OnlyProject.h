#pragma once

#include "Pemblit/State/PetState.h"

#include <utility>

namespace Pemblit::testsupport {

// Makes `project` the state's one project and the active one.
inline void onlyProject(PetState& state, Project project)
{
    state.activeProjectId = project.id;
    state.projects = {std::move(project)};
}

} // namespace Pemblit::testsupport
