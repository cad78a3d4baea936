#pragma once

#include <QString>

#include <optional>

namespace Pemblit {

// What a mark does to the text under it; the raw value travels in the "mark" message.
enum class MarkShape { strike, cross, underline, loop, arrow, other };

QString rawValue(MarkShape shape);
std::optional<MarkShape> markShape(const QString& raw);

} // namespace Pemblit
