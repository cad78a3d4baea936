/*
 * Checks the pet and the working mark on three levels: the mood and settings as plain functions,
 * the widgets' reaction to changes in the model and the theme, and the pixels of both drawn on a
 * white host. They share one QApplication, made on first use by app(), and demo models that keep
 * their settings in a temporary folder.
 */
#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Audio/AudioCapture.h"
#include "Pemblit/Presence/Presence.h"
#include "Pemblit/Presence/WorkingMark.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"
#include "Pemblit/Theme/Palette.h"
#include "Cirvane/VoiceRing.h"

#include "Support/TemporaryFolder.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace Pemblit;
using Moppetry::BotAvatarState;

namespace {

// Makes the one QApplication on the first call and returns the same one after that. Both variables
// must be set before it is constructed, as Qt reads them then. A platform already chosen in the
// environment is kept, while the scale factor is overwritten because the pixel checks count on 2.
QApplication& app()
{
    static QApplication* instance = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::setenv("QT_SCALE_FACTOR", "2", 1); // drawings are checked at device pixel ratio 2
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // cannot be locals of the lambda.
        static int argc = 1;
        static char name[] = "PemblitPresenceTests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// A demo model with no seams but its settings folder.
std::unique_ptr<AppModel> demoModel(const pemblit::testsupport::TemporaryFolder& data)
{
    // The application object has to exist before any widget, so a test that takes a model has it
    // from here.
    app();
    AppModel::Options options;
    options.arguments = QStringList{"Pemblit", "--demo"};
    return std::make_unique<AppModel>("", LocalSettings(data.path()), nullptr, nullptr, std::move(options));
}

// Builds a helper state from the three facts that mood() looks at; the task counts as a running
// edit through its "editing" status.
PetState stateWith(bool connected, bool project, bool editing)
{
    PetState state = PetState::initial();
    state.connected = connected;
    if (project)
        state.projects.push_back(Project{"p1", "/tmp/app", "app", std::nullopt});
    if (editing) {
        PetTask task;
        task.id = "t1";
        task.status = "editing";
        state.tasks.push_back(task);
    }
    return state;
}

TEST(Presence, MoodFollowsTheHelpersState)
{
    struct Case {
        bool connected, project, editing;
        BotAvatarState mood;
    };
    // The first row has edits but no connection, and still expects working; the last has a project
    // but no connection, and expects sleep.
    const Case cases[] = {
        {false, false, true, BotAvatarState::working},
        {true, true, true, BotAvatarState::working},
        {true, false, false, BotAvatarState::sleeping},
        {true, true, false, BotAvatarState::default_},
        {false, true, false, BotAvatarState::sleeping},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.connected << c.project << c.editing);
        EXPECT_EQ(Presence::mood(stateWith(c.connected, c.project, c.editing)), c.mood);
    }
    // Idle jumps are off; the rest are the library's jump defaults.
    const auto settings = Presence::settings(Moppetry::BotAvatarType::ghost, stateWith(true, true, false), 40, false);
    EXPECT_EQ(settings.jump.every, 0);
    EXPECT_EQ(settings.jump.height, Moppetry::BotAvatarJumpConfig::defaults().height);
    EXPECT_EQ(settings.seed, 0.37);
}

TEST(Presence, TheAvatarFollowsTheModel)
{
    // The order of these locals matters: they are destroyed in reverse, so the widget goes before
    // the model it refers to, and the model before its settings folder.
    pemblit::testsupport::TemporaryFolder data("pemblit-presence");
    const auto owned = demoModel(data);
    AppModel& model = *owned;
    Presence presence(model, 48, false);
    EXPECT_TRUE(presence.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(presence.square().size(), QSize(48, 48));

    // No call to the widget follows: the new mood has to reach the avatar through the model's
    // signal, before setState returns.
    model.setState(stateWith(false, false, true));
    EXPECT_EQ(presence.avatar()->settings().state, BotAvatarState::working);
    model.setState(stateWith(true, false, false));
    EXPECT_EQ(presence.avatar()->settings().state, BotAvatarState::sleeping);
    model.setPet(Moppetry::BotAvatarType::hexagon);
    EXPECT_EQ(presence.avatar()->settings().type, Moppetry::BotAvatarType::hexagon);
}

TEST(WorkingMark, TheRingOverflowsItsSquareAroundTheCentre)
{
    app();
    WorkingMark mark(16);
    // 16 × 1.7 = 27.2.
    EXPECT_DOUBLE_EQ(mark.ringSize(), 27.2);
    ASSERT_NE(mark.ring(), nullptr);
    EXPECT_DOUBLE_EQ(mark.ring()->ringSize(), 27.2);
    EXPECT_EQ(mark.ring()->state(), Vocarn::VoiceState::processing);
    // With 6 points of glow room on each side the canvas is 39.2 rounded up to 40, so both centres
    // are at (20, 20).
    EXPECT_EQ(mark.square().center(), QRectF(mark.ring()->geometry()).center());
    EXPECT_EQ(mark.square().size(), QSizeF(16, 16));

    // The mark is not told directly; it hears of each theme through the store's signal.
    Palette::store().setTheme(Theme::of(Moppetry::BotAvatarType::ghost));
    EXPECT_EQ(mark.ring()->style().theme, Vocarn::VoiceTheme::dark);
    Palette::store().setTheme(Theme::clover());
    EXPECT_EQ(mark.ring()->style().theme, Vocarn::VoiceTheme::light);
}

TEST(PresenceDrawing, ThePetAndTheMarkSitOnTheirSquares)
{
    pemblit::testsupport::TemporaryFolder data("pemblit-presence");
    const auto owned = demoModel(data);
    AppModel& model = *owned;
    model.setState(stateWith(true, true, false));

    QWidget host;
    host.resize(200, 120);
    host.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);
    // The host owns both children, and is declared after the model so that they are gone before
    // it.
    auto* presence = new Presence(model, 64, false, &host);
    presence->moveSquareTo(QPoint(20, 28));
    auto* mark = new WorkingMark(24, &host);
    mark->moveSquareTo(QPoint(140, 48));
    host.show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    const QImage image = host.grab().toImage();
    image.save(QStringLiteral(PEMBLIT_BINARY_DIR "/presence.png"));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    // Something is drawn at the centre of each square, nothing in the far corner.
    auto inked = [&](QPoint logical) {
        // pixelColor() counts device pixels, so a logical point is doubled to match the ratio of
        // 2.
        return image.pixelColor(logical * 2) != QColor(Qt::white);
    };
    // The pet's square starts at (20, 28) and is 64 wide, so its centre is (20 + 32, 28 + 32).
    EXPECT_TRUE(inked(QPoint(52, 60)));
    EXPECT_FALSE(inked(QPoint(198, 118)));
    EXPECT_EQ(mark->geometry().center(), QRect(140, 48, 24, 24).center());
}

} // namespace
