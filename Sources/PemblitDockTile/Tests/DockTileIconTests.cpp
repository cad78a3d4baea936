#include "PemblitDockTile/DockTileIcon.h"
#include "PemblitDockTile/DockTileLoader.h"

#include "DockTileSupport.h"
#include "Support/FifoTrap.h"
#include "Support/FileContents.h"
#include "Support/TemporaryFolder.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace PemblitDockTile;
using pemblit::testsupport::FileContents;
using pemblit::testsupport::TemporaryFolder;

namespace {

int modeOf(const std::string& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
}

} // namespace

// Counts the icon-change signals that reach this process.
class ChangeCounter : public QObject {
    Q_OBJECT
public:
    ChangeCounter()
    {
        connected = QDBusConnection::sessionBus().connect(QString(), DockTileIcon::signalPath,
                                                          DockTileIcon::signalInterface, DockTileIcon::signalMember,
                                                          this, SLOT(changed()));
    }
    bool connected = false;
    int count = 0;
public slots:
    void changed() { ++count; }
};

namespace {

class DockTileIconTest : public ::testing::Test {
protected:
    // Signals arrive in order, so once a later marker arrives, an earlier save that posted
    // nothing is known to have posted nothing.
    int signalsAfterMarker()
    {
        int before = counter.count;
        DockTileIcon::announce();
        EXPECT_TRUE(waitFor([&] { return counter.count > before; }));
        return counter.count - before - 1;
    }

    TemporaryFolder root{"pemblit-dock"};
    std::string folder = root / "share/Pemblit";
    DockTileIcon icon{QString::fromStdString(folder + "/dock-icon.png")};
    ChangeCounter counter;
};

TEST_F(DockTileIconTest, SavingWritesAPrivateFileWholeAndAnnouncesIt)
{
    ASSERT_TRUE(counter.connected);
    QByteArray first = png(8, 8, Qt::red);
    icon.save(first);
    ASSERT_TRUE(waitFor([&] { return counter.count == 1; }));
    EXPECT_EQ(modeOf(root / "share"), 0700);
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(folder + "/dock-icon.png"), 0600);
    EXPECT_EQ(FileContents::read(folder + "/dock-icon.png"), first.toStdString());

    ::chmod((folder + "/dock-icon.png").c_str(), 0644);
    QByteArray second = png(4, 4, Qt::blue);
    icon.save(second);
    ASSERT_TRUE(waitFor([&] { return counter.count == 2; }));
    EXPECT_EQ(FileContents::read(folder + "/dock-icon.png"), second.toStdString());
    EXPECT_EQ(modeOf(folder + "/dock-icon.png"), 0600);
    EXPECT_EQ(root.names(), (std::set<std::string>{"share"}));

    icon.save(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return counter.count == 3; }));
    EXPECT_EQ(modeOf(folder + "/dock-icon.png"), -1);
    icon.save(std::nullopt); // nothing to remove: still announced
    ASSERT_TRUE(waitFor([&] { return counter.count == 4; }));
    EXPECT_EQ(modeOf(folder + "/dock-icon.png"), -1);
}

TEST_F(DockTileIconTest, RemovingWithoutAFileCreatesNothing)
{
    icon.save(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return counter.count == 1; }));
    EXPECT_TRUE(root.names().empty());
}

TEST_F(DockTileIconTest, FailuresThrowAndAnnounceNothing)
{
    root.write("share/Pemblit", "a file where the folder belongs");
    EXPECT_THROW(icon.save(png(2, 2, Qt::green)), DockTileIcon::SaveError);
    EXPECT_EQ(FileContents::read(folder), "a file where the folder belongs");

    DockTileIcon folderIcon(QString::fromStdString(root / "busy"));
    root.write("busy/inside", "x"); // a folder cannot be removed as a file
    EXPECT_THROW(folderIcon.save(std::nullopt), DockTileIcon::SaveError);
    EXPECT_EQ(signalsAfterMarker(), 0);
}

TEST_F(DockTileIconTest, LoadGivesOnlyValidImages)
{
    EXPECT_EQ(icon.load(), std::nullopt) << "no file";
    QByteArray good = png(6, 3, Qt::red);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool image;
    };
    const Case cases[] = {
        {"a PNG", good, true},
        {"text", "not an image", false},
        {"a cut-off PNG", good.left(good.size() / 2), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        icon.save(c.bytes);
        std::optional<QImage> loaded = icon.load();
        EXPECT_EQ(loaded.has_value(), c.image) << c.name;
        if (loaded) {
            EXPECT_EQ(loaded->size(), QSize(6, 3));
        }
    }
}

TEST_F(DockTileIconTest, LoadReadsOnlyARegularFileOfBoundedSize)
{
    const std::string file = folder + "/dock-icon.png";
    std::filesystem::create_directories(folder);
    {
        pemblit::testsupport::FifoTrap fifo(file);
        EXPECT_EQ(icon.load(), std::nullopt) << "a FIFO";
        EXPECT_EQ(fifo.rescued(), 0) << "the FIFO held the load";
    }
    std::filesystem::create_symlink("/dev/zero", file);
    EXPECT_EQ(icon.load(), std::nullopt) << "a link to /dev/zero";
    std::filesystem::remove(file);
    QByteArray good = png(6, 3, Qt::red);
    root.write("share/Pemblit/dock-icon.png", good.toStdString());
    std::filesystem::resize_file(file, DockTileIcon::fileLimit + 1);
    EXPECT_EQ(icon.load(), std::nullopt) << "over the size limit";
    std::filesystem::resize_file(file, good.size());
    EXPECT_TRUE(icon.load()) << "the same file within the limit";
}

