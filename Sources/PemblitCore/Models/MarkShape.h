#pragma once

// The shape the application recognised in an ink mark (context member "shape").

#include "PemblitCore/Models/TextEnum.h"

namespace pemblit {

enum class MarkShape { strike, cross, underline, loop, arrow, other };

template <> struct EnumTexts<MarkShape> {
    static constexpr std::array<std::string_view, 6> values{
        "strike", "cross", "underline", "loop", "arrow", "other",
    };
};

} // namespace pemblit

PEMBLIT_TEXT_ENUM_HASH(pemblit::MarkShape);
