#pragma once

// How the request text of an edit task reached the engine (member "sourceKind").

#include "PemblitCore/Models/TextEnum.h"

namespace pemblit {

PEMBLIT_TEXT_ENUM(SourceKind, pushToTalk, transcript);

} // namespace pemblit

PEMBLIT_TEXT_ENUM_HASH(pemblit::SourceKind);
