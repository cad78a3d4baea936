#include "Pemblit/Views/PaintCache.h"

#include "Pemblit/Theme/Palette.h"

#include "Cadence/RectClips.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace Pemblit {

void PaintCache::draw(QPainter& painter, const QWidget& widget, const QString& key,
                      const std::function<void(QPainter&)>& paint)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : widget.devicePixelRatioF();
    // Rendered into an image at another scale (previews, tests), a picture kept at the device's
    // ratio would come out resampled: such a one-off is drawn straight.
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != ratio || device.m22() != ratio ||
        device.dx() != std::round(device.dx()) || device.dy() != std::round(device.dy())) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        paint(painter);
        painter.restore();
        return;
    }
    const Theme& theme = Palette::store().theme();
    // Compared part by part: a view under an animation asks every frame, and formatting numbers
    // into one key would cost more than the copy it saves.
    const Key full{key, widget.size(), ratio, theme.accent, theme.dark};
    if (m_pixmap.isNull() || !(m_key == full)) {
        const QSize pixels(int(std::ceil(widget.width() * ratio)), int(std::ceil(widget.height() * ratio)));
        m_pixmap = QPixmap(pixels);
        m_pixmap.setDevicePixelRatio(ratio);
        m_pixmap.fill(Qt::transparent);
        QPainter p(&m_pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        paint(p);
        m_key = full;
    }
    Cadence::inRectClips(painter, [&] { painter.drawPixmap(QPointF(0, 0), m_pixmap); });
}

} // namespace Pemblit
