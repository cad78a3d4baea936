#pragma once

#include "Pemblit/State/DecodeError.h"
#include "PemblitCore/JS/JSValue.h"

#include <string>

namespace Pemblit {

// The helper's connection settings. Both keys may be missing (empty text); a wrong type fails.
struct ProjectConfig {
    std::string cwd;
    std::string codingModel;

    static ProjectConfig decode(const pemblit::JSValue& value);
    // Both keys always written.
    pemblit::JSValue toJSON() const;

    bool operator==(const ProjectConfig&) const = default;
};

} // namespace Pemblit
