/*
 * Checks InkGeometry against hand-made strokes and text whose numbers can be worked out on paper.
 * segment, polyline and circle turn a few corners or a radius into the closely spaced points of a
 * drawn stroke, while row and page lay words on a fixed grid for those strokes to hit. The tests
 * go from measuring and classifying strokes, through finding the words a mark refers to, to
 * placing badges and painting pixels. Many expectations rest on the exact grid, so changing a
 * helper's spacing or defaults shifts the results of several tests at once.
 */
#include "Pemblit/Ink/InkGeometry.h"

#include "AppSupport/TestApplication.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace Pemblit;
using Kind = InkGeometry::Form::Kind;

namespace {

// Both ends are included, so the default of 10 steps gives 11 points. Each point is computed from
// a, not from the point before it, so rounding does not add up along the stroke.
InkPoints segment(QPointF a, QPointF b, int steps = 10)
{
    InkPoints out;
    for (int i = 0; i <= steps; ++i)
        out.push_back(a + (b - a) * (double(i) / steps));
    return out;
}

InkPoints polyline(std::initializer_list<QPointF> corners, int steps = 10)
{
    InkPoints out;
    const std::vector<QPointF> c(corners);
    // Comparing i + 1 with the size avoids subtracting from an unsigned zero, so an empty list or
    // a single corner gives no points.
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        InkPoints s = segment(c[i], c[i + 1], steps);
        // Segments after the first drop their starting point, which the previous one already
        // added. Five corners at 10 steps therefore give 41 points, not 44 with doubled corners.
        out.insert(out.end(), s.begin() + (i ? 1 : 0), s.end());
    }
    return out;
}

// With turn at 1 the last point lands back on the first, so the result has count + 1 points: a
// count of 6 makes the seven-point shape that must not pass as a loop.
InkPoints circle(QPointF centre, double radius, int count = 24, double turn = 1.0)
{
    InkPoints out;
    for (int i = 0; i <= count; ++i) {
        const double a = 2 * M_PI * turn * i / count;
        out.push_back(centre + QPointF(radius * std::cos(a), radius * std::sin(a)));
    }
    return out;
}

// A row of words 40 wide and 20 tall, 10 apart, starting at x; `raised` lifts one word by 40.
TextLine row(const QString& text, double x, double y, int raised = -1)
{
    TextLine line{text, {}, {}};
    const QStringList words = text.split(' ');
    for (int i = 0; i < words.size(); ++i)
        line.words.push_back({words[i], QRectF(x + 50 * i, y - (i == raised ? 40 : 0), 40, 20)});
    // No gap follows the last word, hence the minus 10: four words from x 100 span 100 to 290. A
    // raised word does not change this box and so lies outside it.
    line.rect = QRectF(x, y, 50 * words.size() - 10, 20);
    return line;
}

// Hello brave new world at y 100–120, "second row here" at 140–160, and "far text" at the right.
std::vector<TextLine> page()
{
    // The first row's words start at x 100, 150, 200 and 250, so "world" ends at 290. On the
    // right, "far" starts at 410 and "text" at 460.
    return {row("Hello brave new world", 100, 100), row("second row here", 100, 140), row("far text", 410, 100)};
}

} // namespace

TEST(InkGeometry, MeasuresPoints)
{
    const InkPoints p = {{0, 0}, {3, 4}, {3, 10}};
    EXPECT_DOUBLE_EQ(InkGeometry::length(p), 11);
    EXPECT_DOUBLE_EQ(InkGeometry::chord(p), std::hypot(3, 10));
    // The raw box is 3 by 10. Bounds are widened by 2 on each side, which gives 7 by 14 starting
    // at (-2, -2).
    EXPECT_EQ(InkGeometry::bounds(p), QRectF(-2, -2, 7, 14));
    EXPECT_TRUE(InkGeometry::bounds(InkPoints{}).isNull());
    EXPECT_EQ(InkGeometry::length({{1, 1}}), 0);
}

