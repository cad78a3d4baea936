#pragma once

// One project folder the person works on.

#include "PemblitCore/Models/AgentChoice.h"
#include "PemblitCore/Models/ObjectModel.h"

namespace pemblit {

class Project : public ObjectModel<Project> {
public:
    using ObjectModel::ObjectModel;
    Project() = default;
    // {"id", "cwd", "name"}; a new project has no agent choice of its own.
    Project(JSString id, JSString cwd, JSString name)
    {
        setId(id);
        setCwd(cwd);
        setName(name);
    }

    PEMBLIT_MEMBER(JSString, id, setId)
    PEMBLIT_MEMBER(JSString, cwd, setCwd)
    PEMBLIT_MEMBER(JSString, name, setName)
    PEMBLIT_MEMBER(AgentChoice, agent, setAgent)
};

} // namespace pemblit
