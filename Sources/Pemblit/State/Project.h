#pragma once

#include "Pemblit/State/AgentChoice.h"

#include <optional>
#include <string>

namespace Pemblit {

// A project folder the person added; identified by `id`.
struct Project {
    std::string id;
    std::string cwd;
    std::string name;
    std::optional<AgentChoice> agent;

    static Project decode(const pemblit::JSValue& value);
    pemblit::JSValue toJSON() const;
};

} // namespace Pemblit
