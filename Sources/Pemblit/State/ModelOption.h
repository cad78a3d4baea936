#pragma once

#include "Pemblit/State/DecodeError.h"
#include "PemblitCore/JS/JSValue.h"

#include <optional>
#include <string>
#include <vector>

namespace Pemblit {

// One model offered by a coding agent; identified by `id`.
struct ModelOption {
    std::string agent;
    std::string id;
    std::string name;
    std::string description;
    std::vector<std::string> efforts;
    std::optional<std::string> defaultEffort;
    std::optional<std::string> fast;
    std::optional<bool> isDefault;

    static ModelOption decode(const pemblit::JSValue& value);
    pemblit::JSValue toJSON() const;

    // Short label of a reasoning effort: "medium" → "Med", unknown values capitalised.
    static std::string effortLabel(const std::string& effort);
};

// First letter of each white-space separated word upper case, the rest lower case.
std::string capitalized(const std::string& text);

} // namespace Pemblit
