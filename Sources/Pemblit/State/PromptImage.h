#pragma once

#include "Pemblit/State/DecodeError.h"
#include "PemblitCore/JS/JSValue.h"

#include <optional>
#include <string>

namespace Pemblit {

// An image sent with an edit's prompt.
struct PromptImage {
    std::string label;
    std::optional<std::string> imagePath;
    std::optional<std::string> group;
    std::optional<std::string> role; // "start", "end", "screenshot", "fullScreen", "closeUp", "withoutInk"

    static PromptImage decode(const pemblit::JSValue& value);
    // A fixed caption for a known role, else the label without its reference and final stop.
    std::string caption() const;

    bool operator==(const PromptImage&) const = default;
};

} // namespace Pemblit
