#include "Moppetry/BotAvatarShapes.h"
#include "Moppetry/CoverageRaster.h"
#include "Moppetry/CubicFlattening.h"
#include "Moppetry/OutlineFlattener.h"

#include "TestApp.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace Moppetry;

namespace {

using Polygon = std::vector<QPointF>;

// The raster's levels as a width x height table, every row taken.
std::vector<int> levelsOf(CoverageRaster& raster) {
    std::vector<int> out(size_t(raster.width() * raster.height()), 0);
    std::vector<uint8_t> levels(size_t(raster.rowCapacity()));
    for (int y = raster.firstRow(); y <= raster.lastRow(); ++y) {
        int* row = out.data() + size_t(y * raster.width());
        raster.takeRow(
            y, levels.data(),
            [&](int x, int count, const uint8_t* l) {
                for (int i = x; i < x + count; ++i) row[i] = l[i];
            },
            [&](int x, int count, uint8_t l) {
                for (int i = x; i < x + count; ++i) row[i] = l;
            });
    }
    return out;
}

std::vector<int> rasterise(int width, int height, const std::vector<Polygon>& polygons, CoverageRaster* use = nullptr) {
    CoverageRaster own;
    CoverageRaster& raster = use ? *use : own;
    raster.reset(width, height);
    for (const Polygon& p : polygons)
        for (size_t i = 0; i < p.size(); ++i) {
            const QPointF a = p[i], b = p[(i + 1) % p.size()];
            raster.addEdge(a.x(), a.y(), b.x(), b.y());
        }
    return levelsOf(raster);
}

Polygon rect(double x0, double y0, double x1, double y1, bool clockwise = true) {
    if (clockwise) return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

// Exact coverage of pixel (x, y) by an axis-aligned rectangle.
double rectCoverage(int x, int y, double x0, double y0, double x1, double y1) {
    const double w = std::max(0.0, std::min(x1, x + 1.0) - std::max(x0, double(x)));
    const double h = std::max(0.0, std::min(y1, y + 1.0) - std::max(y0, double(y)));
    return w * h;
}

int levelFor(double coverage) { return coverage <= 0 ? 0 : std::min(255, int(coverage * 256 + 0.9)); }

} // namespace

TEST(CoverageRaster, EachPixelGetsTheAreaInsideUnderTheNonZeroRule) {
    // Straight edges on 1/64 steps have exact levels: 1/256 of coverage per level.
    const double x0 = 1.25, y0 = 2.5, x1 = 9.75, y1 = 7.125;
    const std::vector<int> single = rasterise(12, 10, {rect(x0, y0, x1, y1)});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(single[size_t(y * 12 + x)], levelFor(rectCoverage(x, y, x0, y0, x1, y1))) << x << "," << y;

    struct Case {
        const char* name;
        std::vector<Polygon> polygons;
        QPoint inside, outside;
        int insideLevel;
    } cases[] = {
        // Either turning is a fill.
        {"counter-clockwise", {rect(1, 1, 7, 7, false)}, {3, 3}, {8, 8}, 255},
        // Overlaps that turn the same way are their union: full, not more.
        {"overlap", {rect(1, 1, 6, 6), rect(3, 3, 9, 9)}, {4, 4}, {8, 1}, 255},
        // A part turning the other way inside cuts a hole.
        {"hole", {rect(1, 1, 9, 9), rect(3, 3, 7, 7, false)}, {4, 4}, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        const std::vector<int> levels = rasterise(10, 10, c.polygons);
        EXPECT_EQ(levels[size_t(c.inside.y() * 10 + c.inside.x())], c.insideLevel) << c.name;
        EXPECT_EQ(levels[size_t(c.outside.y() * 10 + c.outside.x())], 0) << c.name;
    }

    // A slanted triangle: the levels add up to its area.
    const std::vector<int> triangle = rasterise(16, 16, {{{1.3, 2.1}, {14.6, 4.7}, {5.2, 13.9}}});
    double sum = 0;
    for (int l : triangle) sum += l / 256.0;
    const double area = 0.5 * std::abs((14.6 - 1.3) * (13.9 - 2.1) - (5.2 - 1.3) * (4.7 - 2.1));
    EXPECT_NEAR(sum, area, 0.02 * area);
}

TEST(CoverageRaster, ClipsToItsGridAndLeavesNothingBehind) {
    // A polygon over every border covers the grid as the same polygon does in a larger grid.
    const Polygon across = {{-5.3, -3.7}, {14.2, 1.9}, {11.8, 13.6}, {-2.4, 9.1}};
    Polygon shifted;
    for (const QPointF& p : across) shifted.push_back(p + QPointF(10, 10));
    const std::vector<int> clipped = rasterise(10, 10, {across});
    const std::vector<int> whole = rasterise(30, 30, {shifted});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_NEAR(clipped[size_t(y * 10 + x)], whole[size_t((y + 10) * 30 + x + 10)], 1) << x << "," << y;

    // Edges left untaken, then a grid of another size: the next use starts empty.
    CoverageRaster raster;
    raster.reset(20, 20);
    const Polygon big = rect(0.5, 0.5, 19.5, 19.5);
    for (size_t i = 0; i < big.size(); ++i)
        raster.addEdge(big[i].x(), big[i].y(), big[(i + 1) % 4].x(), big[(i + 1) % 4].y());
    EXPECT_EQ(rasterise(7, 5, {rect(1, 1, 3, 3)}, &raster), rasterise(7, 5, {rect(1, 1, 3, 3)}));

    // Edges with non-finite ends are dropped.
    raster.reset(4, 4);
    raster.addEdge(0, 0, NAN, 3);
    raster.addEdge(INFINITY, 0, 1, 3);
    EXPECT_EQ(levelsOf(raster), std::vector<int>(16, 0));
}

TEST(CoverageRaster, APolygonAddsAsItsEdgesOneByOne) {
    // Inside the grid, across its corner, out past its right side only, and with a point that is
    // not a number.
    const std::vector<std::vector<double>> polygons = {
        {1.25, 1.5, 14.75, 3.125, 9.5, 13.875, 2.0, 9.0},
        {-4.5, -2.0, 10.25, 1.5, 17.5, 18.0, 3.0, 11.0},
        {3.0, 2.0, 17.5, 6.25, 12.0, 14.0},
        {2.0, 2.0, NAN, 5.0, 12.0, 12.0, 3.0, 14.0},
    };
    for (const std::vector<double>& xy : polygons) {
        const int count = int(xy.size() / 2);
        CoverageRaster whole, edges;
        whole.reset(16, 16);
        edges.reset(16, 16);
        whole.addPolygon(xy.data(), count);
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            edges.addEdge(xy[size_t(2 * i)], xy[size_t(2 * i + 1)], xy[size_t(2 * j)], xy[size_t(2 * j + 1)]);
        }
        EXPECT_EQ(levelsOf(whole), levelsOf(edges)) << xy[0];
    }
}

TEST(OutlineFlattener, OutlinesLandOnThePixelsOfThePaintersOwnFill) {
    MoppetryTests::testApp();
    // Curved outlines, scaled, sheared and rotated: the raster's levels stay within rounding of
    // what the painter fills. Flattening curves any other way is off by tens of levels.
    const BotAvatarType types[] = {BotAvatarType::cloud, BotAvatarType::droid, BotAvatarType::star, BotAvatarType::pill};
    const QTransform transforms[] = {
        QTransform(1.92, 0, 0, 1.92, 20.3, 30.6),
        QTransform(1.78, 0.31, -0.12, 1.63, 41.17, 27.9),
        QTransform().translate(150, 150).rotate(33).scale(0.9, 1.4).translate(-50, -50),
        QTransform(-1.2, 0, 0, 1.2, 230.4, 40.2), // mirrored: the parts turn the other way
    };
    constexpr int side = 300;
    for (BotAvatarType type : types) {
        const QPainterPath& outline = *shapePath(type);
        for (const QTransform& t : transforms) {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setWorldTransform(t);
            painter.fillPath(outline, Qt::white);
            painter.end();
            CoverageRaster raster;
            raster.reset(side, side);
            addOutline(raster, outline, t);
            const std::vector<int> levels = levelsOf(raster);
            int largest = 0, edge = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const int painted = qAlpha(image.pixel(x, y)), ours = levels[size_t(y * side + x)];
                    largest = std::max(largest, std::abs(painted - ours));
                    if (painted > 0 && painted < 255) ++edge;
                }
            EXPECT_GT(edge, 200) << rawValue(type); // the outline is on the canvas
            EXPECT_LE(largest, 3) << rawValue(type) << " " << t.m11() << "," << t.m12();
        }
    }
}

