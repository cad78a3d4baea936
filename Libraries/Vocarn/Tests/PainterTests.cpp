/*
 * Paints small hand-built frames into an image and checks single pixels or whole images, then
 * checks the colour, palette and tube helpers on their own. Most image tests go through paint,
 * which hands an OrbFrame of dots or strokes and a PaintStyle to paintFrame; a light or tube set
 * on the frame selects how its strokes are drawn. Several tests compare images for exact equality,
 * so they also require that painting the same frame twice gives the same pixels, whatever was
 * painted in between.
 */
#include "Vocarn/Render/ColorRamp.h"
#include "Vocarn/Render/LightPainter.h"
#include "Vocarn/Render/Painter.h"
#include "Vocarn/Render/TubePainter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <thread>

using namespace Vocarn;

namespace {

// A transparent 40 × 40 point canvas at twice the pixel density.
QImage canvas()
{
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    return image;
}

QImage paint(const OrbFrame& frame, const PaintStyle& style)
{
    QImage image = canvas();
    QPainter painter(&image);
    paintFrame(painter, frame, style);
    // Ending the painter releases the image before it is handed back.
    painter.end();
    return image;
}

bool isEmpty(const QImage& image)
{
    // Only alpha counts: a black pixel that is not transparent still makes the image non-empty.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// The dot's centre is at y = 20, and by default at x = 20, which is pixel (40, 40) at twice the
// density.
OrbFrame dot(double white, double a = 1, double x = 20, double r = 8)
{
    OrbFrame frame;
    frame.dots.push_back(Dot{x, 20, 0, r, white, a});
    return frame;
}

Stroke circle(double cx, double cy, double r, int n, double w, double alpha = 1)
{
    // Points are stored flat as x, y pairs with one alpha for each point: 24 points give 48
    // coordinates and 24 alphas. The first point is not repeated at the end, since closed joins
    // the last one to it.
    Stroke s;
    for (int i = 0; i < n; ++i) {
        s.pts.push_back(cx + r * std::cos(2 * M_PI * i / n));
        s.pts.push_back(cy + r * std::sin(2 * M_PI * i / n));
        s.a.push_back(alpha);
    }
    s.w = w;
    s.closed = true;
    return s;
}

} // namespace

TEST(Painter, DotGreysFollowTheBackground)
{
    struct Case {
        bool dark;
        double white;
        // On dark, white runs from 255 down to 0, and on light from 0 up to 255. The middle value
        // is 127.5, hence the tolerance of 1.
        int grey;
    } cases[] = {{true, 0, 255}, {true, 1, 0}, {false, 0, 0}, {false, 1, 255}, {true, 0.5, 128}};
    for (const Case& c : cases) {
        const QColor centre = paint(dot(c.white), PaintStyle{c.dark, {}, {}}).pixelColor(40, 40);
        EXPECT_EQ(centre.alpha(), 255);
        EXPECT_NEAR(centre.red(), c.grey, 1) << c.dark << " " << c.white;
        EXPECT_EQ(centre.red(), centre.blue());
    }
}

TEST(Painter, RampTintsOnlyWhenSaturated)
{
    OrbColors colors;
    colors.accent = RGB(255, 0, 0);
    colors.size = 40;
    colors.width = 1;
    colors.neutral = 0;
    colors.saturation = 1;
    const QColor tinted = paint(dot(0), PaintStyle{true, colors, {}}).pixelColor(40, 40);
    EXPECT_GT(tinted.red(), 200);
    EXPECT_LT(tinted.green(), 50);
    colors.saturation = 0;
    // With no saturation the image must equal the one painted without any colours, pixel for
    // pixel, although the accent is still red.
    EXPECT_EQ(paint(dot(0), PaintStyle{true, colors, {}}), paint(dot(0), PaintStyle{true, {}, {}}));
}

TEST(Painter, EqualKeysShareOneFill)
{
    // Two half-transparent overlapping dots of one key: the overlap is no darker than either.
    OrbFrame frame = dot(0, 0.5, 16);
    // The dots span x = 8 to 24 and 16 to 32, so pixel 40 (x = 20) lies in both and pixel 24 (x =
    // 12) only in the first. Their third values differ, 0 and 5, and must not split the fill.
    frame.dots.push_back(Dot{24, 20, 5, 8, 0, 0.5});
    const QImage image = paint(frame, PaintStyle{true, {}, {}});
    EXPECT_EQ(qAlpha(image.pixel(40, 40)), qAlpha(image.pixel(24, 40)));
    EXPECT_NEAR(qAlpha(image.pixel(40, 40)), 128, 1);
    // Different keys are separate fills.
    frame.dots[1].a = 0.6;
    // Alone, the stronger dot gives 0.6 × 255 = 153. Laid over each other the two give 1 - 0.5 ×
    // 0.4 = 0.8, about 204, so a value above 160 needs both fills.
    EXPECT_GT(qAlpha(paint(frame, PaintStyle{true, {}, {}}).pixel(40, 40)), 160);
}

TEST(Painter, StrokesThatCannotShowDrawNothing)
{
    OrbFrame single;
    // One point makes no line, whatever its width and alpha.
    single.strokes.push_back(Stroke{{20, 20}, {1}, 0, 2, false, {}});
    EXPECT_TRUE(isEmpty(paint(single, {})));
    OrbFrame faint;
    // An alpha of 1/49, about 0.02, is still too faint to be drawn.
    faint.strokes.push_back(circle(20, 20, 10, 24, 2, 1.0 / 49));
    EXPECT_TRUE(isEmpty(paint(faint, {})));
    OrbFrame thin;
    thin.strokes.push_back(circle(20, 20, 10, 24, 0.01));
    EXPECT_TRUE(isEmpty(paint(thin, {})));
    OrbFrame visible;
    // The same circle with full alpha and a normal width does draw, so the empty images above are
    // not due to its shape.
    visible.strokes.push_back(circle(20, 20, 10, 24, 2));
    EXPECT_FALSE(isEmpty(paint(visible, {})));
}

TEST(ColorRamp, AccentAdjustments)
{
    // A grey stays a grey of lightness l2 whatever the hue and vividness.
    for (double hue : {0.0, 90.0, 250.0})
        for (double vivid : {0.0, 1.0}) {
            const RGB grey = adjustAccent(RGB(128, 128, 128), hue, vivid, 1.2);
            // Vividness pulls the lightness toward 0.5 before the factor 1.2 applies. For 128 /
            // 255 = 0.502, vivid 0 gives 0.6024 and a grey of 154, vivid 1 gives 0.6009 and 153.
            const double l2 = 1.2 * ((1 - 0.6 * vivid) * (128.0 / 255 - 0.5) + 0.5);
            EXPECT_EQ(grey.r, std::round(255 * l2));
            EXPECT_EQ(grey.r, grey.g);
            EXPECT_EQ(grey.g, grey.b);
        }
    EXPECT_EQ(adjustAccent(RGB(255, 0, 0), 0, 0, 1), RGB(255, 0, 0));
    EXPECT_EQ(adjustAccent(RGB(255, 0, 0), 120, 0, 1), RGB(0, 255, 0));
    // A negative hue shift wraps around the circle: red at 0 degrees goes to 240, which is blue.
    EXPECT_EQ(adjustAccent(RGB(255, 0, 0), -120, 0, 1), RGB(0, 0, 255));
    // Pure red has lightness 0.5; three times that is 1.5, which is limited to 1 and so gives
    // white.
    EXPECT_EQ(adjustAccent(RGB(255, 0, 0), 0, 0, 3), RGB(255, 255, 255));
}

TEST(ColorRamp, SharesAndIndices)
{
    OrbColors colors;
    colors.saturation = 0.8;
    colors.neutral = 1;
    colors.start = 0.5;
    colors.width = 0.01; // below 0.05: a hard step at the start
    colors.size = 200;
    const ColorRamp ramp(colors);
    EXPECT_EQ(ramp.mix[15], 0);
    EXPECT_NEAR(ramp.mix[18], 0.8, 1e-12);
    // Positions far beyond either end are held to the first and last index, 0 and 31, so a lookup
    // stays inside the table.
    EXPECT_EQ(ramp.colorIndex(100, 100), 16);
    EXPECT_EQ(ramp.colorIndex(1000, 100), 31);
    EXPECT_EQ(ramp.colorIndex(-1000, 100), 0);
    // A size of zero leaves no extent to place a point in; the index must then be 0 and not the
    // result of a division by zero.
    colors.size = 0;
    EXPECT_EQ(ColorRamp(colors).colorIndex(5, 5), 0);
}

TEST(LightPainter, PaletteAndSmoothing)
{
    const std::vector<FrameLight::Stop> stops{{0, 255, 150, 90}, {0.4, 190, 80, 255}, {0.7, 60, 132, 255}, {1, 255, 150, 90}};
    const auto plain = palette(stops, false, std::nullopt);
    ASSERT_EQ(plain.size(), 37u);
    // Without a tint the first stop is scaled by 0.82: red becomes 209.1 and green 123. The
    // tolerance of 0.6 leaves room for rounding to whole channel values.
    EXPECT_NEAR(plain[0].color.redF() * 255, 0.82 * 255, 0.6);
    EXPECT_NEAR(plain[0].color.greenF() * 255, 0.82 * 150, 0.6);
    // A tint amount of 0.004 is small enough to leave the entry exactly as it was, while 0.9 must
    // change it.
    EXPECT_EQ(palette(stops, false, GlowTint{RGB(0, 255, 0), 0.004})[10].color, plain[10].color);
    EXPECT_NE(palette(stops, false, GlowTint{RGB(0, 255, 0), 0.9})[10].color, plain[10].color);

    const std::vector<FrameLight::Stop> two{{0, 255, 0, 0}, {0.5, 0, 0, 255}, {1, 255, 0, 0}};
    const auto kept = smoothSpectrum(two, 36);
    // Three stops come back as three, not resampled, so the middle one keeps its full blue.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1].b, 255);
    // Stops on one offset must not make the curve undefined.
    const std::vector<FrameLight::Stop> stacked{{0, 255, 0, 0}, {0.5, 0, 255, 0}, {0.5, 0, 0, 255}, {0.75, 9, 9, 9}};
    for (const auto& s : smoothSpectrum(stacked, 36))
        EXPECT_TRUE(std::isfinite(s.r) && std::isfinite(s.g) && std::isfinite(s.b));

    // The way to HSL and back must not round to whole channels, or the tolerance of 1e-9 would
    // fail.
    const HSL hsl = toHsl(RGB(92, 224, 150));
    const RGB back = fromHsl(hsl.h, hsl.s, hsl.l);
    EXPECT_NEAR(back.r, 92, 1e-9);
    EXPECT_NEAR(back.g, 224, 1e-9);
    EXPECT_NEAR(back.b, 150, 1e-9);
}

TEST(LightPainter, LitFramesIgnoreTheTubeAndEmptyAlphasAreOpaque)
{
    OrbFrame lit;
    lit.strokes.push_back(circle(20, 20, 10, 48, 1.5));
    lit.light = FrameLight{20, 20, 10, {{0, 255, 0, 0}, {0.5, 0, 0, 255}, {0.8, 0, 255, 0}, {1, 255, 0, 0}}, 0, 0.8, 0.5, {{25, 15, 4, 0.6}}, 0.02};
    OrbFrame both = lit;
    both.tube = FrameTube{};
    const PaintStyle dark{true, {}, {}};
    const QImage image = paint(lit, dark);
    EXPECT_FALSE(isEmpty(image));
    EXPECT_EQ(paint(both, dark), image);
    OrbFrame bare = lit;
    // circle gave each point an alpha of 1, so a stroke without alphas has to paint the same
    // image.
    bare.strokes[0].a.clear();
    EXPECT_EQ(paint(bare, dark), image);
}

TEST(LightPainter, EachFrameLightsItsOwnSpectrumLookAndTint)
{
    OrbFrame lit;
    lit.strokes.push_back(circle(20, 20, 10, 48, 1.5));
    lit.light = FrameLight{20, 20, 10, {{0, 255, 0, 0}, {0.5, 0, 0, 255}, {0.8, 0, 255, 0}, {1, 255, 0, 0}}, 0, 0.8, 0.5, {}, 0};
    const PaintStyle light{false, {}, {}};
    OrbFrame recoloured = lit;
    // Only one green value changes; the offsets and the number of stops stay the same, so telling
    // spectra apart by those would not be enough.
    recoloured.light->stops[1].g = 200;
    const struct {
        const char* change;
        OrbFrame frame;
        PaintStyle style;
    } changes[] = {{"stops", recoloured, light},
                   {"look", lit, PaintStyle{true, {}, {}}},
                   {"tint", lit, PaintStyle{false, {}, GlowTint{RGB(0, 255, 0), 0.9}}},
                   {"tint colour", lit, PaintStyle{false, {}, GlowTint{RGB(255, 0, 255), 0.9}}}};
    const QImage first = paint(lit, light);
    QImage previous = first;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        const QImage changed = paint(c.frame, c.style);
        // Each change is compared with the one before it, because the last two differ only in tint
        // colour; against the first image, a tint that kept its old colour would go unnoticed.
        EXPECT_NE(changed, previous);
        // Going back to the first frame and then to the changed one again shows anything carried
        // over in either direction.
        EXPECT_EQ(paint(lit, light), first);
        EXPECT_EQ(paint(c.frame, c.style), changed);
        previous = changed;
    }
}

