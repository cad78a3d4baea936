#include "Moppetry/BotAvatarDrawConfig.h"
#include "Moppetry/BotAvatarForm.h"
#include "Moppetry/BotAvatarFrame.h"
#include "Moppetry/BotAvatarInk.h"
#include "Moppetry/BotAvatarPalette.h"
#include "Moppetry/BotAvatarPreset.h"
#include "Moppetry/BotAvatarSim.h"

#include "Support/TemporaryFolder.h"
#include "TestApp.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

using namespace Moppetry;

namespace {

constexpr double kBox = 64;

// Renders one avatar into a transparent canvas of 1.5 x box points at device pixel ratio 2.
QImage render(const BotAvatarDrawConfig& cfg, const BotAvatarPose& pose, BotAvatarRenderState& state,
              BotAvatarFrameReport* report = nullptr, double box = kBox, double opacity = 1) {
    const int side = int(std::ceil(box * BOT_AVATAR_OVERSCAN * 2));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(opacity);
    BotAvatarFrameReport r = drawBotAvatarFrame(painter, box, pose, cfg, state);
    painter.end();
    if (report) *report = r;
    return image;
}

// MOPPETRY_KEEP_RENDERS names a folder that also keeps the drawings, for people to look at.
void keep(const QImage& image, const QString& file) {
    const QByteArray folder = qgetenv("MOPPETRY_KEEP_RENDERS");
    if (!folder.isEmpty()) image.save(QString::fromUtf8(folder) + "/" + file);
}

// Renders laid out pixel for pixel in square cells on a dark sheet.
class Sheet {
public:
    static constexpr int cell = int(kBox * BOT_AVATAR_OVERSCAN * 2);

    Sheet(int columns, int rows) : m_image(cell * columns, cell * rows, QImage::Format_ARGB32_Premultiplied) {
        m_image.fill(QColor(40, 40, 48));
        m_painter.begin(&m_image);
    }
    void put(int column, int row, QImage image) {
        image.setDevicePixelRatio(1);
        m_painter.drawImage(column * cell, row * cell, image);
    }
    const QImage& finished() {
        m_painter.end();
        return m_image;
    }

private:
    QImage m_image;
    QPainter m_painter;
};

struct Coverage {
    int opaque = 0;
    int edgePixels = 0; // drawn pixels on the image border
};

Coverage coverage(const QImage& image) {
    Coverage c;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) > 8) {
                ++c.opaque;
                if (x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1) ++c.edgePixels;
            }
        }
    }
    return c;
}

BotAvatarDrawConfig configFor(BotAvatarType type, BotAvatarShading shading) {
    BotAvatarDrawConfig cfg(type);
    cfg.shading = shading;
    cfg.still = true; // a still frame bakes its plastic form at once
    return cfg;
}

// How far apart two images are: pixels off by more than 2 of 255 in some channel, and the
// largest difference. Both are compared premultiplied after a trip through unpremultiplied
// colour, the way a saved image comes back.
struct Difference {
    int over = 0;
    int largest = 0;
};

Difference difference(const QImage& a, const QImage& b) {
    const auto settle = [](const QImage& image) {
        return image.convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage x = settle(a), y = settle(b);
    Difference d;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int m = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                    std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            if (m > 2) ++d.over;
            d.largest = std::max(d.largest, m);
        }
    }
    return d;
}

} // namespace

