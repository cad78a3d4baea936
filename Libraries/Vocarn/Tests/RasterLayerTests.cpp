#include "Vocarn/Render/ChordLength.h"
#include "Vocarn/Render/RasterLayer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <random>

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

namespace {

const std::vector<QPointF> square{{10, 10}, {30, 12}, {28, 30}, {12, 28}};
const std::vector<QPointF> diamond{{20, 6}, {34, 20}, {20, 34}, {6, 20}};

int largestDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

} // namespace

// Layers take their planes from those of earlier layers: whatever an earlier one left (weights never
// added, a blur, a layer never laid over), the next starts clear.
TEST(RasterLayer, AFreshLayerIsClearWhateverTheOneBeforeLeft)
{
    Canvas c;
    for (int round = 0; round < 3; ++round) {
        {
            RasterLayer spent(c.painter, QRectF(0, 0, 40, 40), 1);
            spent.stroke(square, true, 4, true, white, 1, Blend::plus);
            spent.gather(diamond, true, 3, 0.5); // never added
            if (round == 1)
                spent.blur(1.5);
            if (round == 2)
                spent.composite(c.painter, QPainter::CompositionMode_Plus);
        }
        RasterLayer fresh(c.painter, QRectF(0, 0, 40, 40), 1);
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x)
                ASSERT_EQ(fresh.pixel(x, y).a, 0) << "round " << round << " at " << x << "," << y;
        EXPECT_TRUE(fresh.toImage().isNull());
        // Weights start clear too: the square alone, never more than its opacity, nothing of the diamond.
        fresh.gather(square, true, 3, 0.5);
        fresh.addGathered(white);
        float most = 0;
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x)
                most = std::max(most, fresh.pixel(x, y).a);
        EXPECT_NEAR(most, 0.5, 1e-6) << "round " << round;
        EXPECT_EQ(fresh.pixel(40, 12).a, 0) << "round " << round; // the diamond's top corner
    }
}

// Added strokes commute: gathering their weights and reading the source once matches stroking each.
TEST(RasterLayer, GatheredStrokesAddLikeSeparateOnes)
{
    Canvas c;
    ConicSource conic;
    for (size_t i = 0; i < conic.table.size(); ++i)
        conic.table[i] = Premul{static_cast<float>(i) / 512, 0.5f, 1 - static_cast<float>(i) / 512, 1};
    conic.cx = conic.cy = 40;
    RasterLayer separate(c.painter, QRectF(0, 0, 40, 40), 1);
    separate.stroke(square, true, 3, true, conic, 0.6, Blend::plus);
    separate.stroke(diamond, true, 2, true, conic, 0.3, Blend::plus);
    RasterLayer gathered(c.painter, QRectF(0, 0, 40, 40), 1);
    gathered.gather(square, true, 3, 0.6);
    gathered.gather(diamond, true, 2, 0.3);
    gathered.addGathered(conic);
    float total = 0;
    for (int y = 0; y < separate.height(); ++y)
        for (int x = 0; x < separate.width(); ++x) {
            const Premul a = separate.pixel(x, y), b = gathered.pixel(x, y);
            ASSERT_NEAR(a.r, b.r, 1e-5) << x << "," << y;
            ASSERT_NEAR(a.b, b.b, 1e-5) << x << "," << y;
            ASSERT_NEAR(a.a, b.a, 1e-5) << x << "," << y;
            total += b.a;
        }
    EXPECT_GT(total, 50);
}

// A coarse layer laid under a fine one in the same image looks as the two laid over one after the
// other, for both blends; pixels past one and colour past alpha are clamped as in each alone.
TEST(RasterLayer, ALayerUnderneathLooksAsIfLaidFirst)
{
    for (const auto mode : {QPainter::CompositionMode_Plus, QPainter::CompositionMode_SourceOver}) {
        const Blend blend = mode == QPainter::CompositionMode_Plus ? Blend::plus : Blend::sourceOver;
        auto draw = [&](bool together) {
            Canvas c;
            c.painter.fillRect(QRectF(0, 0, 40, 40), QColor(20, 40, 60, 200));
            RasterLayer low(c.painter, QRectF(0, 0, 40, 40), 0.25);
            low.stroke(square, true, 9, true, SolidSource{Premul{0.9f, 0.3f, 0.1f, 0.9f}}, 1, blend);
            low.stroke(square, true, 5, true, SolidSource{Premul{0.6f, 0.2f, 0.1f, 0.6f}}, 1, blend);
            low.blur(1.5);
            RasterLayer high(c.painter, QRectF(0, 0, 40, 40), 1);
            high.stroke(diamond, true, 2, true, SolidSource{Premul{0.2f, 0.8f, 0.9f, 1}}, 0.8, blend);
            if (together) {
                high.composite(c.painter, mode, &low);
            } else {
                low.composite(c.painter, mode);
                high.composite(c.painter, mode);
            }
            c.painter.end();
            return c.image;
        };
        const QImage apart = draw(false), together = draw(true);
        EXPECT_LE(largestDifference(apart, together), 2) << mode;
        if (mode == QPainter::CompositionMode_Plus) { // on the low square's top side: clamped, not wrapped
            EXPECT_EQ(qAlpha(together.pixel(40, 22)), 255);
        }
    }
}

// The thinning compares chord lengths on a plain square root: each comparison must still come out as
// with std::hypot, also where the two differ in the last place and the limit lies right between them.
TEST(RasterLayer, ChordLengthComparesAsHypotDoes)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-300, 300);
    int between = 0;
    for (int i = 0; i < 20000; ++i) {
        const double x = coordinate(random), y = coordinate(random);
        const double exact = std::hypot(x, y);
        if (std::sqrt(x * x + y * y) != exact)
            ++between;
        for (const double limit : {exact, std::nextafter(exact, 0.0), std::nextafter(exact, 1e300)}) {
            ChordLength length(x, y);
            EXPECT_EQ(length.above(limit), exact > limit) << x << ", " << y;
        }
        const double value = 0.2 * exact;
        for (const double limit : {value / exact, std::nextafter(value / exact, 0.0), std::nextafter(value / exact, 1.0)}) {
            ChordLength length(x, y);
            EXPECT_EQ(length.divides(value, limit), value / exact > limit) << x << ", " << y;
        }
    }
    // The sample holds cases where the plain root alone would have answered otherwise.
    EXPECT_GT(between, 100);
}
