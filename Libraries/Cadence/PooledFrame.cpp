/*
 * Has a pool thread draw the frame into a kept image, then composites that onto the target. The
 * image is reallocated only when its pixel size changes. Off the pixel grid, or when draw()
 * returns false, the drawing goes straight onto the target.
 */
#include "Cadence/PooledFrame.h"

#include "Cadence/RectClips.h"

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
        // Ended before the release, as the waiting thread may read the image at once.
        painter.end();
        done.release();
    });
    if (!started) return false;
    done.acquire();
    return true;
}

void PooledFrame::paint(QPainter& target, QSize size, const Drawing& drawing) {
    const double dpr = target.device() ? target.device()->devicePixelRatioF() : 1;
    const QTransform device = target.deviceTransform();
    // At a ratio of 2 an offset of (10, 4) lands on pixel (20, 8) and passes; half a point at a
    // ratio of 1 does not. Another opacity would act once on the finished image, not on each draw
    // call.
    const bool onGrid = device.type() <= QTransform::TxScale && device.m11() == dpr && device.m22() == dpr &&
                        device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy()) &&
                        target.compositionMode() == QPainter::CompositionMode_SourceOver && target.opacity() == 1;
    if (onGrid && draw(size, dpr, drawing)) inRectClips(target, [&] { target.drawImage(QPointF(0, 0), m_image); });
    else if (drawing) drawing(target);
}

} // namespace Cadence