TEST(BotAvatarDrawing, EveryTypeInEveryFinishDrawsInsideItsCanvas) {
    MoppetryTests::testApp();
    pemblit::testsupport::TemporaryFolder folder("moppetry-render");
    Sheet sheet(18, 4);
    for (size_t f = 0; f < allBotAvatarShadings.size(); ++f) {
        for (size_t t = 0; t < allBotAvatarTypes.size(); ++t) {
            const BotAvatarType type = allBotAvatarTypes[t];
            const BotAvatarShading shading = allBotAvatarShadings[f];
            BotAvatarRenderState state;
            BotAvatarFrameReport report;
            const QImage image = render(configFor(type, shading), BotAvatarPose(), state, &report);
            const Coverage c = coverage(image);
            const std::string name = std::string(rawValue(type)) + "-" + std::string(rawValue(shading));
            EXPECT_GT(c.opaque, image.width() * image.height() / 8) << name;
            EXPECT_EQ(c.edgePixels, 0) << name;
            EXPECT_EQ(report.plasticBody, shading == BotAvatarShading::plastic) << name;
            EXPECT_TRUE(report.faceDrawn) << name;
            image.save(QString::fromStdString(folder / (name + ".png")));
            keep(image, QString::fromStdString(name) + ".png");
            sheet.put(int(t), int(f), image);
        }
    }
    // The sheet of all 72 (rows: plastic, crisp, smooth, flat) stays in the build folder for people
    // to look at.
    const QImage& all = sheet.finished();
    ASSERT_TRUE(all.save(QStringLiteral(PEMBLIT_BINARY_DIR "/moppetry-contact-sheet.png")));
    keep(all, "contact-sheet.png");
}

TEST(BotAvatarDrawing, MergedRunsDrawTheSamePictureWithFewerFills) {
    MoppetryTests::testApp();
    struct Case {
        BotAvatarShading shading;
        int merged, vector;
    } cases[] = {
        {BotAvatarShading::flat, 12, 17},
        {BotAvatarShading::crisp, 12, 17},
        {BotAvatarShading::smooth, 11, 19}, // slices plus the two glows
    };
    BotAvatarPose turned;
    turned.yaw = 0.5;
    turned.pitch = 0.2;
    for (const Case& c : cases) {
        BotAvatarDrawConfig cfg = configFor(BotAvatarType::cat, c.shading);
        BotAvatarRenderState state;
        BotAvatarFrameReport autoReport, mergedReport, vectorReport;
        const QImage a = render(cfg, turned, state, &autoReport);
        cfg.sides = BotAvatarSides::merged;
        const QImage m = render(cfg, turned, state, &mergedReport);
        cfg.sides = BotAvatarSides::vector;
        const QImage v = render(cfg, turned, state, &vectorReport);
        EXPECT_EQ(autoReport.bodyFills, c.merged) << rawValue(c.shading);
        EXPECT_EQ(mergedReport.bodyFills, c.merged);
        EXPECT_EQ(vectorReport.bodyFills, c.vector);
        EXPECT_EQ(a, m);
        // One fill of a union and many overlapping fills differ only in antialiasing at the edges.
        int far = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = v.pixel(x, y);
                if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qAlpha(p) - qAlpha(q)) > 60) ++far;
            }
        EXPECT_LT(far, a.width() * a.height() / 100) << rawValue(c.shading);
    }
}

TEST(BotAvatarDrawing, MergedFinishesMatchTheirReferenceRenders) {
    MoppetryTests::testApp();
    // The references were drawn with one path fill per merged run and gradient fills for the
    // glows; the drawing takes faster routes now that must land on the same pixels, up to
    // rounding at the edges. They cover parts (droid), a swirl in front (cloud), a body turned
    // away, whose slices go front to back (square), and a merged run drawn straight onto the
    // caller's painter (the flat cloud).
    struct Case {
        const char* file;
        BotAvatarType type;
        BotAvatarShading shading;
        BotAvatarPose pose;
        bool whirl;
    } cases[] = {
        {"droid-smooth-turned.png", BotAvatarType::droid, BotAvatarShading::smooth, {.yaw = 0.5, .pitch = 0.2, .roll = 0.1}, false},
        {"cloud-smooth-whirl.png", BotAvatarType::cloud, BotAvatarShading::smooth, {.yaw = 0.2, .whirl = 1, .whirlAngle = 0.7}, true},
        {"square-smooth-back.png", BotAvatarType::square, BotAvatarShading::smooth, {.yaw = 2.6, .pitch = -0.3}, false},
        {"cloud-flat-turned.png", BotAvatarType::cloud, BotAvatarShading::flat, {.yaw = 0.5, .pitch = 0.2, .roll = 0.1}, false},
    };
    for (const Case& c : cases) {
        BotAvatarDrawConfig cfg = configFor(c.type, c.shading);
        if (c.whirl) cfg.whirl = BotAvatarWhirl::on();
        BotAvatarRenderState state;
        const QImage image = render(cfg, c.pose, state, nullptr, 96);
        const QImage reference(QStringLiteral(PEMBLIT_SOURCE_DIR "/Libraries/Moppetry/Tests/References/") +
                               QString::fromLatin1(c.file));
        ASSERT_EQ(image.size(), reference.size()) << c.file;
        const Difference d = difference(image, reference);
        EXPECT_LE(d.over, image.width() * image.height() / 1000) << c.file;
        EXPECT_LE(d.largest, 8) << c.file;
    }
}

