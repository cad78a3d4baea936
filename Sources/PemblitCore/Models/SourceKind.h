#pragma once

// How the request text of an edit task reached the engine (member "sourceKind").

#include "PemblitCore/Models/TextEnum.h"

namespace pemblit {

enum class SourceKind { pushToTalk, transcript };

template <> struct EnumTexts<SourceKind> {
    static constexpr std::array<std::string_view, 2> values{"pushToTalk", "transcript"};
};

} // namespace pemblit

PEMBLIT_TEXT_ENUM_HASH(pemblit::SourceKind);
