#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace Pemblit {

// The symbols of the workspace that the shared set does not draw ("plus", "gearshape", "folder",
// "terminal", …); every other name goes to the shared set.
class WorkspaceSymbol {
public:
    WorkspaceSymbol() = delete;
    static void paint(QPainter& painter, const QString& name, const QRectF& frame, double points, const QColor& color,
                      bool bold = false);
    static bool known(const QString& name);
};

} // namespace Pemblit