// The painter keeps its rings, fields and gradient samples from frame to frame: a frame must come out
// as on a fresh thread whatever was painted before, with more rings, wider ones or in the other look.
TEST(LightPainter, KeptBuffersLeaveNoTraceInTheNextFrame)
{
    auto lit = [](std::vector<Stroke> strokes) {
        OrbFrame frame;
        frame.strokes = std::move(strokes);
        frame.light = FrameLight{20, 20, 10, {{0, 255, 0, 0}, {0.5, 0, 0, 255}, {0.8, 0, 255, 0}, {1, 255, 0, 0}}, 0, 0.8, 0.5, {{25, 15, 4, 0.6}}, 0.02};
        return frame;
    };
    const OrbFrame one = lit({circle(20, 20, 6, 24, 1)});
    const OrbFrame many = lit({circle(18, 20, 12, 64, 2.5), circle(22, 21, 9, 48, 1.5), circle(20, 19, 14, 80, 3)});
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const PaintStyle style{dark, {}, {}};
        QImage fresh;
        // A new thread has no buffers from earlier frames, which makes its image the reference. It
        // is joined at once, so fresh is complete before it is read.
        std::thread([&] { fresh = paint(one, style); }).join();
        // The images are dropped; these two calls only fill this thread's buffers with larger
        // rings and the other look.
        paint(many, style);
        paint(many, PaintStyle{!dark, {}, {}});
        EXPECT_EQ(paint(one, style), fresh);
    }
}