TEST(OutlineFlattener, KeptFlatteningsGiveWhatAFreshOneGives) {
    // Fine then coarse and back, and more flatnesses than are kept: a kept flattening must be
    // told apart by its halved pieces as well as by its flat ones.
    const Cubic curve{0, 0, 30, -40, 70, 90, 100, 10};
    CubicFlattening kept(curve);
    for (const double flatness : {0.01, 0.3, 0.05, 0.3, 2.0, 0.011, 0.2, 0.6, 0.01, 0.0001})
        EXPECT_EQ(kept.points(flatness), CubicFlattening(curve).points(flatness)) << flatness;
}

TEST(OutlineFlattener, OutlinesDrawnAgainLandWhereAFreshDrawingDoes) {
    MoppetryTests::testApp();
    // One outline at neighbouring scales, as slices and frames draw it, and another outline of as
    // many elements: each lands as it does on a thread that has drawn nothing before.
    const QPainterPath& droid = *shapePath(BotAvatarType::droid);
    const QPainterPath larger = QTransform().translate(50, 50).scale(1.1, 1.1).translate(-50, -50).map(droid);
    struct Case {
        const QPainterPath* outline;
        double scale;
    } cases[] = {{&droid, 2.4}, {&droid, 1.7}, {&droid, 1.92}, {&larger, 1.92}, {&droid, 2.4}, {&droid, 1.93}};
    constexpr int side = 260;
    auto levels = [&](const Case& c) {
        CoverageRaster raster;
        raster.reset(side, side);
        addOutline(raster, *c.outline, QTransform(c.scale, 0.1, -0.05, c.scale, 7.3, 5.1));
        return levelsOf(raster);
    };
    for (const Case& c : cases) {
        std::vector<int> fresh;
        std::thread([&] { fresh = levels(c); }).join();
        EXPECT_EQ(levels(c), fresh) << c.scale;
    }
}

