#pragma once

// The outcome a coding agent reports for an edit task (member "outcome").

#include "PemblitCore/Models/TextEnum.h"

namespace pemblit {

enum class Outcome { applied, noChange, needsInput };

template <> struct EnumTexts<Outcome> {
    static constexpr std::array<std::string_view, 3> values{"applied", "noChange", "needsInput"};
};

} // namespace pemblit

PEMBLIT_TEXT_ENUM_HASH(pemblit::Outcome);
