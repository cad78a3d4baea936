#include "Moppetry/SharedPath.h"

#include <QImage>
#include <QPainter>
#include <QPen>

namespace Moppetry {

std::shared_ptr<const QPainterPath> sharedPath(QPainterPath path) {
    path.boundingRect();
    path.controlPointRect();
    // A fill and a stroke, antialiased as the avatars draw, make the painter's own form of it.
    QImage scratch(4, 4, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
        QPainter p(&scratch);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, Qt::black);
        p.strokePath(path, QPen(Qt::black, 1));
        p.setClipPath(path);
    }
    return std::make_shared<const QPainterPath>(std::move(path));
}

} // namespace Moppetry
