#pragma once

#include "Pemblit/State/DecodeError.h"
#include "PemblitCore/JS/JSValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Pemblit {

// A screenshot or ink mark of an edit request; identified by `index`.
struct EditAttachment {
    int64_t index = 0;
    std::optional<std::string> title;
    std::optional<std::string> imagePath;
    std::optional<std::string> kind; // "mark" for an ink mark; anything else is a screenshot
    std::optional<int64_t> number;

    static EditAttachment decode(const pemblit::JSValue& value);

    bool isMark() const { return kind && *kind == "mark"; }
    // "Mark N", "Start of request" / "End of request" for the first / last screenshot, else the title.
    std::string caption(const std::vector<EditAttachment>& among) const;
    bool operator==(const EditAttachment&) const = default;
};

} // namespace Pemblit
