#include "Cadence/PooledFrame.h"

#include "Support/BusyPool.h"

#include <QPainterPath>
#include <QRadialGradient>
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

TEST(PooledFrame, PaintsAViewsFrameAsItWouldBeDrawnStraight) {
    // A painter on whole pixels at its device's ratio gets the pooled frame composited; one that
    // scales or shifts by part of a pixel is drawn on directly. Either way the pixels are the same
    // as the drawing made straight onto the target.
    struct Case {
        const char* name;
        double dpr;     // the target image's ratio
        double scale;   // the painter's own scale on top
        QPointF offset; // where the view sits, in points
        bool pooled;
    } cases[] = {
        {"backing store at 2", 2, 1, QPointF(10, 4), true},
        {"backing store at 1", 1, 1, QPointF(3, 7), true},
        {"rendered at twice its ratio", 1, 2, QPointF(0, 0), false},
        {"half a pixel off", 1, 1, QPointF(0.5, 0), false},
    };
    for (const Case& c : cases) {
        auto target = [&] {
            QImage image(QSize(200, 160) * c.dpr * c.scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.dpr);
            image.fill(Qt::transparent);
            return image;
        };
        auto place = [&](QPainter& p) {
            p.scale(c.scale, c.scale);
            p.translate(c.offset);
        };
        QImage viaFrame = target(), straight = target();
        PooledFrame frame;
        bool onPool = false;
        {
            QPainter p(&viaFrame);
            place(p);
            frame.paint(p, QSize(180, 140), [&](QPainter& q) {
                onPool = QThreadPool::globalInstance()->contains(QThread::currentThread());
                scene(q);
            });
        }
        {
            QPainter p(&straight);
            place(p);
            scene(p);
        }
        EXPECT_EQ(onPool, c.pooled) << c.name;
        EXPECT_EQ(viaFrame, straight) << c.name;
    }
}

TEST(PooledFrame, DeclinesRatherThanQueuesWhenThePoolIsBusy) {
    PooledFrame frame;
    bool drawn = false;
    {
        testsupport::BusyPool busy;
        EXPECT_FALSE(frame.draw(QSize(50, 50), 2, [&](QPainter&) { drawn = true; }));
        EXPECT_FALSE(drawn);
    }
    EXPECT_TRUE(frame.draw(QSize(50, 50), 2, [&](QPainter&) { drawn = true; }));
    EXPECT_TRUE(drawn);
}