TEST(TubePainter, RunsAndWidths)
{
    const std::vector<TubeRun> runs = tubeRuns({circle(0, 0, 1, 180, 1)});
    // A run spans six segments, so 180 closed points give 30. A run starts one point early, which
    // for the first is index -1, the point before the start on a closed line; index 180 is the
    // first point again.
    ASSERT_EQ(runs.size(), 30u);
    EXPECT_EQ(runs[0].from, -1);
    EXPECT_EQ(runs[0].to, 6);
    EXPECT_EQ(runs[29].to, 180);
    Stroke open = circle(0, 0, 1, 13, 1);
    open.closed = false;
    const auto openRuns = tubeRuns({open});
    // Thirteen open points have twelve segments and so two runs. The first has no earlier point
    // and starts at 0; the second starts at 6 - 1 = 5.
    ASSERT_EQ(openRuns.size(), 2u);
    EXPECT_EQ(openRuns[0].from, 0);
    EXPECT_EQ(openRuns[1].from, 5);
    // Far runs first, stably.
    Stroke deep = circle(0, 0, 1, 12, 1);
    // The first run lies at z = 1 and the second at -1, so they must change places: lower z is
    // farther and comes first.
    deep.z = std::vector<double>{1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1};
    const auto sorted = tubeRuns({deep});
    EXPECT_LT(sorted[0].z, sorted[1].z);

    FrameTube look;
    look.depth = 0;
    EXPECT_EQ(tubeRunWidth(2, look, -1), 2);
    look.depth = 1;
    EXPECT_EQ(tubeRunWidth(2, look, -1), 0);
    look.depth = 2.5; // formulas past 1 would go negative
    EXPECT_EQ(tubeRunWidth(2, look, -1), 0);
}

