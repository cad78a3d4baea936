#include "Cadence/PooledFrame.h"

#include <QSemaphore>
#include <QThreadPool>

#include <cmath>

namespace Cadence {

bool PooledFrame::draw(QSize size, double dpr, const Drawing& drawing) {
    const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    if (pixels.isEmpty() || !drawing) return false;
    if (m_image.size() != pixels) {
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        if (m_image.isNull()) return false;
    }
    m_image.setDevicePixelRatio(dpr);
    QSemaphore done;
    const bool started = QThreadPool::globalInstance()->tryStart([this, &drawing, &done] {
        m_image.fill(Qt::transparent);
        QPainter painter(&m_image);
        drawing(painter);
        painter.end();
        done.release();
    });
    if (!started) return false;
    done.acquire();
    return true;
}

} // namespace Cadence
