// A view's kept picture composited into a translucent window's repaint at 2x, the part being
// repainted made of several rectangles (a glow band, an avatar, a ring): in one draw under the
// whole clip, which Qt's raster engine hands to its pool span by span, and one draw under each
// rectangle. All threads counted. Also the pooled frame's round trip to a pool thread and back
// for a frame that draws nothing, against no round trip.

#include "Cadence/PooledFrame.h"
#include "Cadence/RectClips.h"

#include "OffscreenBenchmarks.h"

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>

namespace {

QImage picture() {
    QImage image(QSize(348, 323) * 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qPremultiply(qRgba(x % 255, y % 255, 90, (x + y) % 256)));
    image.setDevicePixelRatio(2);
    return image;
}

void Composite(benchmark::State& state) {
    const bool pieces = state.range(0);
    const QImage image = picture();
    QImage target(image.size(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    target.fill(Qt::transparent);
    // The pet panel's repaint while speaking: the glow band over the pill, the avatar, the ring.
    const QRegion clip = QRegion(120, 300, 456, 224) | QRegion(60, 250, 108, 108) | QRegion(500, 40, 76, 76);
    target.paintEngine()->setSystemClip(clip);
    for (auto _ : state) {
        QPainter p(&target);
        if (pieces) Cadence::inRectClips(p, [&] { p.drawImage(QPointF(0, 0), image); });
        else p.drawImage(QPointF(0, 0), image);
    }
    target.paintEngine()->setSystemClip(QRegion());
}
BENCHMARK(Composite)->ArgName("pieces")->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void EmptyFrame(benchmark::State& state) {
    const bool pooled = state.range(0);
    Cadence::PooledFrame frame;
    QImage image(QSize(54, 54) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        if (pooled) {
            frame.draw(QSize(54, 54), 2, [](QPainter&) {});
        } else {
            image.fill(Qt::transparent);
            QPainter p(&image);
        }
    }
}
BENCHMARK(EmptyFrame)->ArgName("pooled")->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarks<QGuiApplication>(argc, argv); }
