#include "Pemblit/Ink/InkLayer.h"

#include "AppSupport/TestApplication.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Pemblit;

namespace {

QImage canvas(double ratio)
{
    QImage image(QSize(320, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The finished stroke as the ink is drawn everywhere else.
QImage pathImage(const InkPoints& points, double ratio)
{
    QImage image = canvas(ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(InkGeometry::color(), InkLayer::width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(InkGeometry::path(points));
    return image;
}

QImage layerImage(const InkLayer& layer, double ratio)
{
    QImage image = canvas(ratio);
    QPainter p(&image);
    layer.draw(p, 1, QRectF());
    return image;
}

// Pixels whose ink coverage differs clearly (more than a quarter) between the two.
int differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 64;
    return n;
}

} // namespace

// Drawn point by point as the pen moves, the live stroke is at every moment the path the finished
// stroke will have: a fast zigzag leaves no spikes of earlier straight tails.
TEST(InkLayer, LiveStrokeMatchesThePathAtEveryPoint)
{
    testApplication();
    const InkPoints zigzag = {{20, 100}, {60, 20}, {100, 180}, {140, 20}, {180, 180},
                              {220, 20}, {260, 180}, {300, 100}};
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        InkLayer layer(ratio);
        InkPoints live;
        for (QPointF p : zigzag) {
            live.push_back(p);
            SCOPED_TRACE(live.size());
            layer.follow(live);
            const QImage drawn = layerImage(layer, ratio);
            const QImage expected = pathImage(live, ratio);
            if (live.size() == zigzag.size() && ratio == 2) {
                drawn.save(QStringLiteral(PEMBLIT_BINARY_DIR "/ink-layer-live.png"));
                expected.save(QStringLiteral(PEMBLIT_BINARY_DIR "/ink-layer-path.png"));
            }
            if (live.size() > 1) {
                EXPECT_LE(differing(drawn, expected), 8 * ratio * ratio);
            }
        }
    }
}

// A stroke that shrank (the book replaced it) is drawn again from the start.
TEST(InkLayer, ShorterPointListStartsOver)
{
    testApplication();
    InkLayer layer;
    layer.follow({{20, 100}, {60, 20}, {100, 180}, {140, 20}});
    const InkPoints shorter = {{20, 100}, {200, 100}};
    layer.follow(shorter);
    EXPECT_LE(differing(layerImage(layer, 1), pathImage(shorter, 1)), 8);
}