TEST(BotAvatarDrawing, SmoothFramesDoNotDependOnWhatWasDrawnBefore) {
    MoppetryTests::testApp();
    // The smooth finish keeps scratch space per thread from frame to frame. A frame drawn after a
    // larger one must equal the same frame drawn first, on a thread that drew nothing yet.
    BotAvatarDrawConfig small = configFor(BotAvatarType::cat, BotAvatarShading::smooth);
    const BotAvatarPose turned{.yaw = -0.4, .pitch = 0.3};
    QImage first;
    std::thread([&] {
        BotAvatarRenderState state;
        first = render(small, turned, state);
    }).join();
    BotAvatarRenderState large, again;
    render(configFor(BotAvatarType::cloud, BotAvatarShading::smooth), BotAvatarPose(), large, nullptr, 200);
    EXPECT_EQ(render(small, turned, again), first);
    render(configFor(BotAvatarType::mech, BotAvatarShading::smooth), turned, large, nullptr, 40);
    EXPECT_EQ(render(small, turned, again), first);
}

TEST(BotAvatarDrawing, SolidFinishesKeepToThePaintersClipPlaceAndScratch) {
    MoppetryTests::testApp();
    // Solid slices are rasterised outside the painter and composited through it: the painter's
    // clip must still hold, an avatar partly off the canvas must draw its visible part as it
    // would on a larger canvas, and scratch space kept from a larger frame must not show.
    const BotAvatarPose turned{.yaw = 0.5, .pitch = 0.2, .roll = 0.1};
    const int side = int(std::ceil(kBox * BOT_AVATAR_OVERSCAN * 2));
    auto draw = [&](const BotAvatarDrawConfig& cfg, int width, QPointF offset, QRectF clip) {
        QImage image(width, width, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        if (!clip.isNull()) painter.setClipRect(clip);
        painter.translate(offset);
        BotAvatarRenderState state;
        drawBotAvatarFrame(painter, kBox, turned, cfg, state);
        painter.end();
        return image;
    };
    for (BotAvatarShading shading : {BotAvatarShading::flat, BotAvatarShading::smooth}) {
        const BotAvatarDrawConfig cfg = configFor(BotAvatarType::cloud, shading);
        const char* name = rawValue(shading).data();
        const QImage whole = draw(cfg, side, {}, {});

        const QImage clipped = draw(cfg, side, {}, QRectF(0, 0, kBox * 0.75, kBox * 1.5));
        int outside = 0;
        for (int y = 0; y < side; ++y)
            for (int x = side / 2; x < side; ++x) outside += qAlpha(clipped.pixel(x, y)) != 0;
        EXPECT_EQ(outside, 0) << name;
        EXPECT_LE(difference(clipped.copy(0, 0, side / 2, side), whole.copy(0, 0, side / 2, side)).largest, 2) << name;

        // Moved up and left by a third of the canvas; the same drawing on a canvas that has room.
        const double shift = kBox * 0.5;
        const QImage cut = draw(cfg, side, {-shift, -shift}, {});
        const QImage room = draw(cfg, side + int(shift * 2), {}, {});
        const Difference d = difference(cut, room.copy(int(shift * 2), int(shift * 2), side, side));
        EXPECT_LE(d.largest, 2) << name;
        EXPECT_GT(coverage(cut).opaque, 1000) << name;

        QImage first;
        std::thread([&] { first = draw(cfg, side, {}, {}); }).join();
        BotAvatarRenderState large;
        render(configFor(BotAvatarType::puddle, shading), BotAvatarPose(), large, nullptr, 200);
        EXPECT_EQ(draw(cfg, side, {}, {}), first) << name;
    }
}

TEST(BotAvatarDrawing, PosesMoveTheBodyAndFaceAsTheyShould) {
    MoppetryTests::testApp();
    BotAvatarDrawConfig cfg = configFor(BotAvatarType::circle, BotAvatarShading::flat);
    BotAvatarRenderState state;
    BotAvatarFrameReport report;

    BotAvatarPose away;
    away.yaw = std::numbers::pi; // facing -1: the face is hidden
    render(cfg, away, state, &report);
    EXPECT_FALSE(report.faceDrawn);
    away.yaw = std::acos(-0.1); // facing -0.1 still shows it
    render(cfg, away, state, &report);
    EXPECT_TRUE(report.faceDrawn);

    // Squash keeps the bottom of the outline in place: the avatar transform maps (0, 50) to the
    // same point whatever sy is.
    BotAvatarPose squashed;
    squashed.sy = 0.8;
    const QPointF bottom = botAvatarTransform(kBox, BotAvatarPose()).map(QPointF(0, 50));
    EXPECT_NEAR(botAvatarTransform(kBox, squashed).map(QPointF(0, 50)).y(), bottom.y(), 1e-9);
    EXPECT_GT(botAvatarTransform(kBox, squashed).map(QPointF(0, -50)).y(),
              botAvatarTransform(kBox, BotAvatarPose()).map(QPointF(0, -50)).y());

    // A quarter turn does not collapse the outline to a line.
    BotAvatarPose side;
    side.yaw = std::numbers::pi / 2;
    const Coverage c = coverage(render(cfg, side, state));
    EXPECT_GT(c.opaque, 1000);
}

TEST(BotAvatarDrawing, PlasticFallsBackToSmoothUntilItsFormIsBaked) {
    MoppetryTests::testApp();
    static double depth = 1.9;
    depth += 0.1; // a form nobody asked for yet (half depths differ by 1.5), new on every run
    BotAvatarDrawConfig plastic(BotAvatarType::pill);
    plastic.depth = depth;
    plastic.still = false;
    BotAvatarDrawConfig smooth = plastic;
    smooth.shading = BotAvatarShading::smooth;
    BotAvatarRenderState a, b;
    BotAvatarFrameReport report;
    const QImage first = render(plastic, BotAvatarPose(), a, &report);
    EXPECT_FALSE(report.plasticBody);
    EXPECT_EQ(first, render(smooth, BotAvatarPose(), b)); // the face is drawn at full opacity too
    waitForBotAvatarBakes();
    const QImage baked = render(plastic, BotAvatarPose(), a, &report);
    EXPECT_TRUE(report.plasticBody);
    EXPECT_NE(baked, first);
}

// The plastic body is drawn through its own raster on a pixel grid; a painter at an opacity a hair
// below full (which the painter rounds to full) takes the painter's own textured fills instead.
// Both must agree: same texture placement per run, same order, same rim.
TEST(BotAvatarDrawing, PlasticOnThePixelGridMatchesThePaintersOwnFills) {
    MoppetryTests::testApp();
    struct Case {
        BotAvatarType type;
        double yaw, pitch, roll;
        BotAvatarSides sides;
    };
    const Case cases[] = {
        {BotAvatarType::droid, 0, 0, 0, BotAvatarSides::merged},     {BotAvatarType::cat, -0.9, -0.3, 0.2, BotAvatarSides::merged},
        {BotAvatarType::cloud, 0.5, 0.2, 0, BotAvatarSides::merged}, {BotAvatarType::star, 2.8, 0, 0, BotAvatarSides::merged},
        {BotAvatarType::drop, 0.6, -0.2, -0.3, BotAvatarSides::vector},
    };
    for (const Case& c : cases) {
        BotAvatarDrawConfig cfg = configFor(c.type, BotAvatarShading::plastic);
        cfg.sides = c.sides;
        BotAvatarPose pose;
        pose.yaw = c.yaw;
        pose.pitch = c.pitch;
        pose.roll = c.roll;
        BotAvatarRenderState grid, painter;
        BotAvatarFrameReport report;
        const QImage own = render(cfg, pose, grid, &report, 96);
        ASSERT_TRUE(report.plasticBody) << rawValue(c.type);
        const QImage filled = render(cfg, pose, painter, nullptr, 96, 1 - 1e-9);
        const Difference d = difference(own, filled);
        // Edge pixels differ by the rasterisers' coverage by a few levels, inside by rounding.
        EXPECT_LE(d.largest, 12) << rawValue(c.type);
        EXPECT_LT(d.over, 120) << rawValue(c.type);
    }
}

TEST(BotAvatarDrawing, CrispGradientsFollowTheLightAndPalettesAreShared) {
    BotAvatarDrawConfig cfg = configFor(BotAvatarType::star, BotAvatarShading::crisp);
    cfg.color = BotColor(12, 34, 56);
    BotAvatarRenderState state;
    MoppetryTests::testApp();
    render(cfg, BotAvatarPose(), state);
    auto p = palette(cfg.color, cfg.shadow, cfg.highlight);
    EXPECT_EQ(p->crispBuilds, 1);
    render(cfg, BotAvatarPose(), state);
    EXPECT_EQ(p->crispBuilds, 1);
    cfg.light = 120;
    render(cfg, BotAvatarPose(), state);
    EXPECT_EQ(p->crispBuilds, 2);
    EXPECT_EQ(palette(cfg.color, cfg.shadow, cfg.highlight), p);
    // Filling the cache past its bound empties it, but a palette a caller holds stays usable.
    for (int i = 0; i < 250; ++i) palette(BotColor(i, 0, 0), 0.1, 0.2);
    EXPECT_NE(palette(cfg.color, cfg.shadow, cfg.highlight), p);
    EXPECT_EQ(p->base, cfg.color);
}

TEST(BotAvatarInk, FaceShapesAreQuantisedAndCached) {
    auto a = eyePath(0.01, 1.1, -3.3);
    EXPECT_EQ(eyePath(0.0101, 1.1049, -3.3), a); // same fiftieths, same object
    ASSERT_EQ(a->elementCount(), 9);
    // q50(0.01) = 0.5 fiftieths, rounded away from zero to 1: the dot is 0.02 wide each way.
    EXPECT_DOUBLE_EQ(a->elementAt(0).x, -0.02);
    EXPECT_DOUBLE_EQ(a->elementAt(8).x, 0.02);
    EXPECT_NEAR(a->elementAt(4).y, 0.5 * 1.1 - 3.3 * 0.5, 1e-3);
    // The cache is emptied whole once it holds more than 256 paths and another one is added.
    std::size_t largest = 0;
    bool emptied = false;
    for (int i = 0; i < 600 && !emptied; ++i) {
        const std::size_t before = eyePathCacheSize();
        auto held = eyePath(100 + i, 0, 0);
        largest = std::max(largest, before);
        emptied = eyePathCacheSize() < before;
        EXPECT_EQ(held->elementCount(), 9);
    }
    EXPECT_TRUE(emptied);
    EXPECT_EQ(largest, 257u);
    EXPECT_EQ(a->elementCount(), 9); // still valid after the cache let go of it

    Mouth smile{6.5, 1.9, 2.0 / 3, 3.53, 2.0 / 3, 3.53};
    auto mouth = mouthPath(smile);
    EXPECT_EQ(mouthPath(smile), mouth);
    EXPECT_TRUE(mouth->boundingRect().contains(QPointF(0, 3)));
    const WhirlInk ink = whirlInk(BotColor(53, 184, 255));
    EXPECT_EQ(ink.light, BotColor(53, 184, 255).shade(0.3, 0.04));
}

TEST(BotAvatarInk, SwirlDrawsOnlyWhenAskedAndOnTheRequestedSide) {
    MoppetryTests::testApp();
    BotAvatarDrawConfig cfg = configFor(BotAvatarType::clover, BotAvatarShading::flat);
    BotAvatarRenderState state;
    BotAvatarPose jumping;
    jumping.whirl = 1;
    jumping.whirlAngle = 1.3;
    const QImage none = render(cfg, jumping, state);
    cfg.whirl = BotAvatarWhirl::on();
    const QImage swirl = render(cfg, jumping, state);
    EXPECT_NE(none, swirl);
    EXPECT_EQ(coverage(swirl).edgePixels, 0);
    jumping.whirl = 0;
    EXPECT_EQ(render(cfg, jumping, state), none);

    // Length 0: every sample sits on one side, so one side draws one run and the other nothing.
    cfg.whirl.length = 0;
    jumping.whirl = 1;
    jumping.whirlAngle = -0.5; // sin(p0 + 0.5) > 0: all in front
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawWhirl(p, jumping, cfg.color, 0, -1, false, cfg.whirl, QTransform::fromTranslate(100, 100));
    p.end();
    EXPECT_EQ(coverage(image).opaque, 0);
    image.fill(Qt::transparent);
    p.begin(&image);
    drawWhirl(p, jumping, cfg.color, 0, -1, true, cfg.whirl, QTransform::fromTranslate(100, 100));
    p.end();
    EXPECT_GT(coverage(image).opaque, 0);
}

TEST(BotAvatarDrawing, AnimatedStripForLooking) {
    MoppetryTests::testApp();
    pemblit::testsupport::TemporaryFolder folder("moppetry-strip");
    Sheet strip(12, 3);
    const BotAvatarType types[2] = {BotAvatarType::droid, BotAvatarType::cloud};
    for (int row = 0; row < 2; ++row) {
        BotAvatarSim sim(0.77, BotAvatarState::default_);
        BotAvatarDrawConfig cfg = configFor(types[row], row == 0 ? BotAvatarShading::plastic : BotAvatarShading::crisp);
        cfg.whirl = BotAvatarWhirl::on();
        cfg.face = BotAvatarFace::mouth;
        BotAvatarRenderState state;
        sim.poke();
        for (int i = 0; i < 12; ++i) {
            for (int k = 0; k < 8; ++k) sim.update(1 / 60.0);
            const QImage image = render(cfg, sim.pose(), state);
            EXPECT_EQ(coverage(image).edgePixels, 0) << i;
            strip.put(i, row, image);
        }
    }
    // Third row: each mood at rest and while its behaviour runs (laugh, blink, nod), eyes and mouth.
    int column = 0;
    for (BotAvatarState mood : allBotAvatarStates) {
        BotAvatarSim sim(0.31, mood);
        BotAvatarDrawConfig cfg = configFor(BotAvatarType::circle, BotAvatarShading::smooth);
        cfg.face = BotAvatarFace::mouth;
        BotAvatarRenderState state;
        for (int i = 0; i < 4; ++i) {
            const QImage image = render(cfg, i == 0 ? BotAvatarPose::rest(mood) : sim.pose(), state);
            for (int k = 0; k < 45; ++k) sim.update(1 / 60.0);
            strip.put(column++, 2, image);
        }
    }
    const QImage& all = strip.finished();
    ASSERT_TRUE(all.save(QString::fromStdString(folder / "jump-strip.png")));
    keep(all, "jump-strip.png");
}
