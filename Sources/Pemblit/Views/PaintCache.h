#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;
class QWidget;

namespace Pemblit {

// A widget's drawing kept as a picture while nothing it depends on changed, so a panel that
// repaints on every frame draws each unchanged card with one image copy.
class PaintCache {
public:
    // Draws `paint` through the cache into `painter`, for `widget`'s size and pixel ratio;
    // `key` names everything else the drawing depends on.
    void draw(QPainter& painter, const QWidget& widget, const QString& key,
              const std::function<void(QPainter&)>& paint);
    void clear() { m_pixmap = {}; }

private:
    struct Key {
        QString key;
        QSize size;
        double ratio = 0;
        uint32_t accent = 0;
        bool dark = false;
        bool operator==(const Key&) const = default;
    };
    QPixmap m_pixmap;
    Key m_key;
};

} // namespace Pemblit
