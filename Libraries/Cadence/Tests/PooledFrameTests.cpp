#include "Cadence/PooledFrame.h"

#include <QPainterPath>
#include <QRadialGradient>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

using namespace Cadence;

namespace {

// Large antialiased fills with a gradient and a smoothly scaled image: the fills the raster
// engine splits across the pool on the main thread.
void scene(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRadialGradient gradient(QPointF(90, 70), 80);
    gradient.setColorAt(0, QColor(40, 120, 240, 230));
    gradient.setColorAt(1, QColor(240, 60, 30, 90));
    QPainterPath blob;
    blob.addEllipse(QRectF(7.3, 5.1, 160.4, 121.7));
    p.fillPath(blob, gradient);
    QImage small(13, 9, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) small.setPixel(x, y, qPremultiply(qRgba(x * 19, y * 28, 90, 60 + x * 10)));
    p.setOpacity(0.7);
    p.drawImage(QRectF(20.5, 30.25, 140, 90), small);
}

QImage onThisThread(QSize size, double dpr) {
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    scene(p);
    return image;
}

} // namespace

TEST(PooledFrame, DrawsOnAPoolThreadWhatTheMainThreadWouldDraw) {
    PooledFrame frame;
    for (double dpr : {1.0, 2.0}) {
        std::atomic<bool> onPool = false;
        ASSERT_TRUE(frame.draw(QSize(180, 140), dpr, [&](QPainter& p) {
            onPool = QThreadPool::globalInstance()->contains(QThread::currentThread());
            scene(p);
        }));
        EXPECT_TRUE(onPool) << dpr;
        EXPECT_EQ(frame.image().devicePixelRatio(), dpr);
        EXPECT_EQ(frame.image(), onThisThread(QSize(180, 140), dpr)) << dpr;
    }
    // The image is reused, and cleared before each frame.
    ASSERT_TRUE(frame.draw(QSize(180, 140), 2, [](QPainter&) {}));
    EXPECT_EQ(frame.image().pixel(180, 140), 0u);
    EXPECT_FALSE(frame.draw(QSize(0, 140), 2, scene));
}

TEST(PooledFrame, DeclinesRatherThanQueuesWhenThePoolIsBusy) {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->waitForDone();
    QSemaphore started, gate;
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            started.release();
            gate.acquire();
        });
    started.acquire(threads);
    PooledFrame frame;
    bool drawn = false;
    EXPECT_FALSE(frame.draw(QSize(50, 50), 2, [&](QPainter&) { drawn = true; }));
    EXPECT_FALSE(drawn);
    gate.release(threads);
    pool->waitForDone();
    EXPECT_TRUE(frame.draw(QSize(50, 50), 2, [&](QPainter&) { drawn = true; }));
    EXPECT_TRUE(drawn);
}
