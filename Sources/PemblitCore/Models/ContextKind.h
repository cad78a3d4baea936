#pragma once

// What a piece of visual context is (member "kind"); the engine itself makes
// screens and marks.

#include "PemblitCore/Models/TextEnum.h"

namespace pemblit {

PEMBLIT_TEXT_ENUM(ContextKind, screen, mark, point, clip, browser);

} // namespace pemblit

PEMBLIT_TEXT_ENUM_HASH(pemblit::ContextKind);
