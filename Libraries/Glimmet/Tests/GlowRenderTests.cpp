/*
 * Draws voice glow frames into offscreen images and checks their pixels, outline points and shader
 * arguments. The usual path starts with a Scene: settle() steps an engine through it to get a
 * frame and its config, and both go to the layers or to the band alone. The result is then
 * compared with the background, with a formula or with the reach the layers report. Tests that
 * need other options drive the engine themselves, and the coverage and falloff tests build shader
 * arguments by hand. Three tests also save PNG files to look at, and fail if saving does.
 */
#include "Glimmet/VoiceGlow.h"
#include "Glimmet/VoiceGlowBand.h"
#include "Glimmet/VoiceGlowEngine.h"
#include "Glimmet/VoiceGlowLayers.h"
#include "Glimmet/VoiceGlowShader.h"
#include "Glimmet/VoiceMeter.h"

#include "GlowTestApp.h"
#include "GlowTestAudio.h"
#include "Support/TemporaryFolder.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace Glimmet;

namespace {

// PEMBLIT_BINARY_DIR has to be a string literal, as it is joined to the next one at compile time.
// mkpath accepts a folder that already exists, so repeated calls do no harm; if it fails, the
// save() expectations show it.
QString outputDir()
{
    const QString dir = QStringLiteral(PEMBLIT_BINARY_DIR "/test-output/Glimmet");
    QDir().mkpath(dir);
    return dir;
}

// render() fills with this colour and the litPixels() calls measure against it. The two must
// agree, or the empty area would count as lit.
QColor background(bool dark) { return dark ? QColor(18, 18, 22) : QColor(246, 246, 248); }

// The defaults give the dark standard glow at level 0.7 with no mood. Some tests fill a Scene by
// position, so inserting or reordering a field changes what those initialisers mean.
struct Scene {
    VoiceGlowType type = VoiceGlowType::standard;
    bool dark = true;
    VoiceGlowColorVariant variant = VoiceGlowColorVariant::colorful;
    std::optional<VoiceMood> mood;
    // Used only when painting. settle() ignores it, so images with and without the pixel layers
    // start from the same input.
    bool shader = true;
    double level = 0.7;
    VoiceGlowMotion motion;
};

// Sizes are in logical units. Images made from them have twice as many pixels each way, so the
// pill's 300 by 72 becomes 600 by 144.
QSize sizeOf(VoiceGlowType type)
{
    switch (type) {
    case VoiceGlowType::standard: return {480, 200};
    case VoiceGlowType::pill: return {300, 72};
    case VoiceGlowType::mobile: return {240, 420};
    }
    // Reached only for a value outside the enumerators; a default QSize is invalid, with -1 on
    // both sides.
    return {};
}

// A settled frame: one second of glow time at the given level.
std::pair<VoiceGlowFrame, VoiceGlowConfig> settle(const Scene& s, QSizeF size)
{
    // ShaderArgumentsFollowTheFrame expects the 32 back as parameter 1, so the two have to change
    // together.
    const double corner = s.type == VoiceGlowType::pill ? 26 : 32;
    const VoiceGlowConfig config = VoiceGlowConfig::make(s.type, s.dark, s.variant, corner, false, {});
    VoiceGlowEngine engine;
    VoiceGlowInput input;
    input.level = s.level;
    input.active = true;
    input.mood = s.mood;
    input.motion = s.motion;
    VoiceGlowFrame frame;
    // Times come from the counter and not from a clock, so the result does not depend on how fast
    // the machine runs. Each frame replaces the one before, and the caller gets the last.
    for (int i = 0; i < 90; ++i)
        frame = engine.step(i / 60.0, input, config, {size.width(), size.height()});
    return {frame, config};
}

// Drawn at device pixel ratio 2 over the theme's background.
QImage render(const Scene& s)
{
    const QSize size = sizeOf(s.type);
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that painting works in logical units: the point (240, 100)
    // lands on pixel (480, 200).
    image.setDevicePixelRatio(2);
    image.fill(background(s.dark));
    const auto [frame, config] = settle(s, size);
    QPainter painter(&image);
    VoiceGlowLayers(frame, config, size).paint(painter, {s.shader, 1});
    return image;
}

// Pixels that differ clearly from the background.
int litPixels(const QImage& image, QColor bg, int tolerance = 12)
{
    // Sums the differences of red, green and blue. With the default of 12, a shift of 4 in each
    // channel is still background, while 5, 4 and 4 is lit. Alpha is ignored: against
    // Qt::transparent, whose colour is black, only pixels with some colour count.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue()) > tolerance)
                ++count;
        }
    return count;
}

