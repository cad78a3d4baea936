#pragma once

// The helper's configuration as the application sets it.

#include "PemblitCore/Models/AgentChoice.h"
#include "PemblitCore/Models/ObjectModel.h"

namespace pemblit {

class Config : public ObjectModel<Config> {
public:
    using ObjectModel::ObjectModel;

    PEMBLIT_MEMBER(JSString, codingModel, setCodingModel)
    PEMBLIT_MEMBER(AgentChoice, agent, setAgent)
    PEMBLIT_MEMBER(JSString, cwd, setCwd)
};

} // namespace pemblit
