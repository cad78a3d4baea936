#pragma once

// The outcome a coding agent reports for an edit task (member "outcome").

#include "PemblitCore/Models/TextEnum.h"

namespace pemblit {

PEMBLIT_TEXT_ENUM(Outcome, applied, noChange, needsInput);

} // namespace pemblit

PEMBLIT_TEXT_ENUM_HASH(pemblit::Outcome);
