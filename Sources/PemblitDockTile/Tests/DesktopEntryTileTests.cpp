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

TEST(DesktopEntryTile, AnEditedEntryKeepsEveryLineButTheTilesOwnKeys)
{
    TemporaryFolder root("pemblit-entry");
    DesktopEntryTile tile(QString::fromStdString(root / "applications"), QString::fromStdString(root / "Pemblit"),
                          "/opt/pemblit/bin/Pemblit");
    const std::string mine = "# my launcher\n"
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=My Pemblit\n"
                             "Name[de]=Mein Pemblit\n"
                             "Exec = \"/old/place/Pemblit\" --demo %U\n"
                             "Icon=old-icon\n"
                             "Icon[de]=altes\n"
                             "X-Mine=keep\n"
                             "Actions=new;\n"
                             "\n"
                             "[Desktop Action new]\n"
                             "Name=New\n"
                             "Exec=/old/place/Pemblit --new\n"
                             "Icon=action-icon\n";
    root.write("applications/Pemblit.desktop", mine);
    QImage red(512, 512, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    tile.setContent(red);
    tile.display();
    const QString picture = iconOf(tile.entryFile());
    ASSERT_TRUE(picture.startsWith(QString::fromStdString(root / "Pemblit/dock-tile-")));
    QString expected = QString::fromStdString(mine);
    expected.replace("Exec = \"/old/place/Pemblit\" --demo %U", "Exec=\"/opt/pemblit/bin/Pemblit\" --demo %U");
    expected.replace("Icon=old-icon", "Icon=" + picture);
    EXPECT_EQ(FileContents::read(tile.entryFile().toStdString()), expected.toStdString());
    EXPECT_EQ(root.names(), (std::set<std::string>{"applications", "Pemblit"})) << "nothing kept aside";
}

TEST(DesktopEntryTile, OnlyTheProgramOfAnExecThatStartsThisProgramChanges)
{
    struct Case {
        QString main; // the lines of the main group
        std::optional<QString> edited;
    };
    const QString icon = "Icon=/p/dock.png";
    const Case cases[] = {
        {"Exec=Pemblit --demo\nIcon=x", "Exec=\"/opt/p/Pemblit\" --demo\n" + icon},
        {R"(Exec="/a b/\\$x/Pemblit" -v)" "\nIcon=x", "Exec=\"/opt/p/Pemblit\" -v\n" + icon},
        {"Exec=Pemblit\\s--x\nIcon=x", "Exec=\"/opt/p/Pemblit\"\\s--x\n" + icon},
        {"Exec=/old\\sdir/Pemblit\nIcon=x", "Exec=/old\\sdir/Pemblit\n" + icon}, // "/old" is the program
        {"Exec=env GDK_SCALE=2 /opt/p/Pemblit\nIcon=x", "Exec=env GDK_SCALE=2 /opt/p/Pemblit\n" + icon},
        {"Exec=/usr/bin/other --x\nIcon=x", "Exec=/usr/bin/other --x\n" + icon},
        {"Exec=\"/unclosed/Pemblit\nIcon=x", "Exec=\"/unclosed/Pemblit\n" + icon},
        {"Name=Mine", "Name=Mine\nExec=\"/opt/p/Pemblit\"\n" + icon},
    };
    for (const Case& c : cases) {
        const QString before = "[Desktop Entry]\n" + c.main + "\n\n[Other]\nExec=Pemblit\nIcon=keep\n";
        const std::optional<QString> after = DesktopEntryTile::edited(before.toUtf8(), "/opt/p/Pemblit", "/p/dock.png");
        ASSERT_TRUE(after) << c.main.toStdString();
        EXPECT_EQ(after->toStdString(),
                  ("[Desktop Entry]\n" + *c.edited + "\n\n[Other]\nExec=Pemblit\nIcon=keep\n").toStdString());
    }
    for (const QByteArray& none : {QByteArray("just some text\n"), QByteArray("[Other]\nIcon=x\n"),
                                   QByteArray("[Desktop Entry]\nName=\xff\xfe\n")})
        EXPECT_EQ(DesktopEntryTile::edited(none, "/opt/p/Pemblit", "pemblit"), std::nullopt) << none.toStdString();
}

TEST(DesktopEntryTile, WhatCannotBeEditedIsKeptAsideBeforeItIsReplaced)
{
    TemporaryFolder root("pemblit-entry");
    DesktopEntryTile tile(QString::fromStdString(root / "applications"), QString::fromStdString(root / "Pemblit"),
                          "/opt/pemblit/bin/Pemblit");
    const std::string entry = root / "applications/Pemblit.desktop";
    root.write("applications/Pemblit.desktop", "not an entry at all\n");
    tile.display();
    EXPECT_EQ(iconOf(tile.entryFile()), "pemblit");
    EXPECT_EQ(root.read("applications/Pemblit.desktop.bak"), "not an entry at all\n");

    // A link is moved aside as a link; what it leads to is left alone.
    const std::string elsewhere = root.write("dotfiles/Pemblit.desktop", "[Desktop Entry]\nIcon=theirs\n");
    std::filesystem::remove(entry);
    std::filesystem::create_symlink(elsewhere, entry);
    tile.display();
    EXPECT_FALSE(std::filesystem::is_symlink(entry));
    EXPECT_EQ(std::filesystem::read_symlink(entry + ".bak.1"), elsewhere);
    EXPECT_EQ(root.read("dotfiles/Pemblit.desktop"), "[Desktop Entry]\nIcon=theirs\n");

    std::filesystem::remove(entry);
    {
        pemblit::testsupport::FifoTrap fifo(entry);
        tile.display();
        EXPECT_EQ(fifo.rescued(), 0) << "the FIFO held the tile";
        EXPECT_EQ(iconOf(tile.entryFile()), "pemblit");
        EXPECT_TRUE(std::filesystem::is_fifo(entry + ".bak.2"));
        std::filesystem::remove(entry + ".bak.2");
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
