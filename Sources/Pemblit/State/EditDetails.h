#pragma once

#include "Pemblit/State/EditAttachment.h"
#include "Pemblit/State/PromptImage.h"

#include <optional>
#include <string>
#include <vector>

namespace Pemblit {

// The helper's answer to "taskDetails": the full prompt and the request's images.
struct EditDetails {
    std::string id;
    std::optional<std::string> prompt;
    std::vector<EditAttachment> attachments;
    std::optional<std::vector<PromptImage>> images;

    static EditDetails decode(const pemblit::JSValue& value);
    bool operator==(const EditDetails&) const = default;
};

} // namespace Pemblit
