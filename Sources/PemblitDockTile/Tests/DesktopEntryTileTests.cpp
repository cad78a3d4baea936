#include "PemblitDockTile/DesktopEntryTile.h"
#include "PemblitDockTile/DockTileIcon.h"

#include "DockTileSupport.h"
#include "Support/FifoTrap.h"
#include "Support/FileContents.h"
#include "Support/TemporaryFolder.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <filesystem>
#include <sys/stat.h>

using namespace PemblitDockTile;
using pemblit::testsupport::FileContents;
using pemblit::testsupport::TemporaryFolder;

namespace {

int modeOf(const QString& path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
}

QString iconOf(const QString& entryFile)
{
    QString text = QString::fromStdString(FileContents::read(entryFile.toStdString()));
    QRegularExpressionMatch match = QRegularExpression("^Icon=(.*)$", QRegularExpression::MultilineOption).match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

TEST(DesktopEntryTile, TheEntryShowsThePictureOrTheNormalIcon)
{
    TemporaryFolder root("pemblit-entry");
    QString applications = QString::fromStdString(root / "applications");
    QString pictures = QString::fromStdString(root / "Pemblit");
    DesktopEntryTile tile(applications, pictures, "/opt/pemblit/bin/Pemblit");

    QImage red(512, 512, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    tile.setContent(red);
    tile.display();
    QString first = iconOf(tile.entryFile());
    ASSERT_TRUE(first.startsWith(pictures + "/dock-tile-")) << first.toStdString();
    EXPECT_EQ(QImage(first).size(), QSize(512, 512));
    EXPECT_EQ(QImage(first).pixelColor(256, 256), QColor(Qt::red));
    EXPECT_EQ(modeOf(tile.entryFile()), 0600);
    EXPECT_EQ(modeOf(first), 0600);
    EXPECT_EQ(modeOf(applications), 0700);
    EXPECT_EQ(modeOf(pictures), 0700);

    red.fill(Qt::blue);
    tile.setContent(red);
    tile.display();
    QString second = iconOf(tile.entryFile());
    EXPECT_NE(second, first) << "new content gets a new name, so caches see it";
    EXPECT_FALSE(QFile::exists(first));

    tile.setContent(std::nullopt);
    tile.display();
    EXPECT_EQ(iconOf(tile.entryFile()), "pemblit");
    EXPECT_TRUE(QDir(pictures).entryList({"dock-tile-*"}, QDir::Files).isEmpty());
}

TEST(DesktopEntryTile, TheProgramIsQuotedAsOneArgument)
{
    struct Case {
        QString program;
        QString exec;
    };
    const Case cases[] = {
        {"/opt/pemblit/bin/Pemblit", R"(Exec="/opt/pemblit/bin/Pemblit")"},
        {"/home/a b/Pemblit", R"(Exec="/home/a b/Pemblit")"},
        {R"(/x/$HOME"`50%\/Pemblit)", R"(Exec="/x/\\$HOME\\"\\`50%%\\\\/Pemblit")"},
        {"/x/line\nExec=evil", "Exec=Pemblit"},
    };
    for (const Case& c : cases) {
        QString text = DesktopEntryTile::entry(c.program, "pemblit");
        EXPECT_TRUE(text.split('\n').contains(c.exec)) << text.toStdString();
        EXPECT_EQ(text.count("\nExec="), 1);
    }
}

// The host program, as the desktop session runs it: saving a new icon changes the entry.
TEST(DockTileHost, SavingANewIconChangesWhatTheDesktopShows)
{
    TemporaryFolder root("pemblit-host");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QString::fromStdString(root.path()));
    environment.insert("PEMBLIT_DATA_DIR", QString::fromStdString(root / "Pemblit"));
    QString entryFile = QString::fromStdString(root / "applications/Pemblit.desktop");

    QProcess once;
    once.setProcessEnvironment(environment);
    once.start(PEMBLIT_DOCK_TILE_HOST, {"--once"});
    ASSERT_TRUE(once.waitForFinished(20000));
    EXPECT_EQ(once.exitCode(), 0) << once.readAllStandardError().toStdString();
    EXPECT_EQ(iconOf(entryFile), "pemblit");

    QProcess host;
    host.setProcessEnvironment(environment);
    host.start(PEMBLIT_DOCK_TILE_HOST, {});
    ASSERT_TRUE(host.waitForStarted(20000));
    ScopedVariable data("PEMBLIT_DATA_DIR", QByteArray::fromStdString(root / "Pemblit"));
    DockTileIcon icon(DockTileIcon::defaultFile());
    // Until the host listens, a change may pass unseen: repeat it until it lands.
    bool shown = waitFor([&] {
        if (!iconOf(entryFile).startsWith('/')) icon.save(png(64, 64, Qt::darkGreen));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return iconOf(entryFile).startsWith('/');
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(QImage(iconOf(entryFile)).pixelColor(256, 256), QColor(Qt::darkGreen));

    icon.save(std::nullopt);
    EXPECT_TRUE(waitFor([&] { return iconOf(entryFile) == "pemblit"; }));
    host.terminate();
    ASSERT_TRUE(host.waitForFinished(20000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
}

// A FIFO or /dev/zero in the icon's place neither holds nor fills the host.
TEST(DockTileHost, OnceEndsWithTheNormalIconWhateverStandsAtTheIconsPlace)
{
    TemporaryFolder root("pemblit-host");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QString::fromStdString(root.path()));
    environment.insert("PEMBLIT_DATA_DIR", QString::fromStdString(root / "Pemblit"));
    const std::string icon = root / "Pemblit/dock-icon.png";
    std::filesystem::create_directories(root / "Pemblit");
    auto once = [&] {
        QProcess host;
        host.setProcessEnvironment(environment);
        host.start(PEMBLIT_DOCK_TILE_HOST, {"--once"});
        const bool ended = host.waitForFinished(20000);
        if (!ended) host.kill(), host.waitForFinished();
        EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
        return ended;
    };
    {
        pemblit::testsupport::FifoTrap fifo(icon);
        EXPECT_TRUE(once()) << "a FIFO";
        EXPECT_EQ(fifo.rescued(), 0);
    }
    EXPECT_EQ(iconOf(QString::fromStdString(root / "applications/Pemblit.desktop")), "pemblit");
    std::filesystem::create_symlink("/dev/zero", icon);
    EXPECT_TRUE(once()) << "/dev/zero";
    EXPECT_EQ(iconOf(QString::fromStdString(root / "applications/Pemblit.desktop")), "pemblit");
}

} // namespace
