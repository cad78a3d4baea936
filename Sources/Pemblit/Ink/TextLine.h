#pragma once

#include <QRectF>
#include <QString>

#include <vector>

namespace Pemblit {

// A recognised line of text. Boxes are in the recognised image's pixels (top left origin, y down)
// until a caller maps them elsewhere.
struct TextLine {
    struct Word {
        QString text;
        QRectF rect;
        bool operator==(const Word&) const = default;
    };
    QString text;
    QRectF rect;
    std::vector<Word> words;
    bool operator==(const TextLine&) const = default;
};

} // namespace Pemblit