// The band alone, at device pixel ratio 2 on a clear image.
QImage bandAlone(const VoiceGlowFrame& frame, const VoiceGlowConfig& config, QSizeF size)
{
    QImage image((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    VoiceGlowBand(frame, config, size).paint(painter, 2);
    painter.end();
    return image;
}

// Cells laid out in rows, in the order they were added (no text: the font database leaks at exit).
class ContactSheet {
public:
    // Cells are shown pixel for pixel.
    void add(const QString& label, QImage cell)
    {
        // A row() call has to come first, since back() on an empty vector is undefined. The cell
        // is a copy, so the caller's image keeps its ratio; at ratio 1 a cell 960 pixels wide is
        // also drawn 960 wide, which the layout in image() counts on.
        cell.setDevicePixelRatio(1);
        m_rows.back().second.push_back({label, cell});
    }
    void row(const QString& title) { m_rows.push_back({title, {}}); }
    QImage image() const
    {
        // The first pass measures and the second draws, and both must use the same steps: 16
        // between cells and 40 per row on top of its tallest cell. One row of two 960 by 400 cells
        // gives w = 1952 and a sheet of 1968 by 456.
        int width = 0, height = 0;
        for (const auto& [title, cells] : m_rows) {
            int w = 0, h = 0;
            for (const auto& [label, cell] : cells) {
                w += cell.width() + 16;
                h = std::max(h, cell.height());
            }
            width = std::max(width, w);
            height += h + 40;
        }
        QImage sheet(width + 16, height + 16, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(90, 90, 96));
        QPainter p(&sheet);
        int y = 8;
        for (const auto& [title, cells] : m_rows) {
            int x = 8, h = 0;
            for (const auto& [label, cell] : cells) {
                // Of the 40 spare pixels in a row, 28 lie above the cells and 12 below.
                p.drawImage(x, y + 28, cell);
                x += cell.width() + 16;
                h = std::max(h, cell.height());
            }
            y += h + 40;
        }
        return sheet;
    }

private:
    std::vector<std::pair<QString, std::vector<std::pair<QString, QImage>>>> m_rows;
};

} // namespace

TEST(GlowRender, EveryTypeAndThemeDrawsWithAndWithoutThePixelLayers)
{
    GlimmetTest::app();
    ContactSheet sheet;
    for (VoiceGlowType type : allVoiceGlowTypes)
        for (bool dark : {true, false}) {
            sheet.row(QString::fromUtf8(rawValue(type)) + (dark ? " dark" : " light"));
            Scene s;
            s.type = type;
            s.dark = dark;
            const QImage full = render(s);
            s.shader = false;
            const QImage band = render(s);
            SCOPED_TRACE(std::string(rawValue(type)) + (dark ? " dark" : " light"));
            const int lit = litPixels(full, background(dark)), bandLit = litPixels(band, background(dark));
            // The threshold equals four full pixel rows: 3840 pixels for the standard image, which
            // is 960 wide.
            EXPECT_GT(bandLit, full.width() * 4); // the band alone shows
            EXPECT_GT(lit, bandLit);             // the pixel layers add their light
            // The glow hugs the bottom: the top row stays background (the tall phone glow may reach it).
            if (type != VoiceGlowType::mobile) {
                // Two image rows make up one logical row at ratio 2.
                EXPECT_EQ(litPixels(full.copy(0, 0, full.width(), 2), background(dark)), 0);
            }
            const QString name = outputDir() + "/glow-" + QString::fromUtf8(rawValue(type)) + (dark ? "-dark" : "-light");
            EXPECT_TRUE(full.save(name + ".png"));
            EXPECT_TRUE(band.save(name + "-band.png"));
            sheet.add("pixel layers", full);
            sheet.add("band only", band);
        }
    EXPECT_TRUE(sheet.image().save(outputDir() + "/glow-types.png"));
}

TEST(GlowRender, EveryVariantAndMoodDraws)
{
    GlimmetTest::app();
    ContactSheet sheet;
    for (bool dark : {true, false}) {
        sheet.row(dark ? "dark" : "light");
        for (VoiceGlowColorVariant v : allVoiceGlowColorVariants) {
            const QImage image = render(Scene{VoiceGlowType::pill, dark, v, std::nullopt, true, 0.7, {}});
            EXPECT_GT(litPixels(image, background(dark)), 1000) << rawValue(v);
            sheet.add(QString::fromUtf8(rawValue(v)), image);
        }
    }
    const std::pair<const char*, VoiceMood> moods[] = {{"neutral", VoiceMood::neutral()}, {"happy", VoiceMood::happy()},
                                                       {"angry", VoiceMood::angry()},     {"sad", VoiceMood::sad()},
                                                       {"calm", VoiceMood::calm()}};
    for (bool dark : {true, false}) {
        sheet.row(dark ? "mood dark" : "mood light");
        // Declared inside the theme loop, so it starts out null for each theme and the first mood
        // is not compared with anything. Later moods are compared with the one just before: sad
        // with angry, then calm with sad.
        QImage previous;
        for (const auto& [name, mood] : moods) {
            const QImage image = render(Scene{VoiceGlowType::standard, dark, VoiceGlowColorVariant::colorful, mood, true, 0.7, {}});
            EXPECT_GT(litPixels(image, background(dark)), 1000) << name;
            if (!previous.isNull()) {
                EXPECT_NE(image, previous) << name; // each mood tints the glow its own way
            }
            previous = image;
            sheet.add(name, image);
        }
    }
    EXPECT_TRUE(sheet.image().save(outputDir() + "/glow-variants-moods.png"));
}

TEST(GlowRender, GatheredGlowRisesIntoTheCorners)
{
    GlimmetTest::app();
    Scene s;
    s.type = VoiceGlowType::pill;
    s.motion = VoiceGlowMotion(1, 0.8, 1, 0.9, 1);
    // A silent input: the lit pixels asked for below have to appear without any voice level.
    s.level = 0;
    const QImage image = render(s);
    EXPECT_GT(litPixels(image, background(true)), 1000);
    EXPECT_TRUE(image.save(outputDir() + "/glow-gathered.png"));
}

TEST(GlowRender, ShaderArgumentsFollowTheFrame)
{
    const QSizeF size(400, 120);
    // The size is the test's own and not that of sizeOf(). The 200 (half the width) and 122 (the
    // height plus two) below follow from it.
    const auto [frame, config] = settle(Scene{}, size);
    const auto args = VoiceGlowLayers(frame, config, size).arguments();
    // Seven lobes of eight floats each, starting with the centre's x and y, the two radii and then
    // red, green and blue.
    ASSERT_EQ(args[0].lobes.size(), 56u);
    // Where a layer has no highlight, range or lobes, the array is expected to hold a single 0 and
    // not to be empty.
    EXPECT_EQ(args[0].highlight, std::vector<float>{0});
    EXPECT_EQ(args[1].highlight.size(), 11u);
    EXPECT_EQ(args[2].range, std::vector<float>{0});
    EXPECT_EQ(args[3].lobes, std::vector<float>{0});
    // The size check is an ASSERT because the lines below index as far as parameter 10.
    for (int kind = 0; kind < 4; ++kind) {
        ASSERT_EQ(args[kind].parameters.size(), 11u);
        EXPECT_EQ(args[kind].parameters[1], 32);
    }
    EXPECT_EQ(args[0].kind(), VoiceGlowShaderArguments::inner);
    EXPECT_EQ(args[1].kind(), VoiceGlowShaderArguments::stroke);
    // Lobe 0 of the stroke: centred under the glow, two points below the bottom edge.
    EXPECT_FLOAT_EQ(args[1].lobes[0], static_cast<float>(200 + frame.w * (frame.cx + frame.lobeX[0])));
    EXPECT_FLOAT_EQ(args[1].lobes[1], static_cast<float>(122 + frame.lobeY[0]));
    // round(0.65 * 74) is round(48.1) = 48, so the radius is 48 times frame.w. The rounding comes
    // before the scaling.
    EXPECT_FLOAT_EQ(args[1].lobes[2], static_cast<float>(frame.w * std::round(0.65 * 74)));
    // Softness 1.07 gives round(74.9) = 75 -> 0.75; the bloom adds 0.02; the mask uses 1.
    EXPECT_FLOAT_EQ(args[0].parameters[3], 0.75f);
    EXPECT_FLOAT_EQ(args[2].parameters[3], 0.77f);
    EXPECT_FLOAT_EQ(args[3].parameters[3], 1.0f);
    EXPECT_FLOAT_EQ(args[2].parameters[10], 1.0f);
}

TEST(GlowRender, PixelLayerCoversOnlyWhereItShows)
{
    VoiceGlowShaderArguments args;
    args.width = 400;
    args.height = 100;
    // Index 0 is the kind and 1 the corner radius. Indexes 4 and 5 are the falloff lengths of the
    // inner and the stroke kind, which the falloff test checks.
    args.parameters = {0, 10, 1, 0.7f, 28, 9, 1, 1, 1, 0.1f, 1};
    EXPECT_TRUE(voiceGlowLayer(args, 1).image.isNull()); // no lobes: nothing at all

    // One lobe at the bottom centre: the image spans its reach and no more, and fades to nothing at its rim.
    args.lobes = {200, 100, 40, 30, 1, 0.5f, 0, 1};
    // The lobe is centred at (200, 100) with radii 40 and 30. Its light may pass those radii, but
    // by the checks below it ends less than 100 from the centre on either side.
    const VoiceGlowLayerImage one = voiceGlowLayer(args, 2);
    ASSERT_FALSE(one.image.isNull());
    EXPECT_GT(one.area.left(), 100);
    EXPECT_LT(one.area.right(), 300);
    // Half of the lobe lies below the view, so the area is cut off at the view's height.
    EXPECT_EQ(one.area.bottom(), 100);
    // The second argument sets the pixels per unit: an area 150 wide would need an image 300 wide.
    EXPECT_EQ(one.image.size(), (one.area.size() * 2).toSize());
    // The bottom left pixel is level with the lobe's centre but at its far side. A higher alpha
    // there would show as a hard vertical edge.
    EXPECT_LE(qAlpha(one.image.pixel(0, one.image.height() - 1)), 1);
    const QRgb centre = one.image.pixel(one.image.width() / 2, one.image.height() - 1);
    EXPECT_GT(qAlpha(centre), 100);
    EXPECT_GT(qRed(centre), qGreen(centre)); // the lobe's orange
    EXPECT_EQ(qBlue(centre), 0);

    // Lobes of zero or negative size, and non-finite numbers, draw nothing rather than NaN.
    args.lobes = {50, 50, 0, 30, 1, 0, 0, 1, 50, 50, -3, 30, 1, 0, 0, 1, 50, 50, 20, NAN, 1, 0, 0, 1};
    // The three lobes have a width of 0, a width of -3 and a height of NaN. Comparisons with NaN
    // are false, so a plain check for sizes of zero or less would let the third one through.
    EXPECT_TRUE(voiceGlowLayer(args, 2).image.isNull());
    args.width = NAN;
    EXPECT_TRUE(voiceGlowLayer(args, 1).image.isNull());
    EXPECT_TRUE(voiceGlowLayer(VoiceGlowShaderArguments{}, 1).image.isNull());
}

TEST(GlowRender, PixelLayerFallsOffWithTheDistanceFromTheRoundedEdge)
{
    // One lobe far wider than the view lights it evenly, so a pixel's alpha is the light's intensity
    // times the falloff with its distance inside the view's rounded outline (along the straight edges,
    // into the corners and where they meet), times the range's half ellipse where there is one.
    constexpr double width = 200, height = 100, corner = 30;
    // The range stands on the middle of the bottom edge, 70 to each side and 60 up, so it covers x
    // from 30 to 170 and y from 40 to 100. Hence the 140 by 60 image expected below.
    constexpr double rangeX = 100, rangeY = 100, halfWidth = 70, rangeHeight = 60, feather = 0.45, fade = 0.3;
    struct Case {
        VoiceGlowShaderArguments::Kind kind;
        // The depth at which the light has dropped to 1/e. The values 28 and 9 must match
        // parameters 4 and 5 set in the loop.
        double reach;
        bool ranged;
    };
    for (const Case& c :
         {Case{VoiceGlowShaderArguments::inner, 28, false}, Case{VoiceGlowShaderArguments::stroke, 9, false},
          Case{VoiceGlowShaderArguments::inner, 28, true}, Case{VoiceGlowShaderArguments::stroke, 9, true}}) {
        VoiceGlowShaderArguments args;
        args.width = float(width);
        args.height = float(height);
        args.parameters = {float(c.kind), float(corner), 1, 0.7f, 28, 9, 1, 1, 1, 0, 1};
        args.lobes = {float(width / 2), float(height / 2), 1e6, 1e6, 1, 1, 1, 1};
        if (c.ranged)
            args.range = {float(rangeX),      float(rangeY),  float(halfWidth),
                          float(rangeHeight), float(feather), float(fade)};
        const VoiceGlowLayerImage layer = voiceGlowLayer(args, 1);
        ASSERT_EQ(layer.image.size(), c.ranged ? QSize(140, 60) : QSize(200, 100));
        int worst = 0;
        for (int y = 0; y < layer.image.height(); ++y)
            for (int x = 0; x < layer.image.width(); ++x) {
                // Sampled at pixel centres. Leaving out the 0.5 would shift the depth by half a
                // unit, which at reach 9 changes the alpha by up to about 11.
                const double px = layer.area.left() + x + 0.5, py = layer.area.top() + y + 0.5;
                const double qx = std::abs(px - width / 2) - width / 2 + corner;
                const double qy = std::abs(py - height / 2) - height / 2 + corner;
                // Signed distance to the rounded outline, negative inside. At (0.5, 50.5) qx is
                // 29.5 and qy is -19.5, giving 29.5 - 30 = -0.5. At (0.5, 0.5) both are 29.5, so
                // the result is 41.7 - 30 = 11.7, outside the corner's curve.
                const double inside = std::min(std::max(qx, qy), 0.0) +
                                      std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) - corner;
                double mask = 1;
                if (c.ranged) {
                    const double ey = std::max(rangeY - py, 0.0) / rangeHeight;
                    // t goes from 0 at 0.55 of the ellipse's radius to 1 at its rim, and the next
                    // line smooths it. On the centre line halfway up, ey = 0.5 gives t = 0, so
                    // only the fade acts: 1 - 0.3 * 0.5 = 0.85.
                    const double t = std::clamp(
                        (std::hypot((px - rangeX) / halfWidth, ey) - (1 - feather)) / feather, 0.0, 1.0);
                    mask = std::max((1 - t * t * (3 - 2 * t)) * (1 - fade * std::min(ey, 1.0)), 0.0);
                }
                // Points outside the outline count as depth 0, so the layer is not expected to cut
                // its corners: without a range they hold the full light, about 203.5. At depth 28
                // the inner kind is down to about 75.
                const double expected =
                    255 * (1 - std::exp(-1.6)) * std::exp(-std::max(-inside, 0.0) / c.reach) * mask;
                // Rounding up keeps the limit strict: an error of 1.01 becomes 2 and fails.
                worst = std::max(worst, int(std::ceil(std::abs(qAlpha(layer.image.pixel(x, y)) - expected))));
            }
        EXPECT_LE(worst, 1) << "kind " << c.kind << (c.ranged ? " in a range" : "");
    }
}

