#pragma once

#include "Moppetry/BotAvatarType.h"

#include <QPainterPath>

#include <map>
#include <memory>
#include <string>

namespace Moppetry {

// A parsed outline, shared and immutable; callers that need another scale or position transform a copy.
using BotAvatarPath = std::shared_ptr<const QPainterPath>;

// Body outlines as SVG path data in a 100 x 100 box (y down, centred on (50, 50)), and the extra
// parts (antennae) of droid and mech.
const std::map<BotAvatarType, std::string>& botAvatarShapePaths();
const std::map<BotAvatarType, std::string>& botAvatarPartPaths();

// The parsed path of a text, cached for the process under one lock; each text is parsed once.
BotAvatarPath botAvatarPath(const std::string& text);

// The body outline of a type, and its parts (null for the 16 types without parts).
BotAvatarPath shapePath(BotAvatarType type);
BotAvatarPath partsPath(BotAvatarType type);

} // namespace Moppetry