TEST(OutlineFlattener, TellsWhetherAllPartsTurnOneWay) {
    QPainterPath overlapping; // winding fill
    overlapping.addRect(0, 0, 10, 10);
    overlapping.addRect(5, 5, 10, 10);
    QPainterPath holed;
    holed.addRect(0, 0, 10, 10);
    holed.moveTo(3, 3);
    holed.lineTo(3, 6);
    holed.lineTo(6, 6);
    holed.lineTo(6, 3);
    holed.closeSubpath();
    holed.setFillRule(Qt::WindingFill);
    QPainterPath oddEven = overlapping;
    oddEven.setFillRule(Qt::OddEvenFill);
    overlapping.setFillRule(Qt::WindingFill);
    QPainterPath flat; // no area
    flat.moveTo(0, 0);
    flat.lineTo(10, 0);
    flat.setFillRule(Qt::WindingFill);
    struct Case {
        const char* name;
        QPainterPath path;
        bool oneWay;
    } cases[] = {
        {"cloud", *shapePath(BotAvatarType::cloud), true},
        {"overlapping", overlapping, true},
        {"holed", holed, false},
        {"odd-even", oddEven, false},
        {"flat", flat, false},
        {"empty", QPainterPath(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(outlineTurnsOneWay(c.path), c.oneWay) << c.name;
}
