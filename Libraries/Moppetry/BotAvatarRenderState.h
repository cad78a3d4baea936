#pragma once

#include "Moppetry/PlasticState.h"

#include <string>

namespace Moppetry {

// Per-avatar drawing state: one plastic state for the body and one for the parts.
struct BotAvatarRenderState {
    PlasticState body;
    PlasticState parts;
    std::string bodyKey;
    std::string partsKey;

    int matcapBuilds() const { return body.matcapBuilds + parts.matcapBuilds; }
    int texelUpdates() const { return body.texelUpdates + parts.texelUpdates; }
};

} // namespace Moppetry
