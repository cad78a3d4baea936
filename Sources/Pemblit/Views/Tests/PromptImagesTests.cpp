/*
 * Checks how prompt images are grouped under headings, shown as tiles, opened and decoded. The
 * grouping and tile tests work on values built in place, while the CaptureFiles tests lay out a
 * temporary captures folder on disk and point ImageOpener at it. ImageCache answers from memory
 * and reads in the background, so its tests ask for a path, pump the event loop until the path
 * stops loading, and only then look at the result. The captures folder, the opener and the
 * environment are shared by the whole process, so whatever a test changes there is put back
 * afterwards.
 */
#include "ViewsTestSupport.h"

#include "Pemblit/Views/AttachmentTile.h"
#include "Pemblit/Views/ImageCache.h"
#include "Pemblit/Views/ImageOpener.h"
#include "Pemblit/Views/PictureButton.h"
#include "Pemblit/Views/PromptImageTile.h"
#include "Pemblit/Views/PromptImages.h"
#include "Support/FifoTrap.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

using namespace Pemblit;
using namespace Pemblit::viewtests;
using Group = PromptImages::Group;

namespace {

// Only the group varies, as grouping depends on it; the other optional fields stay empty, and the
// tiles built from these images expect no picture.
PromptImage image(std::optional<std::string> group)
{
    return PromptImage{"label", std::nullopt, std::move(group), std::nullopt};
}

} // namespace

// A group holds positions in the input, not the images: five images with three different headings
// in a row give {0, 1}, {2, 3} and {4}.
TEST(PromptImageGroups, AdjacentEqualHeadingsShareAGroup)
{
    // The parts are split by a middle dot. The text ends in a full stop and an ellipsis, which the
    // heading turns into three plain dots.
    const std::string loop = "Mark 1 \u00B7 loop \u00B7 Good things take a little room.\u2026";
    const std::vector<PromptImage> images = {image("Screenshots"), image("Screenshots"), image(loop), image(loop),
                                             image("Mark 2 \u00B7 arrow \u00B7 your for")};
    EXPECT_EQ(PromptImages::groups(images),
              (std::vector<Group>{{"Screenshots", {0, 1}},
                                  {"Mark 1: loop \"Good things take a little room...\"", {2, 3}},
                                  {"Mark 2: arrow \"your for\"", {4}}}));
    // Equal headings apart from each other stay apart.
    EXPECT_EQ(PromptImages::groups({image("A"), image("B"), image("A")}).size(), 3u);
    // One image without a group puts them all under no heading.
    EXPECT_EQ(PromptImages::groups({image("A"), image(std::nullopt), image("A")}),
              (std::vector<Group>{{std::nullopt, {0, 1, 2}}}));
    // No images give no groups at all, not one group without a heading.
    EXPECT_TRUE(PromptImages::groups({}).empty());
}

TEST(PromptImageGroups, Headings)
{
    const std::string dot = " \u00B7 ";
    // Only "Mark", a number and a separated shape are rewritten; "Mark x", "Step 1" and "Mark 1
    // loop" come back as they are. The text is all that follows the second separator, so "a · b"
    // stays whole. An unknown shape such as "zigzag" becomes "mark" and moves into the quotes with
    // its text. Punctuation and spaces before a closing ellipsis go, so "wait!? …" becomes
    // "wait...", but a full stop without an ellipsis stays.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Screenshots", "Screenshots"},
        {"Mark 2" + dot + "arrow", "Mark 2: arrow"},
        {"Mark 3" + dot + "cross-out" + dot + "Sign up now.\u2026", "Mark 3: cross-out \"Sign up now...\""},
        {"Mark 3" + dot + "strike" + dot + "Ends with a stop.", "Mark 3: strike-through \"Ends with a stop.\""},
        {"Mark 4" + dot + "zigzag" + dot + "text", "Mark 4: mark \"zigzag" + dot + "text\""},
        {"Mark 5" + dot + "underline" + dot + "a" + dot + "b", "Mark 5: underline \"a" + dot + "b\""},
        {"Mark 6" + dot + "loop" + dot + "wait!? \u2026", "Mark 6: loop \"wait...\""},
        {"Mark x" + dot + "loop", "Mark x" + dot + "loop"},
        {"Step 1" + dot + "loop", "Step 1" + dot + "loop"},
        {"Mark 1 loop", "Mark 1 loop"},
    };
    for (const auto& [group, heading] : cases)
        EXPECT_EQ(PromptImages::heading(group), heading) << group;
}

