/*
 * Drives a real glow widget by hand and checks its animation state, theme, level source, painting
 * and place in a layout. The fixture gives the widgets it makes a clock of its own, so time passes
 * only when a test calls frames. Results are read from the last engine frame or from an image
 * grabbed at twice the widget's size.
 */
#include "Glimmet/VoiceGlow.h"
#include "Glimmet/VoiceGlowFrame.h"
#include "Glimmet/VoiceMeter.h"

#include "GlowTestApp.h"
#include "GlowTestAudio.h"
#include "Support/TemporaryFolder.h"

#include <QDir>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Glimmet;

namespace {

// The clock handed to a glow reads `now` through the fixture, so the glow must not outlive it.
struct GlowView : ::testing::Test {
    double now = 1000;
    // Qt cannot construct a widget without an application object, so this comes before any test
    // body.
    void SetUp() override { GlimmetTest::app(); }

    std::unique_ptr<VoiceGlow> make(VoiceGlow::Settings settings, QWidget* content = nullptr)
    {
        auto glow = std::make_unique<VoiceGlow>(std::move(settings), content);
        // Set before the first show, which steps a frame; that frame would otherwise take its time
        // from the real clock and the next ones from `now`.
        glow->setClock([this] { return now; });
        glow->resize(320, 90);
        return glow;
    }
    void frames(VoiceGlow& glow, int count)
    {
        for (int i = 0; i < count; ++i) {
            // Time moves before the step, so consecutive frames lie 1/60 s apart.
            now += 1 / 60.0;
            glow.advanceFrame();
        }
    }
    static QImage grab(QWidget& widget)
    {
        QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::black);
        // With DrawChildren alone the widget's own background is left out, so the black fill
        // remains wherever no child paints. A 320 x 90 widget gives 640 x 180 pixels.
        widget.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    }
};

} // namespace

TEST_F(GlowView, InactiveFromTheStartDrawsNothingAndRestsItsTimer)
{
    VoiceGlow::Settings s;
    s.active = false;
    s.level = 1;
    s.theme = VoiceGlowTheme::dark;
    auto glow = make(s);
    glow->show();
    // The first show steps one frame even when inactive, so there is a frame to inspect.
    ASSERT_NE(glow->lastFrame(), nullptr);
    EXPECT_EQ(glow->lastFrame()->presence, 0);
    EXPECT_FALSE(glow->isAnimating());
    const QImage image = grab(*glow);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            ASSERT_EQ(image.pixel(x, y), qRgb(0, 0, 0));

    glow->setActive(true);
    EXPECT_TRUE(glow->isAnimating());
    // 40 frames are two thirds of a second, long enough for the presence to reach exactly 1.
    frames(*glow, 40);
    EXPECT_EQ(glow->presence(), 1);
    glow->setActive(false);
    frames(*glow, 20);
    EXPECT_TRUE(glow->isAnimating()); // still fading out
    frames(*glow, 20);
    EXPECT_FALSE(glow->isAnimating());
    // Visibility is a condition of its own: being active does not start the clock of a hidden
    // widget.
    glow->hide();
    glow->setActive(true);
    EXPECT_FALSE(glow->isAnimating()); // hidden views do not animate
}

TEST_F(GlowView, AutomaticThemeFollowsThePalette)
{
    VoiceGlow::Settings s;
    s.theme = VoiceGlowTheme::automatic;
    s.colorVariant = VoiceGlowColorVariant::mono; // no drift: the matrix tells the theme
    auto glow = make(s);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));

    glow->setPalette(dark);
    // The theme is worked out anew in every step, so a single frame is enough to pick up the new
    // palette.
    frames(*glow, 1);
    EXPECT_EQ(glow->lastFrame()->colorMatrix, VoiceColorMatrix::composed(0, 1.15, 1.2));
    glow->setPalette(light);
    frames(*glow, 1);
    EXPECT_EQ(glow->lastFrame()->colorMatrix, VoiceColorMatrix::composed(5, 0.95, 1.6));
}

