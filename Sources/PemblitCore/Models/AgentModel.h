#pragma once

// One model that a coding agent offers, kept as the agent reported it.

#include "PemblitCore/Models/AgentName.h"
#include "PemblitCore/Models/ObjectModel.h"

namespace pemblit {

class AgentModel : public ObjectModel<AgentModel> {
public:
    using ObjectModel::ObjectModel;

    PEMBLIT_MEMBER(JSString, agent, setAgent)
    PEMBLIT_MEMBER(JSString, id, setId)
    PEMBLIT_MEMBER(JSString, name, setName)
    PEMBLIT_MEMBER(JSString, description, setDescription)
    PEMBLIT_MEMBER(std::vector<JSString>, efforts, setEfforts)
    // Agents report these in more than one shape, so they stay as they came.
    PEMBLIT_VALUE_MEMBER(defaultEffort, setDefaultEffort)
    PEMBLIT_VALUE_MEMBER(fast, setFast)
    PEMBLIT_MEMBER(bool, isDefault, setIsDefault)

    PEMBLIT_CASE_MEMBER(AgentName, agent, knownAgent)
};

} // namespace pemblit