// Seven tiles fill three rows only with three to a row: two would need four rows, and four would
// need two.
TEST(PromptImageGroups, SevenImagesFillThreeRows)
{
    std::vector<PromptImage> images(7, image("Screenshots"));
    PromptImages view(images);
    view.resize(480, view.sizeHint().height());
    view.show();
    // The tiles get their places when the pending layout events run; before that their y() says
    // nothing about rows.
    QCoreApplication::processEvents();
    QList<PromptImageTile*> tiles = view.findChildren<PromptImageTile*>();
    ASSERT_EQ(tiles.size(), 7);
    // Tiles of one row share a y, so the number of distinct values is the number of rows. A set is
    // sorted, so its ends are the smallest and largest tile number.
    std::set<int> rows, numbers;
    for (PromptImageTile* t : tiles) {
        rows.insert(t->y());
        numbers.insert(t->number());
        EXPECT_EQ(t->picture()->unavailableText(), "Image unavailable");
        EXPECT_FALSE(t->picture()->loaded());
    }
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 7);
}

TEST(AttachmentTiles, SymbolAndLabelFollowTheKind)
{
    AttachmentTile mark(EditAttachment{0, std::nullopt, std::nullopt, "mark", 2}, "Mark 2");
    EXPECT_EQ(mark.symbol(), "pencil");
    EXPECT_EQ(mark.picture()->accessibleName(), "Open mark");
    // An attachment without a kind is treated as a screenshot.
    for (std::optional<std::string> kind : {std::optional<std::string>("screenshot"), std::optional<std::string>()}) {
        AttachmentTile shot(EditAttachment{1, std::nullopt, std::nullopt, kind, std::nullopt}, "Start of request");
        EXPECT_EQ(shot.symbol(), "photo");
        EXPECT_EQ(shot.picture()->accessibleName(), "Open screenshot");
        EXPECT_EQ(shot.picture()->unavailableText(), "Screenshot unavailable");
    }
}

// Gives each test a fresh captures folder with one real picture and several entries that look like
// pictures by name but must be refused.
class CaptureFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        captures = root.path() + "/captures";
        std::filesystem::create_directories(captures);
        ImageOpener::setCapturesFolder(QString::fromStdString(captures));
        // Records the file instead of starting a viewer; true reports that it was opened.
        ImageOpener::setOpener([this](const QUrl& url) {
            opened.push_back(url.toLocalFile().toStdString());
            return true;
        });
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(QString::fromStdString(captures + "/mark.png"));
        // A valid picture, so only its place outside the folder can be the reason it is refused.
        // The link made below leads to this same file.
        picture.save(QString::fromStdString(root.path() + "/outside.png"));
        root.write("captures/notes.png", "not a picture");
        std::filesystem::create_directories(captures + "/folder.png");
        std::filesystem::create_symlink(root.path() + "/outside.png", captures + "/link.png");
    }
    // Both settings outlive the fixture. Left in place, they would send later tests to this folder
    // and to a lambda that holds a destroyed fixture.
    void TearDown() override
    {
        ImageOpener::setCapturesFolder(std::nullopt);
        ImageOpener::setOpener({});
    }
    pemblit::testsupport::TemporaryFolder root{"pemblit-captures"};
    std::string captures;
    // Local paths handed to the opener, in order.
    std::vector<std::string> opened;
};

