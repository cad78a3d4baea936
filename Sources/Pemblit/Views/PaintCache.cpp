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
    if (m_picture.isNull() || !(m_key == full)) {
        auto hinted = [&paint](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            paint(p);
        };
        if (m_pooled && m_frame.draw(widget.size(), ratio, hinted)) {
            m_picture = m_frame.image();
        } else {
            const QSize pixels(int(std::ceil(widget.width() * ratio)), int(std::ceil(widget.height() * ratio)));
            m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            m_picture.setDevicePixelRatio(ratio);
            m_picture.fill(Qt::transparent);
            QPainter p(&m_picture);
            hinted(p);
        }
        m_key = full;
    }
    Cadence::inRectClips(painter, [&] { painter.drawImage(QPointF(0, 0), m_picture); });
}

} // namespace Pemblit