TEST(InkGeometry, ClassifiesDrawnForms)
{
    struct Case {
        const char* name;
        std::vector<InkPoints> strokes;
        Kind expected;
    };
    const QPointF tail(460, 110), head(295, 110);
    // Flatness depends on size as well as ratio: 20 over 100 is a line and 35 over 100 is not, yet
    // the short dash passes at 9 over 20. Several strokes can also make one form, as the parallel
    // lines do.
    const Case cases[] = {
        {"straight line", {segment({0, 0}, {100, 0})}, Kind::line},
        {"line 100 long and 20 tall is flat", {polyline({{0, 0}, {50, 20}, {100, 0}})}, Kind::line},
        {"100 long and 35 tall is not", {polyline({{0, 0}, {50, 35}, {100, 0}})}, Kind::other},
        {"dash 20 long and 9 tall", {polyline({{0, 0}, {10, 9}, {20, 0}})}, Kind::line},
        {"closed circle", {circle({200, 200}, 40)}, Kind::loop},
        {"seven-point closed shape is no loop", {circle({200, 200}, 40, 6)}, Kind::other},
        {"cross of 60 and 30", {segment({0, 30}, {60, 30}), segment({30, 15}, {30, 45})}, Kind::cross},
        {"arrow in one stroke", {polyline({tail, head, {315, 95}, head, {315, 125}})}, Kind::arrow},
        {"shaft and barbs", {segment(tail, head), polyline({{310, 98}, head, {310, 122}})}, Kind::arrow},
        {"four strokes are never an arrow",
         {segment(tail, head), segment({310, 98}, head), segment({310, 122}, head), segment({300, 90}, {300, 95})},
         Kind::other},
        {"two parallel lines", {segment({0, 0}, {100, 0}), segment({0, 8}, {100, 8})}, Kind::line},
        {"zigzag", {polyline({{600, 100}, {620, 140}, {600, 180}, {620, 220}}, 1)}, Kind::other},
        {"single points only", {{{5, 5}}, {{9, 9}}}, Kind::other},
        {"nothing", {}, Kind::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InkGeometry::form(c.strokes).kind, c.expected);
    }
}

TEST(InkGeometry, CrossesNeedComparableChordsMeetingAwayFromTheirEnds)
{
    struct Case {
        const char* name;
        InkPoints a, b;
        bool expected;
    };
    // The nearly parallel pair has chords of about 60 and 61 that meet at their middles, so their
    // angle of roughly 9 degrees has to rule them out. The bent stroke has the same chord as the
    // accepted vertical one, (30, 15) to (30, 45), but its path is 50 long for a chord of 30, so
    // comparing chords alone would accept it.
    const Case cases[] = {
        {"60 and 30 at right angles", segment({0, 30}, {60, 30}), segment({30, 15}, {30, 45}), true},
        {"60 and 20: too uneven", segment({0, 30}, {60, 30}), segment({30, 20}, {30, 40}), false},
        {"meeting near an end", segment({0, 0}, {60, 60}), segment({5, 15}, {15, 5}), false},
        {"nearly parallel", segment({0, 0}, {60, 0}), segment({0, 5}, {60, -5}), false},
        {"bent stroke", segment({0, 30}, {60, 30}), polyline({{30, 15}, {50, 30}, {30, 45}}), false},
        {"empty", segment({0, 30}, {60, 30}), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InkGeometry::crosses(c.a, c.b), c.expected);
    }
}

TEST(InkGeometry, OneStrokeArrowNeedsALongShaftAndSpreadBarbs)
{
    // The pen returns to the tip between the barbs, so one stroke holds a shaft of 40 and two
    // barbs at 45 degrees to it.
    EXPECT_TRUE(InkGeometry::drawnArrow(polyline({{0, 0}, {40, 0}, {32, -8}, {40, 0}, {32, 8}})));
    EXPECT_FALSE(InkGeometry::drawnArrow(polyline({{0, 0}, {20, 0}, {15, -6}, {20, 0}, {15, 6}}))); // under 24
    // This barb goes back 8 and sideways 1, about 7 degrees off the shaft, which looks more like
    // retracing than a head.
    EXPECT_FALSE(InkGeometry::drawnArrow(polyline({{0, 0}, {40, 0}, {32, -1}, {40, 0}}))); // barb hugs the shaft
    EXPECT_FALSE(InkGeometry::drawnArrow(segment({0, 0}, {40, 0})));                       // no head at all
}

TEST(InkGeometry, ArrowDirectionFollowsTheBarbs)
{
    const QPointF a(460, 110), b(295, 110);
    const auto barbsAtB = InkGeometry::form({segment(a, b), polyline({{310, 98}, b, {310, 122}})});
    EXPECT_EQ(barbsAtB.arrow, (InkGeometry::Arrow{a, b}));
    // The shaft is still drawn from a to b, but the barbs sit at a. The result is therefore tail b
    // and head a: the barbs decide the direction, not the order of drawing.
    const auto barbsAtA = InkGeometry::form({segment(a, b), polyline({{445, 98}, a, {445, 122}})});
    EXPECT_EQ(barbsAtA.arrow, (InkGeometry::Arrow{b, a}));
    const auto drawn = InkGeometry::form({polyline({a, b, {315, 95}, b, {315, 125}})});
    EXPECT_EQ(drawn.arrow, (InkGeometry::Arrow{a, b}));
}

