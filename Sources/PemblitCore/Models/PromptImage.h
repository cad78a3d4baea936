#pragma once

// One image sent to the agent with a task's prompt.

#include "PemblitCore/Models/ImageRole.h"
#include "PemblitCore/Models/ObjectModel.h"

namespace pemblit {

class PromptImage : public ObjectModel<PromptImage> {
public:
    using ObjectModel::ObjectModel;
    PromptImage() = default;
    // Writes group, role, label, path in that order; an absent group or role still takes
    // its place, as undefined, so a later write keeps the order.
    PromptImage(std::optional<JSString> group, std::optional<ImageRole> role, JSString label, JSString path);

    PEMBLIT_MEMBER(JSString, group, setGroup)
    PEMBLIT_MEMBER(JSString, role, setRole)
    PEMBLIT_MEMBER(JSString, label, setLabel)
    PEMBLIT_MEMBER(JSString, path, setPath)

    PEMBLIT_CASE_MEMBER(ImageRole, role, knownRole)
};

} // namespace pemblit
