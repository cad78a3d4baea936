#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace Pemblit {

// Our own small icons, drawn by the symbol names the state and the views use ("xmark",
// "checkmark.circle.fill", …). An unknown name draws nothing.
class Symbol {
public:
    Symbol() = delete;

    // Draws `name` at `points` (the glyph's nominal size) centred in `frame`; `bold` thickens lines.
    static void paint(QPainter& painter, const QString& name, const QRectF& frame, double points, const QColor& color,
                      bool bold = false);
    static bool known(const QString& name);
};

} // namespace Pemblit
