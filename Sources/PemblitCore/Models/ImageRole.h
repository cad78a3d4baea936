#pragma once

// What a prompt image shows (member "role").

#include "PemblitCore/Models/TextEnum.h"

namespace pemblit {

PEMBLIT_TEXT_ENUM(ImageRole, start, end, screenshot, fullScreen, closeUp, withoutInk);

} // namespace pemblit

PEMBLIT_TEXT_ENUM_HASH(pemblit::ImageRole);