TEST(DockTileIconFolder, FollowsTheApplicationsDataFolder)
{
    ScopedVariable home("HOME", "/home/someone");
    {
        ScopedVariable data("PEMBLIT_DATA_DIR", "/data/p");
        EXPECT_EQ(DockTileIcon::defaultFile(), "/data/p/dock-icon.png");
    }
    ScopedVariable none("PEMBLIT_DATA_DIR", "");
    {
        ScopedVariable xdg("XDG_DATA_HOME", "/x/share");
        EXPECT_EQ(DockTileIcon::defaultFile(), "/x/share/Pemblit/dock-icon.png");
    }
    ScopedVariable relative("XDG_DATA_HOME", "rel/share");
    EXPECT_EQ(DockTileIcon::defaultFile(), "/home/someone/.local/share/Pemblit/dock-icon.png");
}

// The plug-in, loaded from its library through the C entry point.
class DockTilePlugInTest : public ::testing::Test {
protected:
    QImage shown() const { return tile.content.value_or(QImage()); }

    TemporaryFolder root{"pemblit-tile"};
    ScopedVariable data{"PEMBLIT_DATA_DIR", QByteArray::fromStdString(root.path())};
    DockTileIcon icon{DockTileIcon::defaultFile()};
    RecordingTile tile;
    ChangeCounter counter;
    DockTileLoader loader{PEMBLIT_DOCK_TILE_LIBRARY};
};

TEST_F(DockTilePlugInTest, TheTileFollowsTheIconFile)
{
    ASSERT_TRUE(loader.isLoaded()) << loader.error().toStdString();
    loader.attach(&tile);
    EXPECT_EQ(tile.displays, 1);
    EXPECT_EQ(tile.content, std::nullopt) << "no file: the normal icon";

    icon.save(png(200, 100, Qt::red));
    ASSERT_TRUE(waitFor([&] { return tile.displays == 2; }));
    ASSERT_EQ(shown().size(), QSize(300, 200));
    // 200 × 100 fitted into 300 × 200 is 300 × 150, centred.
    EXPECT_EQ(shown().pixelColor(150, 100), QColor(Qt::red));
    EXPECT_EQ(shown().pixelColor(150, 20).alpha(), 0);
    EXPECT_EQ(shown().pixelColor(150, 180).alpha(), 0);
    EXPECT_EQ(shown().pixelColor(2, 100), QColor(Qt::red));

    tile.tileSize = QSize(64, 128);
    icon.save(png(10, 10, Qt::blue));
    ASSERT_TRUE(waitFor([&] { return tile.displays == 3; }));
    ASSERT_EQ(shown().size(), QSize(64, 128)) << "the tile's size at the moment of the update";
    EXPECT_EQ(shown().pixelColor(32, 64), QColor(Qt::blue));
    EXPECT_EQ(shown().pixelColor(32, 10).alpha(), 0);

    struct Case {
        const char* name;
        std::optional<QByteArray> bytes;
    };
    const Case gone[] = {{"removed", std::nullopt}, {"not an image", "hello"}, {"broken", png(9, 9, Qt::red).left(30)}};
    for (const Case& c : gone) {
        int displays = tile.displays;
        icon.save(png(5, 5, Qt::green));
        ASSERT_TRUE(waitFor([&] { return tile.displays == displays + 1; }));
        ASSERT_TRUE(tile.content.has_value());
        displays = tile.displays;
        icon.save(c.bytes);
        ASSERT_TRUE(waitFor([&] { return tile.displays == displays + 1; })) << c.name;
        EXPECT_EQ(tile.content, std::nullopt) << c.name << ": the normal icon, not an empty tile";
    }
}

TEST_F(DockTilePlugInTest, OneObserverWhileAttachedNoneAfterDetaching)
{
    ASSERT_TRUE(loader.isLoaded()) << loader.error().toStdString();
    loader.attach(&tile);
    loader.attach(&tile);
    EXPECT_EQ(tile.displays, 2);

    icon.save(png(4, 4, Qt::red));
    ASSERT_TRUE(waitFor([&] { return counter.count == 1; }));
    DockTileIcon::announce(); // a marker: every update of the save has arrived once it has
    ASSERT_TRUE(waitFor([&] { return counter.count == 2; }));
    EXPECT_EQ(tile.displays, 4) << "one update per change, not one per attach";

    loader.attach(nullptr);
    icon.save(std::nullopt);
    DockTileIcon::announce();
    ASSERT_TRUE(waitFor([&] { return counter.count == 4; }));
    EXPECT_EQ(tile.displays, 4);
    EXPECT_TRUE(tile.content.has_value()) << "detaching leaves what the tile showed";
}

} // namespace

#include "DockTileIconTests.moc"
