#include "Vocarn/Render/RasterLayer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace Vocarn;

namespace {

struct Canvas {
    QImage image{80, 80, QImage::Format_ARGB32_Premultiplied}; // 40 × 40 points at 2×
    QPainter painter;
    Canvas()
    {
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        painter.begin(&image);
    }
};

const SolidSource white{Premul{1, 1, 1, 1}};

} // namespace

TEST(RasterLayer, StrokesCoverTheirWidthAndJoinAsOneLine)
{
    Canvas c;
    RasterLayer layer(c.painter, QRectF(0, 0, 40, 40), 1);
    ASSERT_EQ(layer.width(), 80);
    // A line 4 points wide along y = 20 from x = 10 to 30, round ends.
    layer.stroke({{10, 20}, {20, 20}, {30, 20}}, false, 4, true, white, 0.5, Blend::sourceOver);
    EXPECT_NEAR(layer.pixel(40, 40).a, 0.5, 1e-6);  // on the line, also where the two segments meet
    EXPECT_NEAR(layer.pixel(40, 43).a, 0.5, 1e-6);  // 1.75 points off: inside
    EXPECT_EQ(layer.pixel(40, 46).a, 0);             // 3.25 points off: outside
    EXPECT_NEAR(layer.pixel(17, 40).a, 0.5, 1e-6);  // the round end reaches past x = 10
    EXPECT_EQ(layer.pixel(14, 40).a, 0);

    // Flat ends stop at the end points.
    RasterLayer flat(c.painter, QRectF(0, 0, 40, 40), 1);
    flat.stroke({{10, 20}, {30, 20}}, false, 4, false, white, 1, Blend::sourceOver);
    EXPECT_EQ(flat.pixel(18, 40).a, 0);
    EXPECT_NEAR(flat.pixel(21, 40).a, 1, 1e-6);

    // A line that crosses itself is still painted once: no darker crossing.
    RasterLayer crossing(c.painter, QRectF(0, 0, 40, 40), 1);
    crossing.stroke({{10, 10}, {30, 30}, {30, 10}, {10, 30}}, false, 3, true, white, 0.5, Blend::sourceOver);
    EXPECT_NEAR(crossing.pixel(40, 40).a, 0.5, 1e-6);
}

TEST(RasterLayer, BlendsAndLaysItselfOverThePainter)
{
    Canvas c;
    c.painter.translate(5, 0); // follows the painter's coordinates
    RasterLayer layer(c.painter, QRectF(0, 0, 30, 40), 1);
    layer.stroke({{10, 20}, {20, 20}}, false, 6, true, white, 0.5, Blend::plus);
    layer.stroke({{10, 20}, {20, 20}}, false, 6, true, white, 0.25, Blend::plus);
    layer.stroke({{14, 20}, {16, 20}}, false, 2, true, SolidSource{Premul{0, 0, 0, 1}}, 1, Blend::destinationOut);
    layer.composite(c.painter, QPainter::CompositionMode_SourceOver);
    c.painter.end();
    EXPECT_NEAR(qAlpha(c.image.pixel(2 * 5 + 24, 40)), 191, 2); // 0.5 + 0.25
    EXPECT_EQ(qAlpha(c.image.pixel(2 * 5 + 30, 40)), 0);         // erased
    EXPECT_EQ(qAlpha(c.image.pixel(20, 40)), 0);                 // where the unshifted line would be
}

TEST(RasterLayer, SharedDistanceFieldMatchesStrokes)
{
    Canvas c;
    const std::vector<QPointF> ring{{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    RasterLayer direct(c.painter, QRectF(0, 0, 40, 40), 0.5);
    RasterLayer shared(c.painter, QRectF(0, 0, 40, 40), 0.5);
    direct.stroke(ring, true, 6, true, white, 0.3, Blend::plus);
    direct.stroke(ring, true, 2, true, white, 0.4, Blend::plus);
    const auto field = shared.distanceField(ring, true, 6);
    shared.addFieldStrokes(field, {{6, 0.3}, {2, 0.4}}, white);
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x)
            ASSERT_NEAR(direct.pixel(x, y).a, shared.pixel(x, y).a, 1e-5) << x << "," << y;
}

// Lines whose fields cover different parts of the layer, added together, land where each alone does.
TEST(RasterLayer, SeveralFieldsAddLikeEachAlone)
{
    Canvas c;
    const std::vector<QPointF> left{{4, 6}, {14, 8}, {12, 20}};
    const std::vector<QPointF> right{{24, 26}, {36, 30}, {30, 36}};
    RasterLayer separate(c.painter, QRectF(0, 0, 40, 40), 0.5);
    RasterLayer together(c.painter, QRectF(0, 0, 40, 40), 0.5);
    const std::vector<std::pair<double, double>> leftPasses{{6, 0.3}, {2, 0.4}}, rightPasses{{4, 0.5}};
    const auto a = separate.distanceField(left, false, 6), b = separate.distanceField(right, false, 4);
    separate.addFieldStrokes(a, leftPasses, white);
    separate.addFieldStrokes(b, rightPasses, white);
    const auto fieldA = together.distanceField(left, false, 6), fieldB = together.distanceField(right, false, 4);
    ASSERT_NE(fieldA.box.x0, fieldB.box.x0);
    together.addFieldStrokes({&fieldA, &fieldB}, {leftPasses, rightPasses}, white);
    float total = 0;
    for (int y = 0; y < separate.height(); ++y)
        for (int x = 0; x < separate.width(); ++x) {
            ASSERT_NEAR(separate.pixel(x, y).a, together.pixel(x, y).a, 1e-5) << x << "," << y;
            total += together.pixel(x, y).a;
        }
    EXPECT_GT(total, 10);
}
