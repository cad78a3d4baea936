#pragma once

// Where an edit task stands, stored as text under its "status" member. The cases say
// nothing about which statuses are final: the engine decides that.

#include "PemblitCore/Models/TextEnum.h"

namespace pemblit {

PEMBLIT_TEXT_ENUM(TaskStatus, pending, queued, editing, verifying, done, failed, interrupted, cancelled,
                  needsInput);

} // namespace pemblit

PEMBLIT_TEXT_ENUM_HASH(pemblit::TaskStatus);