TEST_F(CaptureFiles, OnlyRegularPicturesInsideTheCapturesFolderOpen)
{
    struct Case {
        std::string path;
        bool opens;
    };
    // The second path begins with the captures folder as text but climbs out of it, so comparing
    // prefixes is not enough. "captures/mark.png" is refused because it is relative.
    const std::vector<Case> cases = {
        {captures + "/mark.png", true},
        {captures + "/../outside.png", false},
        {root.path() + "/outside.png", false},
        {captures + "/link.png", false},
        {captures + "/notes.png", false},
        {captures + "/folder.png", false},
        {captures + "/missing.png", false},
        {"captures/mark.png", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // The list belongs to the fixture and would otherwise still hold the file of an earlier
        // case.
        opened.clear();
        // An empty message means success. A refusal needs both a message and no call to the
        // opener.
        const QString message = ImageOpener::open(QString::fromStdString(c.path));
        EXPECT_EQ(message.isEmpty(), c.opens) << c.path;
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.path} : std::vector<std::string>{}) << c.path;
    }
}

TEST_F(CaptureFiles, PicturesDecodeOffTheMainThreadOnce)
{
    ImageCache cache;
    const QString path = QString::fromStdString(captures + "/mark.png");
    int loaded = 0;
    // Adds 1 for this path and 0 for any other.
    QObject::connect(&cache, &ImageCache::loaded, [&](const QString& p) { loaded += p == path; });
    // Asking for the status of a path not seen before also starts its read, so no ask() is needed
    // here.
    EXPECT_EQ(cache.status(path), ImageCache::Status::loading);
    QElapsedTimer timer;
    timer.start();
    // The result reaches this thread through the event loop, so sleeping alone would never end the
    // wait. Five seconds bound it if nothing arrives.
    while (cache.status(path) == ImageCache::Status::loading && timer.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_EQ(cache.status(path), ImageCache::Status::ready);
    EXPECT_EQ(loaded, 1);
    // Removing the file changes nothing: what was read is kept, no disk read per repaint.
    std::filesystem::remove(captures + "/mark.png");
    ASSERT_TRUE(cache.image(path));
    EXPECT_EQ(cache.image(path)->size(), QSize(8, 8));
    // imageNow() answers without pumping the loop, and its failure is remembered: the next status
    // is missing, not loading.
    EXPECT_EQ(cache.imageNow(QString::fromStdString(captures + "/notes.png")), std::nullopt);
    EXPECT_EQ(cache.status(QString::fromStdString(captures + "/notes.png")), ImageCache::Status::missing);
}

namespace {

// Pumps the loop until none of `paths` is loading any more, 20 s at most.
bool settle(ImageCache& cache, const std::vector<QString>& paths)
{
    // A read that hangs then fails the test instead of stalling the whole run.
    QDeadlineTimer deadline(20000);
    auto loading = [&] {
        return std::any_of(paths.begin(), paths.end(),
                           [&](const QString& p) { return cache.status(p) == ImageCache::Status::loading; });
    };
    while (loading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked afresh, so a read that ended in the last round before the deadline still counts as
    // settled.
    return !loading();
}

} // namespace

TEST_F(CaptureFiles, OnlyRegularPicturesInsideTheCapturesFolderDecode)
{
    // Sixteen attachments that would block a careless reader for good: the picture after them
    // still loads.
    std::vector<std::unique_ptr<pemblit::testsupport::FifoTrap>> fifos;
    // Opening a FIFO for reading normally waits until something opens it for writing, so one
    // careless open would hold its thread.
    for (int i = 0; i < 16; ++i)
        fifos.push_back(std::make_unique<pemblit::testsupport::FifoTrap>(captures + "/fifo" + std::to_string(i) + ".jpg"));
    // Reading /dev/zero never reaches an end.
    std::filesystem::create_symlink("/dev/zero", captures + "/zero.jpg");
    // One byte over the limit. Growing an empty file sets its size without writing that much data.
    std::filesystem::resize_file(root.write("captures/huge.jpg", ""), ImageCache::fileLimit + 1);
    std::vector<std::string> refused = {captures + "/../outside.png", root.path() + "/outside.png",
                                        captures + "/link.png",       captures + "/notes.png",
                                        captures + "/folder.png",     captures + "/missing.png",
                                        captures + "/zero.jpg",       "/dev/zero",
                                        captures + "/huge.jpg",       "captures/mark.png"};
    for (const auto& fifo : fifos)
        refused.push_back(fifo->path());

    ImageCache cache;
    std::vector<QString> paths;
    for (const std::string& path : refused)
        paths.push_back(QString::fromStdString(path));
    paths.push_back(QString::fromStdString(captures + "/mark.png"));
    // All are asked for before any waiting, with the good picture last, so it has to get past
    // every refused one.
    for (const QString& path : paths)
        cache.ask(path);
    ASSERT_TRUE(settle(cache, paths));
    for (const std::string& path : refused)
        EXPECT_EQ(cache.status(QString::fromStdString(path)), ImageCache::Status::missing) << path;
    EXPECT_EQ(cache.status(paths.back()), ImageCache::Status::ready);
    for (const auto& fifo : fifos)
        EXPECT_EQ(fifo->rescued(), 0) << fifo->path();
}

TEST_F(CaptureFiles, KeptPicturesAreBoundedByBytesLeastRecentlyUsedFirst)
{
    // Four bytes a pixel make 40,000 bytes a picture. The limit is 100,000, so two pictures fit
    // (80,000) and a third (120,000) pushes one out.
    const qint64 one = 100 * 100 * 4;
    ImageCache cache(nullptr, 2 * one + one / 2);
    std::vector<QString> paths;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        QImage picture(100, 100, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        paths.push_back(QString::fromStdString(captures + "/" + name));
        picture.save(paths.back());
    }
    const QString &a = paths[0], &b = paths[1], &c = paths[2];
    cache.ask(a);
    cache.ask(b);
    ASSERT_TRUE(settle(cache, {a, b}));
    EXPECT_EQ(cache.bytes(), 2 * one);
    ASSERT_TRUE(cache.image(a)); // a is now more recent than b
    cache.ask(c);
    ASSERT_TRUE(settle(cache, {c}));
    EXPECT_EQ(cache.bytes(), 2 * one);
    // The two kept pictures are checked before b, because asking for b's status starts a read that
    // pushes one of them out again.
    EXPECT_EQ(cache.status(a), ImageCache::Status::ready);
    EXPECT_EQ(cache.status(c), ImageCache::Status::ready);
    // The one let go is read again when next asked for.
    EXPECT_EQ(cache.status(b), ImageCache::Status::loading);
    ASSERT_TRUE(settle(cache, {b}));
    EXPECT_EQ(cache.status(b), ImageCache::Status::ready);
    EXPECT_LE(cache.bytes(), 2 * one + one / 2);
}

TEST_F(CaptureFiles, APictureWrittenAfterItWasAskedForShowsWhenAskedAgain)
{
    ImageCache cache;
    const QString path = QString::fromStdString(captures + "/later.png");
    cache.ask(path);
    ASSERT_TRUE(settle(cache, {path}));
    EXPECT_EQ(cache.status(path), ImageCache::Status::missing);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    picture.save(path);
    EXPECT_EQ(cache.status(path), ImageCache::Status::missing) << "a repaint does not read the disk";
    // ask() reads a missing path again, while status() keeps giving the remembered answer.
    cache.ask(path);
    ASSERT_TRUE(settle(cache, {path}));
    ASSERT_TRUE(cache.image(path));
    EXPECT_EQ(cache.image(path)->pixelColor(4, 4), QColor(Qt::green));
}

TEST(CapturesFolder, FollowsTheHelpersDataFolder)
{
    const QByteArray old = qgetenv("PEMBLIT_DATA_DIR");
    // qgetenv() gives an empty array for an unset variable as well as an empty one, so this flag
    // decides between restoring and unsetting.
    const bool had = qEnvironmentVariableIsSet("PEMBLIT_DATA_DIR");
    qputenv("PEMBLIT_DATA_DIR", "/data/p");
    EXPECT_EQ(ImageOpener::capturesFolder(), "/data/p/captures");
    if (had)
        qputenv("PEMBLIT_DATA_DIR", old);
    else
        qunsetenv("PEMBLIT_DATA_DIR");
}
