#pragma once

// Which coding agent a project, a task or the configuration uses, and how.

#include "PemblitCore/Models/AgentName.h"
#include "PemblitCore/Models/ObjectModel.h"

namespace pemblit {

class AgentChoice : public ObjectModel<AgentChoice> {
public:
    using ObjectModel::ObjectModel;
    AgentChoice() = default;
    // Keys agent, model, effort, fast; an absent argument leaves its key out.
    explicit AgentChoice(AgentName agent, std::optional<JSString> model = std::nullopt,
                         std::optional<JSString> effort = std::nullopt,
                         std::optional<bool> fast = std::nullopt);

    PEMBLIT_MEMBER(JSString, agent, setAgent)
    PEMBLIT_MEMBER(JSString, model, setModel)
    PEMBLIT_MEMBER(JSString, effort, setEffort)
    PEMBLIT_MEMBER(bool, fast, setFast)

    PEMBLIT_CASE_MEMBER(AgentName, agent, knownAgent)
};

} // namespace pemblit
