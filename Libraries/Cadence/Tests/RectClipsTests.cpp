#include "Cadence/RectClips.h"

#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

using namespace Cadence;

namespace {

// A view's kept picture: translucent, with detail at every pixel so a seam or a shifted clip shows.
QImage picture(double dpr) {
    QImage image(QSize(180, 140) * dpr, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qPremultiply(qRgba(x * 7, y * 5, x ^ y, 40 + (x + y) % 200)));
    image.setDevicePixelRatio(dpr);
    return image;
}

// A backing store's repaint of a view at `offset`: the window's part being repainted is the
// engine's system clip, in device pixels, as a widget's painter has it.
QImage repaint(double dpr, QPointF offset, const QRegion& deviceClip, const QRect& ownClip,
               const std::function<void(QPainter&, const QImage&)>& draw) {
    QImage target(QSize(220, 170) * dpr, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(dpr);
    target.fill(QColor(20, 90, 60, 200));
    const QImage image = picture(dpr);
    target.paintEngine()->setSystemClip(deviceClip);
    {
        QPainter p(&target);
        p.translate(offset);
        if (!ownClip.isEmpty()) p.setClipRect(ownClip);
        draw(p, image);
    }
    target.paintEngine()->setSystemClip(QRegion());
    return target;
}

} // namespace

TEST(RectClips, DrawsUnderEachRectangleWhatOneDrawUnderTheWholeClipDraws) {
    // Device rectangles on odd pixels at 2x lie on half points.
    const QRegion clip = QRegion(13, 9, 150, 121) | QRegion(151, 40, 60, 90) | QRegion(3, 140, 41, 27);
    struct Case {
        const char* name;
        double dpr;
        QPointF offset;
        QRect ownClip; // a clip of the painter's own, in points
    } cases[] = {
        {"at 1", 1, QPointF(0, 0), {}},
        {"at 2, moved", 2, QPointF(10, 4), {}},
        {"at 2, clipped by the painter too", 2, QPointF(3, 7), QRect(20, 0, 90, 60)},
    };
    for (const Case& c : cases) {
        const QRegion device = QTransform::fromScale(c.dpr, c.dpr).map(clip);
        const QImage once = repaint(c.dpr, c.offset, device, c.ownClip, [](QPainter& p, const QImage& image) {
            p.drawImage(QPointF(0, 0), image);
        });
        const QImage pieces = repaint(c.dpr, c.offset, device, c.ownClip, [](QPainter& p, const QImage& image) {
            inRectClips(p, [&] { p.drawImage(QPointF(0, 0), image); });
        });
        EXPECT_EQ(pieces, once) << c.name;
    }
}

TEST(RectClips, CompositesWithoutWaitingForThePool) {
    // Every pool thread is held until it times out; a composite that handed spans to the pool
    // would wait for that, and the holds would report it.
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->waitForDone();
    QSemaphore started, gate;
    std::atomic<int> timedOut = 0;
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            started.release();
            if (!gate.tryAcquire(1, 5000)) ++timedOut;
        });
    started.acquire(threads);
    const QRegion device = QRegion(0, 0, 300, 250) | QRegion(40, 250, 200, 30);
    repaint(2, QPointF(0, 0), device, {}, [](QPainter& p, const QImage& image) {
        inRectClips(p, [&] { p.drawImage(QPointF(0, 0), image); });
    });
    gate.release(threads);
    pool->waitForDone();
    EXPECT_EQ(timedOut, 0);
}