TEST_F(GlowView, RunningMeterDrivesTheGlowElseTheLevelCallback)
{
    pemblit::testsupport::TemporaryFolder folder("glimmet");
    VoiceMeter meter;
    GlimmetTest::ManualPlayback* playback = nullptr;
    meter.setPlaybackFactory([&] {
        auto p = std::make_unique<GlimmetTest::ManualPlayback>();
        // Keeps the playback reachable after its unique_ptr has gone to the meter.
        playback = p.get();
        return p;
    });
    VoiceGlow::Settings s;
    s.meter = &meter;
    // The callback stays at full level throughout, so a falling level can only come from the
    // meter.
    s.levelProvider = [] { return 1.0; };
    s.theme = VoiceGlowTheme::dark;
    auto glow = make(s);

    frames(*glow, 30); // a meter that is not running: the callback drives
    EXPECT_GT(glow->lastFrame()->level, 0.5);

    const QString silence = QString::fromStdString(folder.write("quiet.wav", GlimmetTest::wav(std::vector<float>(8000, 0.0f), 1, 16000)));
    // The result of start tests false on success.
    ASSERT_FALSE(meter.start(silence, true));
    frames(*glow, 1); // running but fewer samples than one analysis: still the callback
    const double before = glow->lastFrame()->level;
    EXPECT_GT(before, 0.5);
    // Hands the meter enough samples for a reading, which from here on replaces the callback.
    playback->pullFrames(2048);
    frames(*glow, 60); // silence from the meter wins over the callback
    EXPECT_LT(glow->lastFrame()->level, before * 0.5);
}

TEST_F(GlowView, GlowLiesOverItsContent)
{
    // Made without a parent: the glow adopts it and deletes it.
    auto* label = new QWidget;
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(40, 40, 60));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    VoiceGlow::Settings s;
    s.type = VoiceGlowType::pill;
    s.level = 0.7;
    s.theme = VoiceGlowTheme::dark;
    s.cornerRadius = 26;
    auto glow = make(s, label);
    glow->show();
    frames(*glow, 60);
    EXPECT_EQ(label->parentWidget(), glow.get());
    EXPECT_EQ(label->size(), glow->size());
    const QImage image = grab(*glow);
    const QString dir = QStringLiteral(PEMBLIT_BINARY_DIR "/test-output/Glimmet");
    // QImage::save does not create missing folders.
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + "/glow-view-pill.png"));
    // The top of the content is untouched, the bottom centre glows.
    EXPECT_EQ(image.pixelColor(20, 4), QColor(40, 40, 60));
    // Image positions count device pixels: (320, 174) is the point (160, 87), 3 points above the
    // bottom edge.
    EXPECT_NE(image.pixelColor(image.width() / 2, image.height() - 6), QColor(40, 40, 60));
}

TEST_F(GlowView, WrappingTakesTheContentsPlaceInItsLayout)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* above = new QWidget;
    auto* content = new QWidget;
    layout->addWidget(above);
    layout->addWidget(content);
    VoiceGlow* glow = voiceGlow(content, VoiceGlow::Settings{});
    // The glow has taken index 1, the slot the content held, and the content has left the layout.
    EXPECT_EQ(layout->indexOf(glow), 1);
    EXPECT_EQ(layout->indexOf(content), -1);
    EXPECT_EQ(content->parentWidget(), glow);
    EXPECT_EQ(glow->content(), content);

    QWidget loose;
    auto* free = new QWidget(&loose);
    free->setGeometry(10, 20, 100, 40);
    VoiceGlow* placed = voiceGlow(free, VoiceGlow::Settings{});
    // Without a layout the glow takes over the old geometry, and the content moves to the glow's
    // own origin at the same size.
    EXPECT_EQ(placed->geometry(), QRect(10, 20, 100, 40));
    EXPECT_EQ(free->geometry(), QRect(0, 0, 100, 40));
}