TEST(InkGeometry, MarkTextPicksTheWordsEachShapePointsAt)
{
    struct Case {
        const char* name;
        std::vector<InkPoints> strokes;
        MarkShape shape;
        QStringList words;
        QStringList lines;
    };
    const QString row0 = "Hello brave new world", row1 = "second row here";
    const QPointF tail(460, 110), head(295, 110);
    // A line's place is its depth in the word's height: y 110 is 0.5 of the way down row 0, y 122
    // is 1.1. At y 180 the line is 2.0 down row 1, too low to underline it, so the row is reported
    // as a nearby line with no words. The loop of radius 45 holds the centres of "brave" and
    // "row", 20 from its middle, while those of their neighbours are about 54 away. The arrow
    // lists the word at its head before the one at its tail.
    const Case cases[] = {
        {"strike through the middle", {segment({145, 110}, {195, 110})}, MarkShape::strike, {"brave"}, {row0}},
        {"line 2 below the word", {segment({145, 122}, {195, 122})}, MarkShape::underline, {"brave"}, {row0}},
        // Struck in row 0 and under nothing else: the strike band wins over row 1's underline band.
        {"strike wins over underline", {segment({145, 112}, {195, 112})}, MarkShape::strike, {"brave"}, {row0}},
        {"far below any text", {segment({145, 400}, {195, 400})}, MarkShape::other, {}, {}},
        {"line beside text", {segment({100, 180}, {300, 180})}, MarkShape::other, {}, {row1}},
        {"cross over a word", {segment({150, 100}, {190, 120}), segment({150, 120}, {190, 100})}, MarkShape::cross,
         {"brave"}, {row0}},
        {"loop around a word", {circle({220, 110}, 30)}, MarkShape::loop, {"new"}, {row0}},
        {"loop around two rows", {circle({170, 130}, 45, 32)}, MarkShape::loop, {"brave", "row"}, {row0, row1}},
        {"arrow from text to world", {polyline({tail, head, {315, 95}, head, {315, 125}})}, MarkShape::arrow,
         {"world", "text"}, {row0, "far text"}},
        {"scribble ending on a word", {polyline({{240, 60}, {250, 80}, {240, 100}, {262, 128}}, 1)}, MarkShape::other,
         {"world"}, {row0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MarkText t = InkGeometry::markText(page(), c.strokes);
        EXPECT_EQ(t.shape, c.shape);
        EXPECT_EQ(t.words, c.words);
        EXPECT_EQ(t.lines, c.lines);
        // A head is present exactly when the shape is an arrow, so callers can test it before
        // reading the arrow's ends.
        EXPECT_EQ(t.head.has_value(), c.shape == MarkShape::arrow);
    }
}

TEST(InkGeometry, ArrowEndsCarryTheirOwnPhrase)
{
    const QPointF tail(460, 110), head(295, 110);
    const MarkText t = InkGeometry::markText(page(), {polyline({tail, head, {315, 95}, head, {315, 125}})});
    // This has to be an ASSERT: the lines below dereference both ends, and an EXPECT would carry
    // on into an empty optional.
    ASSERT_TRUE(t.head && t.tail);
    EXPECT_EQ(t.head->point, head);
    EXPECT_EQ(t.head->words, QStringList{"world"});
    EXPECT_EQ(t.tail->words, QStringList{"text"});
}

TEST(InkGeometry, UnderlineTakesOnlyTheNearestRowAndSkipsSmallOverlaps)
{
    // Both rows fall in the underline band of a line at y 124: positions 1.7 and 1.05, and only
    // those within 0.5 of the smallest are taken.
    std::vector<TextLine> lines = {row("upper words", 100, 90), row("lower words", 100, 103)};
    // The stroke spans x 100 to 140, exactly the first word of each row, so the second words play
    // no part and the vertical distance alone decides.
    const MarkText t = InkGeometry::markText(lines, {segment({100, 124}, {140, 124})});
    EXPECT_EQ(t.shape, MarkShape::underline);
    EXPECT_EQ(t.words, QStringList{"lower"});
    // The word's box grows while the line's box stays 20 tall, so the changed result shows that
    // the position is measured on the word.
    lines[0].words[0].rect.setHeight(30); // now (124 − 90) / 30 ≈ 1.13: near enough to join
    EXPECT_EQ(InkGeometry::markText(lines, {segment({100, 124}, {140, 124})}).words,
              (QStringList{"upper", "lower"}));
    // A word overlapped by under half the narrower width is ignored.
    const MarkText edge = InkGeometry::markText(page(), {segment({125, 110}, {175, 110})});
    // "brave" is covered from 150 to 175, 25 of its 40, and so passes the half.
    EXPECT_EQ(edge.words, QStringList{"brave"}); // "Hello" overlaps 15 of 40 wide
}

TEST(InkGeometry, PhrasesSplitAtGapsAndStopAtTwelve)
{
    // Words 3, 4 and 6 of a line struck; word 5 is raised out of the strike band.
    std::vector<TextLine> lines = {row("w1 w2 w3 w4 w5 w6 w7", 0, 100, 4)};
    // The stroke covers w3 to w6, x 100 to 290. w5 sits at y 60 to 80, which puts the stroke 2.5
    // heights below its top, so it is left out and splits the phrase in two. The line itself is
    // still listed once.
    MarkText t = InkGeometry::markText(lines, {segment({100, 110}, {290, 110})});
    EXPECT_EQ(t.words, (QStringList{"w3 w4", "w6"}));
    EXPECT_EQ(t.lines, QStringList{"w1 w2 w3 w4 w5 w6 w7"});

    // Fourteen rows of one word each, all inside one loop: twelve phrases in line order.
    std::vector<TextLine> rows;
    // The rows are added from the bottom up, so finding r0 first shows that the result follows
    // position on the page and not the order of the input.
    for (int i = 13; i >= 0; --i)
        rows.push_back(row(QStringLiteral("r%1").arg(i), 100, 100 + 25 * i));
    // The loop reaches from y 15 to 535 and the rows from 100 to 445, so r12 and r13 are missing
    // because of the limit, not because they fall outside.
    t = InkGeometry::markText(rows, {circle({120, 275}, 260, 64)});
    ASSERT_EQ(t.words.size(), 12);
    EXPECT_EQ(t.words.front(), "r0");
    EXPECT_EQ(t.words.back(), "r11");
    EXPECT_EQ(t.lines.size(), 12);
}

TEST(InkGeometry, TextNearSearchesTheBandAcrossTheMarkNearestFirst)
{
    std::vector<TextLine> lines = {
        {"above, in band", QRectF(90, 70, 100, 20), {}},
        {"touching", QRectF(100, 100, 100, 20), {}},
        {"beside, outside the band", QRectF(400, 100, 100, 20), {}},
        {"far above", QRectF(100, 0, 100, 20), {}},
    };
    // The band line comes first in the input but ends 15 above the mark, while the touching line
    // overlaps it, so the order of the result comes from distance. These lines have no words, so
    // the line boxes have to be enough.
    const QStringList near = InkGeometry::textNear(lines, QRectF(120, 105, 40, 10));
    EXPECT_EQ(near, (QStringList{"touching", "above, in band"}));
}

TEST(InkGeometry, EnclosesByEvenOddRule)
{
    // The first point is not repeated at the end; the outline counts as closed without it.
    const InkPoints square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(InkGeometry::encloses(square, {5, 5}));
    EXPECT_FALSE(InkGeometry::encloses(square, {15, 5}));
    EXPECT_FALSE(InkGeometry::encloses({}, {0, 0}));
}

TEST(InkGeometry, CloseUpIsAtLeast360By240InsideTheDisplay)
{
    const QRectF display(0, 0, 1920, 1080);
    // The mark's centre is (960, 540); taking off half of 360 by 240 gives (780, 420).
    EXPECT_EQ(InkGeometry::closeUp({955, 535, 10, 10}, display), QRectF(780, 420, 360, 240));
    // Centring would start the crop at (-175, -115). It is moved back inside at full size instead
    // of being cut.
    EXPECT_EQ(InkGeometry::closeUp({0, 0, 10, 10}, display), QRectF(0, 0, 360, 240));
    EXPECT_EQ(InkGeometry::closeUp({1910, 1070, 10, 10}, display), QRectF(1560, 840, 360, 240));
    // A display smaller than the minimum wins, and the crop shrinks to fit it.
    EXPECT_EQ(InkGeometry::closeUp({100, 100, 10, 10}, {0, 0, 300, 200}), QRectF(0, 0, 300, 200));
    // The width is 500 plus 48 on each side. The height would be 10 + 96 = 106, so the minimum of
    // 240 applies, and the crop is moved down from y -15 to 0.
    EXPECT_EQ(InkGeometry::closeUp({100, 100, 500, 10}, display), QRectF(52, 0, 596, 240));
    // On a second display the crop stays on that display.
    EXPECT_EQ(InkGeometry::closeUp({1925, 5, 10, 10}, {1920, 0, 1280, 800}), QRectF(1920, 0, 360, 240));
}

TEST(InkGeometry, BadgeGoesAboveTheStartWhenFree)
{
    const QRectF area(0, 0, 1920, 1080);
    const std::vector<InkPoints> mark = {segment({100, 300}, {200, 300})};
    // Bounds top is 298: the 18-point square is centred 12 above it, over the start.
    EXPECT_EQ(InkGeometry::badgePlace(mark, {}, {}, area), QRectF(91, 298 - 21, 18, 18));
    // Text just above and around the start pushes it below the start, the first free candidate.
    const QRectF text(60, 270, 200, 28);
    // Below the start the same offsets count from the bounds' bottom at 302: the centre is at 314
    // and the top at 305.
    EXPECT_EQ(InkGeometry::badgePlace(mark, {text}, {}, area), QRectF(91, 305, 18, 18));
    // A badge already there is avoided too.
    EXPECT_NE(InkGeometry::badgePlace(mark, {}, {QRectF(91, 277, 18, 18)}, area), QRectF(91, 277, 18, 18));
    EXPECT_TRUE(InkGeometry::badgePlace({}, {}, {}, area).isNull());
}

TEST(InkGeometry, BadgeFallsBackWhenEveryPlaceIsTaken)
{
    // The mark fills a tiny area: no candidate fits inside, so the fallback square is used.
    const std::vector<InkPoints> mark = {segment({5, 5}, {25, 5})};
    // Above the start the square would begin at y -18, and below it would end at 28 in an area 20
    // tall. The fallback still keeps the whole square inside the area.
    EXPECT_EQ(InkGeometry::badgePlace(mark, {}, {}, QRectF(0, 0, 30, 20)), QRectF(0, 0, 18, 18));
}

TEST(InkGeometry, PathSmoothsThroughMidpoints)
{
    EXPECT_TRUE(InkGeometry::path({}).isEmpty());
    const QPainterPath two = InkGeometry::path({{0, 0}, {10, 0}});
    EXPECT_EQ(two.elementCount(), 2);
    const QPainterPath three = InkGeometry::path({{0, 0}, {10, 10}, {20, 0}});
    EXPECT_EQ(three.currentPosition(), QPointF(20, 0));
    // contains treats the path as closed, so this tests the area between the curve and y 0. With a
    // sharp corner at (10, 10) the point (10, 9) would be inside as well.
    EXPECT_TRUE(three.contains(QPointF(10, 4))); // under the curve, not at the sharp corner
    EXPECT_FALSE(three.contains(QPointF(10, 9)));
}

TEST(InkGeometry, DrawsInkAndNumberedBadgesIntoAnImage)
{
    // Qt needs an application object before it can draw text, and the badge contains a digit.
    testApplication();
    InkStroke s;
    s.request = "r";
    s.number = 3;
    s.display = QRectF(0, 0, 400, 300);
    s.points = segment({50, 150}, {350, 150}, 30);
    s.endedAt = 1;
    s.badge = QRectF(40, 100, 18, 18);
    // The area is half the image's size: everything doubles, as on a screen at ratio 2.
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved and its pixels are read.
        QPainter painter(&image);
        InkGeometry::draw({s}, painter, QRectF(0, 0, 400, 300), image.size(), true);
    }
    image.save(QStringLiteral(PEMBLIT_BINARY_DIR "/ink-draw.png"));
    // The stroke's y of 150 becomes 300 in pixels, so this samples the middle of the line. The
    // range for green fails both for opaque ink and for ink that is too faint.
    const QColor ink = image.pixelColor(400, 300); // half alpha over white
    EXPECT_GT(ink.red(), 240);
    EXPECT_LT(ink.green(), 160);
    EXPECT_GT(ink.green(), 90);
    EXPECT_EQ(image.pixelColor(400, 320), QColor(Qt::white)); // stroke is 8 pixels wide here
    // The badge is a full-colour disc at (80…116, 200…236) with white digits inside.
    EXPECT_LT(image.pixelColor(84, 218).green(), 60);
    int white = 0;
    for (int y = 204; y < 232; ++y)
        for (int x = 84; x < 112; ++x)
            white += image.pixelColor(x, y).green() > 200;
    EXPECT_GT(white, 20);
}
