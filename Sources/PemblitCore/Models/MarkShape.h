#pragma once

// The shape the application recognised in an ink mark (context member "shape").

#include "PemblitCore/Models/TextEnum.h"

namespace pemblit {

PEMBLIT_TEXT_ENUM(MarkShape, strike, cross, underline, loop, arrow, other);

} // namespace pemblit

PEMBLIT_TEXT_ENUM_HASH(pemblit::MarkShape);
