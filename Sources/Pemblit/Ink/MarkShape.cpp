/*
 * Converts mark shapes to their message strings and back, with rawValue as the one table both
 * directions use.
 */
#include "Pemblit/Ink/MarkShape.h"

namespace Pemblit {

QString rawValue(MarkShape shape)
{
    switch (shape) {
    case MarkShape::strike: return QStringLiteral("strike");
    case MarkShape::cross: return QStringLiteral("cross");
    case MarkShape::underline: return QStringLiteral("underline");
    case MarkShape::loop: return QStringLiteral("loop");
    case MarkShape::arrow: return QStringLiteral("arrow");
    // Without a default label, compilers can warn about a shape that is missing here.
    case MarkShape::other: break;
    }
    return QStringLiteral("other");
}

std::optional<MarkShape> markShape(const QString& raw)
{
    // The match is exact and case-sensitive: "other" gives MarkShape::other, while unknown text
    // gives no value.
    for (MarkShape s : {MarkShape::strike, MarkShape::cross, MarkShape::underline, MarkShape::loop, MarkShape::arrow,
                        MarkShape::other})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

} // namespace Pemblit
