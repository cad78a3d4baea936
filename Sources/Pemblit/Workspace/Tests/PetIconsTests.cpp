/*
 * Checks the pictures made from the chosen pet: the app icon, the dock file and the menu bar
 * glyph. A pet set on the model reaches PetIcons one event loop turn later, a worker thread draws
 * it, and the result goes to the callback, the tray and the file, so the tests call settle()
 * before they look. The drawing made for the worker is compared with the widget's own rendering.
 * The glyph tests repeat the fitting arithmetic to find where eyes, face and antenna must land.
 */
#include "Pemblit/Workspace/MenuBarIcon.h"
#include "Pemblit/Workspace/PetIcon.h"
#include "Pemblit/Workspace/PetIcons.h"

#include "Moppetry/BotAvatarPreset.h"
#include "Moppetry/BotAvatarShapes.h"
#include "WorkspaceRig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainterPathStroker>
#include <QSystemTrayIcon>
#include <QElapsedTimer>
#include <QPainter>

#include <thread>

using namespace Pemblit;
using namespace Pemblit::workspacetests;

namespace {

// The next turn hands the pet over; its icons come from a worker thread a little later.
void settle(const PetIcons& icons)
{
    // Runs before settled() is first asked, so that a pet set just before this call has been
    // handed over by then.
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    // Gives up after ten seconds instead of hanging; the caller's expectations then fail.
    while (!icons.settled() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

TEST(PetIcons, dockFileWrittenForAPetAndRemovedForClover)
{
    WorkspaceRig rig;
    pemblit::testsupport::TemporaryFolder data("pemblit-dock");
    // Must be set before defaultFile() is asked. The assertion below makes sure the path really
    // lies in the temporary folder before anything is written or removed there.
    qputenv("PEMBLIT_DATA_DIR", QByteArray::fromStdString(data.path()));
    const QString file = PemblitDockTile::DockTileIcon::defaultFile();
    ASSERT_TRUE(file.startsWith(QString::fromStdString(data.path())));

    // Declared before the icons, as is the tray: the callback holds a reference to this list, and
    // locals are destroyed in reverse order, so both outlive the PetIcons that uses them.
    std::vector<std::optional<QImage>> appIcons;
    QSystemTrayIcon tray;
    PetIcons icons(*rig.model, &tray, PemblitDockTile::DockTileIcon(file),
                   [&](const std::optional<QImage>& icon) { appIcons.push_back(icon); });
    EXPECT_TRUE(appIcons.empty()) << "the first pet is handled one turn later";
    settle(icons);
    ASSERT_EQ(appIcons.size(), 1u);
    ASSERT_TRUE(appIcons[0]);
    EXPECT_EQ(appIcons[0]->size(), QSize(512, 512));
    EXPECT_FALSE(QFile::exists(file)) << "clover has no dock file";
    EXPECT_FALSE(tray.icon().isNull());

    rig.model->setPet(Moppetry::BotAvatarType::hexagon);
    settle(icons);
    ASSERT_TRUE(QFile::exists(file));
    QImage written(file);
    EXPECT_EQ(written.size(), QSize(512, 512));
    // The file may be read by neither the group nor others.
    EXPECT_EQ(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther), 0);

    // The same pet again renders nothing.
    rig.model->setPet(Moppetry::BotAvatarType::hexagon);
    settle(icons);
    // Clover at the start and the first hexagon make two; the repeated hexagon is not counted.
    EXPECT_EQ(icons.handled(), 2);

    // A pet changed again before its icon is drawn: both arrive, in order.
    rig.model->setPet(Moppetry::BotAvatarType::ghost);
    // One turn hands ghost over before clover replaces it. Without it the model would already hold
    // clover when the turn came, and ghost might never be drawn.
    QCoreApplication::processEvents();
    rig.model->setPet(Moppetry::BotAvatarType::clover);
    settle(icons);
    EXPECT_FALSE(QFile::exists(file));
    // Clover, hexagon, ghost and clover again. The last must equal the first, which shows that a
    // slower drawing of ghost did not arrive after it.
    ASSERT_EQ(appIcons.size(), 4u);
    ASSERT_TRUE(appIcons.back());
    EXPECT_TRUE(*appIcons.back() == *appIcons.front()) << "clover's icon is the last one set";
    // The variable belongs to the whole process, so later tests would otherwise inherit a folder
    // that is gone.
    qunsetenv("PEMBLIT_DATA_DIR");
}

TEST(PetIcons, unwritableDockFolderIsSwallowed)
{
    WorkspaceRig rig;
    pemblit::testsupport::TemporaryFolder data("pemblit-dock");
    // A plain file stands where the folder should be, so nothing can be created below it, whatever
    // rights the user running the test has.
    const QString blocker = QString::fromStdString(data.path()) + "/not-a-folder";
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    int calls = 0;
    PetIcons icons(*rig.model, nullptr, PemblitDockTile::DockTileIcon(blocker + "/dock-icon.png"),
                   [&](const std::optional<QImage>&) { ++calls; });
    rig.model->setPet(Moppetry::BotAvatarType::ghost);
    settle(icons);
    // The callback still runs for ghost, so a failed save does not hold back the app icon.
    EXPECT_EQ(calls, 2) << "clover at start, then ghost, whose save failed quietly";
    EXPECT_EQ(icons.handled(), 2);
}

// The icon made for another thread draws what the widget itself renders, pixel for pixel.
TEST(PetIcon, drawingOffTheWidgetsMatchesTheWidgetsRendering)
{
    WorkspaceRig rig;
    QDir().mkpath(QStringLiteral(PEMBLIT_BINARY_DIR "/workspace-renders"));
    for (Moppetry::BotAvatarType pet : {Moppetry::BotAvatarType::clover, Moppetry::BotAvatarType::hexagon,
                                        Moppetry::BotAvatarType::ghost, Moppetry::BotAvatarType::mech}) {
        const Theme theme = Theme::of(pet);
        PetIcon widget(theme);
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.ensurePolished();
        // Half the canvas size, matched by the painter's scale of 0.5 below, so that the whole
        // widget fits the image.
        QImage rendered(PetIcon::canvas / 2, PetIcon::canvas / 2, QImage::Format_ARGB32_Premultiplied);
        rendered.fill(Qt::transparent);
        {
            QPainter p(&rendered);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(0.5, 0.5);
            // DrawChildren alone leaves out the window background, which would otherwise fill the
            // transparent image.
            widget.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        std::optional<QImage> drawn;
        // imageDrawing() runs here, on the thread that owns the widgets, and only the returned
        // function is called on the worker. The join below comes before drawn is read, so it needs
        // no lock.
        std::thread worker([drawing = PetIcon::imageDrawing(theme), &drawn] { drawn = drawing(); });
        worker.join();
        ASSERT_TRUE(drawn);
        const std::string name(Moppetry::rawValue(pet));
        drawn->save(QStringLiteral(PEMBLIT_BINARY_DIR "/workspace-renders/pet-icon-") + QString::fromStdString(name) +
                    ".png");
        EXPECT_TRUE(*drawn == rendered) << name;
    }
}

TEST(MenuBarIcon, glyphIsFittedWithEyesCutOutAndPartsMadeSolid)
{
    for (Moppetry::BotAvatarType type : {Moppetry::BotAvatarType::clover, Moppetry::BotAvatarType::ghost,
                                         Moppetry::BotAvatarType::droid, Moppetry::BotAvatarType::mech}) {
        const QPainterPath glyph = MenuBarIcon::glyph(type);
        const QRectF box = glyph.boundingRect();
        const std::string name(Moppetry::rawValue(type));
        // The glyph's longer side is 16 and its centre 9, 9, the middle of an 18 by 18 field. At
        // scale 8 that field becomes the 144 by 144 image checked below.
        EXPECT_NEAR(std::max(box.width(), box.height()), 16.0, 0.05) << name;
        EXPECT_NEAR(box.center().x(), 9.0, 0.05) << name;
        EXPECT_NEAR(box.center().y(), 9.0, 0.05) << name;
        const QImage image = MenuBarIcon::image(type, Qt::black, 8);
        image.save(QStringLiteral(PEMBLIT_BINARY_DIR "/workspace-renders/menu-bar-") + QString::fromStdString(name) +
                   ".png");
        EXPECT_EQ(image.size(), QSize(144, 144));
    }

    // The eye centres are holes and the face between them is solid; the parts are solid too.
    auto fitted = [](Moppetry::BotAvatarType type, QPointF p) {
        // Maps a point from the pet's own coordinates to the glyph's. The box must include the
        // parts with their stroke of width 3, because they widen the outline and so change both
        // scale and centre.
        QPainterPath body = *Moppetry::shapePath(type);
        if (Moppetry::BotAvatarPath parts = Moppetry::partsPath(type)) {
            QPainterPathStroker stroker;
            stroker.setWidth(3);
            body = body.united(stroker.createStroke(*parts).united(*parts));
        }
        const QRectF box = body.boundingRect();
        // With a longer side of 32, k is 0.5, and a point 10 to the right of the box's centre
        // lands at x = 14.
        const double k = 16 / std::max(box.width(), box.height());
        return QPointF(9, 9) + (p - box.center()) * k;
    };
    for (Moppetry::BotAvatarType type : {Moppetry::BotAvatarType::clover, Moppetry::BotAvatarType::ghost,
                                         Moppetry::BotAvatarType::droid}) {
        const auto& preset = Moppetry::preset(type);
        // The eyes lie 12.5 face units either side of the face's centre and one unit below it, all
        // scaled by the preset.
        const double s = preset.faceScale;
        const QPainterPath glyph = MenuBarIcon::glyph(type);
        const std::string name(Moppetry::rawValue(type));
        EXPECT_FALSE(glyph.contains(fitted(type, QPointF(preset.faceX - 12.5 * s, preset.faceY + s)))) << name;
        EXPECT_FALSE(glyph.contains(fitted(type, QPointF(preset.faceX + 12.5 * s, preset.faceY + s)))) << name;
        EXPECT_TRUE(glyph.contains(fitted(type, QPointF(preset.faceX, preset.faceY + s)))) << name;
        // And so they are drawn: the eye is clear, the face beside it filled.
        const QImage drawn = MenuBarIcon::image(type, Qt::black, 8);
        // Times 8 turns glyph units into pixels of the image drawn at scale 8.
        const QPointF eye = fitted(type, QPointF(preset.faceX - 12.5 * s, preset.faceY + s)) * 8;
        const QPointF face = fitted(type, QPointF(preset.faceX, preset.faceY + s)) * 8;
        EXPECT_EQ(drawn.pixelColor(eye.toPoint()).alpha(), 0) << name;
        EXPECT_EQ(drawn.pixelColor(face.toPoint()).alpha(), 255) << name;
    }
    const Moppetry::BotAvatarPath antenna = Moppetry::partsPath(Moppetry::BotAvatarType::droid);
    ASSERT_TRUE(antenna);
    const QPointF onAntenna = antenna->pointAtPercent(0.5);
    // The point must lie outside the body, or the body's fill alone would satisfy the check below.
    ASSERT_FALSE(Moppetry::shapePath(Moppetry::BotAvatarType::droid)->contains(onAntenna));
    EXPECT_TRUE(MenuBarIcon::glyph(Moppetry::BotAvatarType::droid)
                    .contains(fitted(Moppetry::BotAvatarType::droid, onAntenna)));
}