TEST(GlowRender, ReachHoldsEveryPixelAFrameDraws)
{
    // A view repaints only the glow's reach each frame: a pixel drawn outside it would stay behind
    // on screen as the glow moves on.
    GlimmetTest::app();
    struct Case {
        VoiceGlowType type;
        bool dark;
        bool shader;
        VoiceGlowMotion motion;
        std::optional<VoiceMood> mood;
    };
    std::vector<Case> cases;
    for (VoiceGlowType type : allVoiceGlowTypes)
        for (bool dark : {true, false})
            for (bool shader : {true, false})
                cases.push_back({type, dark, shader, {}, std::nullopt});
    cases.push_back({VoiceGlowType::standard, false, true, VoiceGlowMotion(1, 0.4, 1, 0.8, 1), std::nullopt});
    cases.push_back({VoiceGlowType::pill, true, true, VoiceGlowMotion(0.5, -0.6, 0.3, 0.2, 0.5), VoiceMood::happy()});
    for (const Case& c : cases) {
        Scene s;
        s.type = c.type;
        s.dark = c.dark;
        s.motion = c.motion;
        s.mood = c.mood;
        const QSize size = sizeOf(c.type);
        const auto [frame, config] = settle(s, size);
        const VoiceGlowLayers layers(frame, config, size);
        QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        layers.paint(painter, {c.shader, 1});
        painter.end();
        // Asked with the same options and scale as the painting, or the two would describe
        // different drawings. toAlignedRect() rounds outwards, so a unit that is partly covered
        // counts as inside.
        const QRect reach = layers.reach({c.shader, 1}, 2).toAlignedRect();
        SCOPED_TRACE(std::string(rawValue(c.type)) + (c.dark ? " dark" : " light") + (c.shader ? "" : " band only"));
        ASSERT_FALSE(reach.isEmpty());
        // Image pixels are halved to get logical units, so pixels 958 and 959 both belong to x =
        // 479. Even an alpha of 1 outside the reach counts.
        int outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0 && !reach.contains(x / 2, y / 2))
                    ++outside;
        EXPECT_EQ(outside, 0);
        // The glow hugs the bottom edge: the wide one leaves the top of its view alone (in the
        // light theme the core wash, blurred, may rise to it).
        if (c.type == VoiceGlowType::standard && c.dark && c.motion == VoiceGlowMotion()) {
            EXPECT_LT(reach.height(), size.height() * 0.8);
        }
    }
    // Nothing shown, nothing to repaint.
    const auto [frame, config] = settle(Scene{}, sizeOf(VoiceGlowType::standard));
    // Only the presence changes. The rest of the frame still describes a visible glow, so presence
    // alone has to empty the reach.
    VoiceGlowFrame gone = frame;
    gone.presence = 0;
    EXPECT_TRUE(VoiceGlowLayers(gone, config, sizeOf(VoiceGlowType::standard)).reach({true, 1}, 2).isEmpty());
}