TEST(TubePainter, Colours)
{
    FrameTube look;
    look.saturation = 1;
    EXPECT_NEAR(tubeColor(1, true, look, std::nullopt, 1).redF(), 1, 1e-6);
    // QColor keeps channels in 16 bits, so a value such as 0.16 does not come back exactly.
    EXPECT_NEAR(tubeColor(0, true, look, std::nullopt, 1).redF(), 0.16, 1e-4);
    EXPECT_NEAR(tubeColor(1, false, look, std::nullopt, 1).redF(), 0.1, 1e-4);
    const GlowTint red{RGB(255, 104, 104), 1};
    const QColor vivid = tubeColor(0.5, true, look, red, 1);
    EXPECT_GT(vivid.redF(), vivid.greenF());
    look.saturation = 0;
    const QColor flat = tubeColor(0.5, true, look, red, 1);
    EXPECT_NEAR(flat.redF(), flat.greenF(), 1e-6);
    // Without saturation the colour becomes the plain mean of its three channels, still carrying
    // the tint's effect on brightness.
    EXPECT_NEAR(flat.redF(), (vivid.redF() + vivid.greenF() + vivid.blueF()) / 3, 1e-3);

    look.positiveBrightness = 0.5;
    // At the positive colour its weight is 1; the calm and negative weights still count a little.
    const double wn = std::exp(-43085.0 / 6000), wc = std::exp(-15013.0 / 6000);
    EXPECT_NEAR(emotionBrightness(look, RGB(92, 224, 150)), (0.5 + wn + wc) / (1 + wn + wc), 1e-12);
}

TEST(TubePainter, WithoutGlowEveryRunIsGrey)
{
    OrbFrame frame;
    frame.strokes.push_back(circle(20, 20, 12, 90, 3));
    frame.strokes[0].z = std::vector<double>(90, 0.2);
    FrameTube look;
    look.shine = 1;
    frame.tube = look;
    const QImage image = paint(frame, PaintStyle{true, {}, {}});
    // An empty image would pass the grey check below without testing anything.
    ASSERT_FALSE(isEmpty(image));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            EXPECT_EQ(qRed(p), qGreen(p));
            EXPECT_EQ(qGreen(p), qBlue(p));
        }
}
