#include "Moppetry/BotAvatarShapes.h"
#include "Moppetry/SVGPathParser.h"

#include <QRectF>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace Moppetry;

namespace {

struct Element {
    QPainterPath::ElementType type;
    double x, y;
};

std::vector<Element> elements(const QPainterPath& path) {
    std::vector<Element> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        out.push_back({e.type, e.x, e.y});
    }
    return out;
}

std::vector<double> numbers(const std::string& text) {
    std::vector<double> out;
    for (const auto& t : SVGPathParser::tokenize(text)) {
        if (t.isNumber) out.push_back(t.value);
    }
    return out;
}

// The bounding box of the on-curve points only (no control points).
QRectF knotBounds(const QPainterPath& path) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        if (e.type == QPainterPath::CurveToDataElement) {
            // the last data element of a curve is its end point
            if (i + 1 < path.elementCount() && path.elementAt(i + 1).type == QPainterPath::CurveToDataElement) continue;
        } else if (e.type == QPainterPath::CurveToElement) {
            continue;
        }
        x0 = std::min(x0, e.x);
        y0 = std::min(y0, e.y);
        x1 = std::max(x1, e.x);
        y1 = std::max(y1, e.y);
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

} // namespace

TEST(SVGPathParser, TokenizesNumbersTheWayThePathGrammarSplitsThem) {
    struct Case {
        const char* text;
        std::vector<double> values;
    } cases[] = {
        {"M0 0-5 5", {0, 0, -5, 5}},
        {"1e-2", {0.01}},
        {"0.5.5", {0.5, 0.5}},
        {"1,2\t3\n4", {1, 2, 3, 4}},
        {"5e", {0}},   // not a number: reads as 0
        {"+3", {3}},
        {"#7", {0}},   // stray characters join the number and spoil it
    };
    for (const Case& c : cases) EXPECT_EQ(numbers(c.text), c.values) << c.text;
}

TEST(SVGPathParser, CommandsRepeatAndRelativeCoordinatesAdd) {
    struct Case {
        const char* path;
        size_t count;
        size_t index; // the element checked
        double x, y;
        double tolerance = 0;
    } cases[] = {
        {"M10 10 20 20 30 10", 3, 2, 30, 10},
        {"m10 10 5 0", 2, 1, 15, 10},
        {"M1 2h3v4H0V0", 5, 1, 4, 2},
        {"M1 2h3v4H0V0", 5, 2, 4, 6},
        // S reflects the previous cubic's second control about the current point...
        {"M0 0 C0 10 10 10 10 0 S 20 -10 20 0", 7, 4, 10, -10},
        // ...but after a line its first control is the current point.
        {"M0 0 L10 0 S 20 10 30 0", 5, 2, 10, 0},
        // T reflects the previous quadratic control (10, 10) about (20, 0) to (30, -10); Qt keeps
        // quadratics as cubics whose first control lies two thirds of the way to it.
        {"M0 0 Q10 10 20 0 T40 0", 7, 4, 20 + 2.0 / 3 * 10, 2.0 / 3 * -10, 1e-9},
        {"M0 0 X 5 5 L 10 10", 2, 1, 10, 10},
    };
    for (const Case& c : cases) {
        const auto parsed = elements(SVGPathParser::parse(c.path));
        ASSERT_EQ(parsed.size(), c.count) << c.path;
        EXPECT_NEAR(parsed[c.index].x, c.x, c.tolerance) << c.path;
        EXPECT_NEAR(parsed[c.index].y, c.y, c.tolerance) << c.path;
    }
    // Coordinates after the first pair repeat the command as a line.
    EXPECT_EQ(elements(SVGPathParser::parse(cases[0].path))[1].type, QPainterPath::LineToElement);
}

TEST(SVGPathParser, ArcsBecomeQuarterCubicsAndDegenerateArcsFallBack) {
    auto half = elements(SVGPathParser::parse("M0 0 A10 10 0 0 1 20 0"));
    ASSERT_EQ(half.size(), 7u); // move + two cubics of three elements each
    EXPECT_NEAR(half[3].x, 10, 1e-9);
    EXPECT_NEAR(std::abs(half[3].y), 10, 1e-9);
    EXPECT_NEAR(half[6].x, 20, 1e-9);

    auto line = elements(SVGPathParser::parse("M0 0 A0 10 0 0 1 20 0"));
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[1].type, QPainterPath::LineToElement);

    EXPECT_TRUE(SVGPathParser::parse("M5 5 A10 10 0 0 1 5 5").isEmpty());

    // Radii too small for the chord are scaled up until the arc reaches the end point.
    auto small = elements(SVGPathParser::parse("M0 0 A1 1 0 0 1 40 0"));
    ASSERT_GE(small.size(), 4u);
    EXPECT_NEAR(small.back().x, 40, 1e-9);
    EXPECT_NEAR(small.back().y, 0, 1e-9);
}