TEST(GlowRender, BandIsOnlyDrawnWithBend)
{
    VoiceGlowOptions flat;
    // The zero goes in through the options, so it has to survive the config and the engine; a
    // voice level of 0.8 must not bring any bend back.
    flat.bend = 0;
    const QSizeF size(300, 100);
    const VoiceGlowConfig config = VoiceGlowConfig::make(VoiceGlowType::standard, true, {}, 20, false, flat);
    VoiceGlowEngine engine;
    VoiceGlowInput in;
    in.level = 0.8;
    in.active = true;
    VoiceGlowFrame frame;
    for (int i = 0; i < 60; ++i)
        frame = engine.step(i / 60.0, in, config, {300, 100});
    EXPECT_EQ(frame.bendA, 0);
    EXPECT_EQ(VoiceGlowBand(frame, config, size).bandAmount(), 0);
    // With tolerance 0 on a clear image, one pixel with any colour is enough to fail.
    EXPECT_EQ(litPixels(bandAlone(frame, config, size), Qt::transparent, 0), 0);
}

TEST(GlowRender, BandOutlineSpansTheViewAndStaysFinite)
{
    const QSizeF size(300, 100);
    for (VoiceGlowType type : allVoiceGlowTypes)
        for (double corner : {0.0, 20.0, 1e6}) {
            Scene s;
            s.type = type;
            s.dark = false;
            s.motion = VoiceGlowMotion(0.5, 0, 0, 0.5, 1);
            // Not const, because the corner radius is replaced after settling. The engine
            // therefore runs with settle()'s own corner, and only the band meets 0, 20 and 1e6,
            // the last far beyond half the view's height.
            auto [frame, config] = settle(s, size);
            config.cornerRadius = corner;
            const auto points = VoiceGlowBand(frame, config, size).points(300, 100);
            // With 57 points, index 28 is the exact middle, with 28 on either side. The ASSERT
            // also guards that index.
            ASSERT_EQ(points.size(), 57u);
            for (const QPointF& p : points) {
                ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
                // y grows downwards, so this keeps the whole outline at least bandOffset above the
                // bottom edge; 1e-9 allows for rounding.
                EXPECT_LE(p.y(), 100 - config.g.bandOffset + 1e-9);
            }
            // Highest in the middle.
            EXPECT_LT(points[28].y(), points.front().y());
        }
    // A mask too narrow for its bell, an extreme spread and a tail at its ends.
    Scene s;
    auto [frame, config] = settle(s, size);
    // Set on the finished frame, so the engine cannot keep these values within range and the band
    // has to cope with zero widths itself.
    frame.w = 0;
    frame.maskWidth = 0;
    config.g.bandSpread = 1e9;
    config.g.bandTailPosition = 5;
    for (const QPointF& p : VoiceGlowBand(frame, config, size).points(300, 100))
        ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
}

