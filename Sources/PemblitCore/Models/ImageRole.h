#pragma once

// What a prompt image shows (member "role").

#include "PemblitCore/Models/TextEnum.h"

namespace pemblit {

enum class ImageRole { start, end, screenshot, fullScreen, closeUp, withoutInk };

template <> struct EnumTexts<ImageRole> {
    static constexpr std::array<std::string_view, 6> values{
        "start", "end", "screenshot", "fullScreen", "closeUp", "withoutInk",
    };
};

} // namespace pemblit

PEMBLIT_TEXT_ENUM_HASH(pemblit::ImageRole);