TEST(SVGPathParser, AlwaysFinishesOnHostileText) {
    const std::string hostile[] = {
        "M0 0 Z 1 2 3 4 5",          // numbers after a close
        "Z1Z2Z3",
        "M0 0 L",                    // missing arguments read as 0
        "A",
        "@@@@ 1 2 !! M 3 4 ###",
        "1 2 3 4",                   // numbers before any command
        "M1e308 1e308 L-1e308 -1e308 A1e308 1 0 1 1 1e-308 0",
        "Q T T T S S C",
        std::string(2000, 'Z') + std::string(2000, '9'),
    };
    // A parse that never ends is caught by the test program's time-out, not by a clock here.
    for (const std::string& text : hostile) (void)SVGPathParser::parse(text);
    std::mt19937 random(7);
    const std::string alphabet = "MmLlHhVvCcSsQqTtAaZzXe.-+, 0123456789";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int i = 0; i < 60; ++i) text += alphabet[random() % alphabet.size()];
        (void)SVGPathParser::parse(text);
    }
    SUCCEED();
}

TEST(BotAvatarShapes, EveryOutlineFitsTheBoxAndOnlyRobotsHaveAntennae) {
    for (BotAvatarType type : allBotAvatarTypes) {
        BotAvatarPath path = shapePath(type);
        ASSERT_TRUE(path);
        EXPECT_FALSE(path->isEmpty()) << rawValue(type);
        const QRectF box = knotBounds(*path);
        EXPECT_TRUE(box.left() >= 0 && box.top() >= 0 && box.right() <= 100 && box.bottom() <= 100) << rawValue(type);
        EXPECT_EQ(path->fillRule(), Qt::WindingFill);
        const bool robot = type == BotAvatarType::droid || type == BotAvatarType::mech;
        EXPECT_EQ(partsPath(type) != nullptr, robot) << rawValue(type);
        EXPECT_EQ(shapePath(type), path); // the same cached object
    }
}

TEST(BotAvatarShapes, GeneratedOutlinesKeepTheirKnotsAndAxisPoints) {
    struct Case {
        BotAvatarType type;
        int segments;
        QPointF start, down, left, up;
    } cases[] = {
        {BotAvatarType::square, 64, {93, 50}, {50, 93}, {7, 50}, {50, 7}},
        {BotAvatarType::blob, 48, {93.92, 50}, {50, 89.57}, {10.91, 50}, {50, 16.58}},
        {BotAvatarType::pebble, 48, {94.6, 50}, {50, 78.18}, {8.6, 50}, {50, 20.18}},
        {BotAvatarType::puddle, 48, {85.34, 50}, {50, 89.54}, {17.34, 50}, {50, 5.54}},
    };
    for (const Case& c : cases) {
        const std::string& text = botAvatarShapePaths().at(c.type);
        EXPECT_EQ(std::count(text.begin(), text.end(), 'C'), c.segments) << rawValue(c.type);
        auto path = SVGPathParser::parse(text);
        std::vector<QPointF> knots;
        for (int i = 0; i < path.elementCount(); ++i) {
            const auto e = path.elementAt(i);
            if (e.type == QPainterPath::MoveToElement || (i % 3 == 0)) knots.emplace_back(e.x, e.y);
        }
        ASSERT_EQ(int(knots.size()), c.segments + 1);
        const int q = c.segments / 4;
        auto near = [](QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9; };
        EXPECT_TRUE(near(knots[0], c.start)) << rawValue(c.type);
        EXPECT_TRUE(near(knots[size_t(q)], c.down)) << rawValue(c.type);
        EXPECT_TRUE(near(knots[size_t(2 * q)], c.left)) << rawValue(c.type);
        EXPECT_TRUE(near(knots[size_t(3 * q)], c.up)) << rawValue(c.type);
        EXPECT_TRUE(near(knots.back(), c.start)) << rawValue(c.type);
    }
    const auto square = SVGPathParser::parse(botAvatarShapePaths().at(BotAvatarType::square));
    const auto corner = square.elementAt(3 * 8);
    EXPECT_NEAR(corner.x, 85.07, 0.005);
    EXPECT_NEAR(corner.y, 85.07, 0.005);
}
