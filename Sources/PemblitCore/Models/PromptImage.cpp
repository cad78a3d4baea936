/*
 * Fills a new record's four members in a fixed order, which becomes the key order.
 */
#include "PemblitCore/Models/PromptImage.h"

namespace pemblit {

PromptImage::PromptImage(std::optional<JSString> group, std::optional<ImageRole> role, JSString label,
                         JSString path)
{
    setGroup(group);
    // The setRole property takes text, so the enum is written under the same key through setRaw.
    Members::setRaw(object, PEMBLIT_MODEL_KEY(role), role);
    setLabel(label);
    setPath(path);
}

} // namespace pemblit
