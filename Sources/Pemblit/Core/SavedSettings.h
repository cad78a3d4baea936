#pragma once

#include "Pemblit/State/ProjectConfig.h"
#include "Pemblit/TalkShortcut/TalkShortcut.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pemblit {

// The application's own choices as stored in "settings.json". Every member is optional: absent
// means the person never chose, and the model applies its default.
struct SavedSettings {
    std::optional<std::string> apiKey; // the service key, when entered in the settings
    std::optional<ProjectConfig> project;
    std::optional<std::string> pet;
    std::optional<std::string> theme; // not used; written back unchanged
    std::optional<bool> reviewEdits;
    std::optional<bool> shareUsage;
    std::optional<TalkShortcut> pushToTalk;
    std::optional<bool> petOnlyDuringTalk;
    std::optional<bool> onboarded;

    // Text that is not a JSON object throws DecodeError. A member of the wrong type reads as
    // absent and its key is added to `unreadable`; except "shareUsage", which then reads as
    // false, and "pushToTalk", whose unreadable forms read as the default shortcut.
    static SavedSettings decode(std::string_view json, std::vector<std::string>* unreadable = nullptr);
    // Compact JSON with the present members only.
    std::string encode() const;

    bool operator==(const SavedSettings&) const = default;
};

} // namespace Pemblit
