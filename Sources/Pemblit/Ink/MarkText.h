#pragma once

#include "Pemblit/Ink/MarkShape.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

namespace Pemblit {

// What a mark says about the text under it.
struct MarkText {
    struct End {
        QPointF point;
        QStringList words; // at most one phrase
        bool operator==(const End&) const = default;
    };
    MarkShape shape = MarkShape::other;
    QStringList words; // at most 12 phrases
    QStringList lines; // at most 12
    std::optional<End> tail;
    std::optional<End> head;
    bool operator==(const MarkText&) const = default;
};

} // namespace Pemblit