TEST(GlowRender, CoreWashOnlyInLightThemeAndWithCoincidentStops)
{
    GlimmetTest::app();
    const QSizeF size(300, 100);
    Scene s;
    s.dark = true;
    auto [darkFrame, darkConfig] = settle(s, size);
    EXPECT_EQ(VoiceGlowBand(darkFrame, darkConfig, size).washOpacity(), 0); // coreLight 0 in dark

    s.dark = false;
    auto [frame, config] = settle(s, size);
    EXPECT_GT(VoiceGlowBand(frame, config, size).washOpacity(), 0.005);
    // coreLight 1 puts the first two gradient stops on the same offset.
    config.g.coreLight = 1;
    config.g.bandStrength = 0; // the wash alone
    // The clear image has 600 by 200 pixels, and with the band's strength at zero the coloured
    // ones have to come from the wash.
    EXPECT_GT(litPixels(bandAlone(frame, config, size), Qt::transparent, 0), 1000);
}

TEST(GlowRender, ExtremeOptionsStayFiniteAndDrawable)
{
    GlimmetTest::app();
    VoiceGlowOptions o;
    o.spread = -5;    // negative width factor
    o.scale = 0;      // smallest scale
    o.bandWidth = -1; // no band
    o.bend = 1e6;
    o.reach = -3;
    o.strength = 7;
    o.idle = 4;
    o.hueRange = -10;
    // A phase or rate found by dividing by a zero duration would be infinite or NaN, which the
    // isfinite() checks below would catch.
    o.hueDuration = 0;
    o.breatheDuration = 0;
    o.attack = 0;
    o.release = -1;
    o.moodSmoothing = 0;
    const QSizeF size(200, 60);
    const auto config = VoiceGlowConfig::make(VoiceGlowType::mobile, false, VoiceGlowColorVariant::candy, 1e9, false, o);
    VoiceGlowEngine engine;
    VoiceGlowInput in;
    in.level = 1e9;
    in.active = true;
    in.mood = VoiceMood::sad();
    in.motion = VoiceGlowMotion(1, 1e6, 1, 1, 1);
    VoiceGlowFrame frame;
    for (int i = 0; i < 30; ++i)
        frame = engine.step(i / 60.0, in, config, {size.width(), size.height()});
    // Lobe centres are worked out from w, cx and lobeX, as the shader argument test shows, so one
    // NaN here would spread into the drawing.
    for (double v : {frame.level, frame.glow, frame.h, frame.w, frame.cx, frame.cy, frame.lift})
        EXPECT_TRUE(std::isfinite(v));
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(std::isfinite(frame.lobeX[i]) && std::isfinite(frame.lobeL[i]) && std::isfinite(frame.lobeY[i]));
    QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    QPainter painter(&image);
    // No pixel is checked afterwards; painting such a frame only has to finish. The 400 by 120
    // image is the 200 by 60 view at ratio 2.
    VoiceGlowLayers(frame, config, size).paint(painter, {true, 1});
}
