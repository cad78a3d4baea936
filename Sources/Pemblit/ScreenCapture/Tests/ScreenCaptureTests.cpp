#include "Pemblit/ScreenCapture/ScreenCapture.h"

#include "Pemblit/Ink/InkGeometry.h"
#include "PemblitCore/JS/JSON.h"
#include "Support/TemporaryFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include "AppSupport/EventLoopWait.h"
#include "AppSupport/TestApplication.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <map>

using namespace Pemblit;
using namespace std::chrono_literals;
using pemblit::JSObject;
using pemblit::JSValue;

namespace {

// Runs the event loop until the flag is set (the work completes on pool threads, not on a timer).
void waitFor(const bool& flag)
{
    ASSERT_TRUE(pemblit::testsupport::pumpUntil([&] { return flag; }, 20000));
}

QFont screenFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    return font;
}

// A light screen with black text, its baseline starting at `at`.
QImage screenWithText(QSize size, const QString& text, QPoint at, int pixelSize = 16)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 250));
    QPainter painter(&image);
    painter.setFont(screenFont(pixelSize));
    painter.setPen(Qt::black);
    painter.drawText(at, text);
    return image;
}

// A screen source whose grabs the test completes by hand.
class FakeSource : public ScreenSource {
public:
    bool granted = true;
    std::vector<Display> screens = {{7, QRectF(0, 0, 1280, 800), 1280, 1},
                                    {8, QRectF(1280, 0, 2560, 1440), 5120, 2}};
    std::optional<QPointF> mouse = QPointF(640, 400);
    std::vector<std::function<void(Grab)>> pending;
    std::vector<QSize> sizes;
    std::vector<Filter> filters;
    QString title = QStringLiteral("Firefox");

    bool accessGranted() override { return granted; }
    std::vector<Display> displays() override { return screens; }
    std::optional<QPointF> pointer() override { return mouse; }
    void grab(const Display&, QSize size, const Filter& filter, std::function<void(Grab)> done) override
    {
        sizes.push_back(size);
        filters.push_back(filter);
        pending.push_back(std::move(done));
    }
    QString frontmostTitle() override { return title; }

    void complete(const QImage& image)
    {
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done({image, {}});
    }
    void fail(const QString& error)
    {
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done({std::nullopt, error});
    }
};

struct Harness {
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    ScreenCapture capture{source};
    double now = 1'000'000;
    std::vector<JSObject> messages;
    QStringList errors;

    Harness()
    {
        testApplication();
        capture.clock = [this] { return now; };
        capture.onMessage = [this](const JSObject& m) { messages.push_back(m); };
        capture.onError = [this](const QString& e) { errors << e; };
    }
    // Completes the oldest grab and waits until the capture is over.
    void completeCapture(const QImage& image)
    {
        source->complete(image);
        pemblit::testsupport::pumpUntil([this] { return !capture.busy(); }, 20000);
    }
};

QString text(const JSValue& v) { return v.stringValue() ? QString::fromStdString(v.stringValue()->utf8()) : QString(); }

QImage decoded(const JSValue& v) { return QImage::fromData(QByteArray::fromBase64(text(v).toUtf8()), "JPEG"); }

QStringList texts(const JSValue& v)
{
    QStringList out;
    if (const pemblit::JSArray* a = v.arrayValue())
        for (const JSValue& e : *a)
            out << text(e);
    return out;
}

// A Retina-like display of 1280 × 800 points at ratio 2, with one line of text whose word boxes (in
// points) the test knows.
struct TextScreen {
    QImage image;
    std::map<QString, QRectF> words; // in points
    static constexpr const char* line = "Rename this button to Continue";

    explicit TextScreen(QPointF origin = {400, 400}, const QString& text = line)
    {
        testApplication();
        const QPoint at = (origin * 2).toPoint();
        image = screenWithText({2560, 1600}, text, at, 32);
        const QFontMetrics metrics(screenFont(32));
        int x = at.x();
        for (const QString& w : text.split(' ')) {
            const QRectF box = QRectF(metrics.tightBoundingRect(w).translated(x, at.y()));
            words[w] = QRectF(box.topLeft() / 2, box.size() / 2);
            x += metrics.horizontalAdvance(w + ' ');
        }
    }
};

InkStroke stroke(const InkPoints& points, const QString& request = "r1", int number = 1)
{
    InkStroke s;
    s.id = QUuid::createUuid();
    s.request = request;
    s.number = number;
    s.displayID = 7;
    s.display = QRectF(0, 0, 1280, 800);
    s.points = points;
    s.startedAt = 5000;
    s.endedAt = 5400;
    return s;
}

InkPoints across(const QRectF& word, double y)
{
    InkPoints out;
    for (double x = word.left() - 2; x <= word.right() + 2; x += 3)
        out.push_back({x, y});
    return out;
}

} // namespace

TEST(ScreenCapture, StartReportsMissingAccessAndMissingDisplays)
{
    Harness h;
    h.source->granted = false;
    h.capture.start();
    EXPECT_FALSE(h.capture.running());
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_TRUE(h.errors[0].contains("granted screen capture"));
    h.source->granted = true;
    h.source->screens.clear();
    h.capture.start();
    EXPECT_FALSE(h.capture.running());
    EXPECT_TRUE(h.errors[1].contains("no available displays"));
}

TEST(ScreenCapture, CapturesOnlyWhileSpeakingAtMostEvery700ms)
{
    Harness h;
    h.capture.start();
    ASSERT_TRUE(h.capture.running());
    h.capture.tick();
    EXPECT_TRUE(h.source->pending.empty()); // silent: no screenshot
    h.capture.isSpeaking = true;
    h.capture.capture(); // speech start captures at once
    ASSERT_EQ(h.source->pending.size(), 1u);
    EXPECT_EQ(h.capture.lastCaptureAt, h.now);
    h.completeCapture(screenWithText({1280, 800}, "Quarterly report draft", {520, 405}));
    ASSERT_EQ(h.messages.size(), 1u);
    h.now += 600;
    h.capture.tick();
    EXPECT_TRUE(h.source->pending.empty());
    h.now += 100;
    h.capture.tick();
    EXPECT_EQ(h.source->pending.size(), 1u);
    h.now += 800;
    h.capture.tick(); // still busy with the last one: nothing new
    EXPECT_EQ(h.source->pending.size(), 1u);
}

TEST(ScreenCapture, ScreenMessageDescribesTheDisplayUnderThePointer)
{
    Harness h;
    bool inkAsked = false;
    h.capture.inkOn = [&](uint32_t id) {
        inkAsked = id == 7;
        return std::vector<InkStroke>{};
    };
    h.capture.start();
    h.capture.isSpeaking = true;
    h.capture.capture();
    ASSERT_EQ(h.source->sizes.at(0), QSize(1280, 800));
    EXPECT_FALSE(h.source->filters.at(0).editsItself);
    h.completeCapture(screenWithText({1280, 800}, "Quarterly report draft", {520, 405}));
    ASSERT_EQ(h.messages.size(), 1u);
    const JSObject& m = h.messages[0];
    EXPECT_EQ(text(m["type"]), "screen");
    EXPECT_EQ(m["at"], JSValue(1'000'000.0));
    EXPECT_EQ(text(m["title"]), "Firefox");
    EXPECT_EQ(m["viewport"], JSValue(JSObject{{"width", 1280}, {"height", 800}}));
    EXPECT_EQ(m["display"], JSValue(JSObject{{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 800}}));
    EXPECT_EQ(m["nearbyText"], JSValue(std::vector<JSValue>{JSValue("Quarterly report draft")}));
    const QByteArray jpeg = QByteArray::fromBase64(QByteArray::fromStdString(text(m["data"]).toStdString()));
    EXPECT_EQ(QImage::fromData(jpeg, "JPEG").size(), QSize(1280, 800));
    EXPECT_TRUE(inkAsked);

    // On the 5120-pixel display to the right the shot is 2048 wide, and no title means "Screen".
    h.source->mouse = QPointF(2000, 300);
    h.source->title.clear();
    h.now += 1000;
    h.capture.tick();
    ASSERT_EQ(h.source->sizes.at(1), QSize(2048, 1152));
    h.completeCapture(QImage(2048, 1152, QImage::Format_RGB32));
    ASSERT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(text(h.messages[1]["title"]), "Screen");
    EXPECT_EQ(h.messages[1]["display"], JSValue(JSObject{{"x", 1280}, {"y", 0}, {"width", 2560}, {"height", 1440}}));
}

TEST(ScreenCapture, StopDuringACaptureDropsItsResult)
{
    Harness h;
    h.capture.start();
    h.capture.isSpeaking = true;
    h.capture.capture();
    h.capture.stop();
    EXPECT_FALSE(h.capture.isSpeaking);
    EXPECT_EQ(h.capture.lastCaptureAt, 0);
    h.completeCapture(screenWithText({1280, 800}, "Hello", {600, 400}));
    EXPECT_TRUE(h.messages.empty());
    EXPECT_FALSE(h.capture.busy());
    EXPECT_TRUE(h.errors.isEmpty());
}

TEST(ScreenCapture, FailedGrabStopsCaptureWithAnError)
{
    Harness h;
    h.capture.start();
    h.capture.isSpeaking = true;
    h.capture.capture();
    h.source->fail("the X server returned no image");
    EXPECT_FALSE(h.capture.running());
    EXPECT_FALSE(h.capture.busy());
    EXPECT_EQ(h.errors, QStringList{"Could not capture the current screen: the X server returned no image"});
}

TEST(ScreenCapture, PointerOffEveryDisplayIsReported)
{
    Harness h;
    h.capture.start();
    h.source->mouse = QPointF(-50, -50);
    h.capture.capture();
    EXPECT_TRUE(h.source->pending.empty());
    EXPECT_FALSE(h.capture.busy());
    EXPECT_EQ(h.errors, QStringList{"Screen access is allowed, but Pemblit couldn’t tell which display is in use."});
}

TEST(ScreenCapture, ACaptureThatNeverCompletesDoesNotBlockTheRest)
{
    Harness h;
    h.capture.start();
    h.capture.isSpeaking = true;
    h.capture.capture(); // this grab never comes back
    ASSERT_TRUE(h.capture.busy());
    h.now += ScreenCapture::stuckAfter - 1;
    h.capture.tick();
    EXPECT_EQ(h.source->pending.size(), 1u);
    h.now += 1;
    h.capture.tick();
    ASSERT_EQ(h.source->pending.size(), 2u);
    // The late first grab is ignored; the second one is sent.
    h.source->complete(screenWithText({1280, 800}, "stale", {600, 400}));
    h.completeCapture(screenWithText({1280, 800}, "fresh", {600, 400}));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0]["nearbyText"], JSValue(std::vector<JSValue>{JSValue("fresh")}));
}

TEST(ScreenCapture, SelfEditingKeepsOrdinaryWindowsOnly)
{
    const std::vector<OwnWindow> own = {{1, OwnWindow::Kind::window, QRectF(0, 0, 900, 700)},
                                        {2, OwnWindow::Kind::pet, QRectF(1000, 600, 120, 120)},
                                        {3, OwnWindow::Kind::overlay, QRectF(0, 0, 1280, 800)}};
    EXPECT_TRUE(OwnWindow::shown(own, false, QRectF(0, 0, 1280, 800)).empty());
    EXPECT_EQ(OwnWindow::shown(own, true, std::nullopt), std::vector<uint32_t>{1});
    EXPECT_EQ(OwnWindow::shown(own, true, QRectF(1050, 650, 10, 10)), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(OwnWindow::shown(own, true, QRectF(10, 10, 10, 10)), std::vector<uint32_t>{1});
}

TEST(ScreenCapture, RecognisesItsOwnSourceFolder)
{
    pemblit::testsupport::TemporaryFolder folder;
    const QString root = QString::fromStdString(folder.path());
    EXPECT_FALSE(ScreenCapture::isPemblitSource(QString()));
    EXPECT_FALSE(ScreenCapture::isPemblitSource(root)); // no manifest
    auto write = [](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(root + "/CMakeLists.txt", "project(Other)\nadd_executable(PemblitHelper main.cpp)\n");
    EXPECT_FALSE(ScreenCapture::isPemblitSource(root));
    write(root + "/Sources/Pemblit/App/CMakeLists.txt", "add_executable( Pemblit WIN32 main.cpp)\n");
    EXPECT_TRUE(ScreenCapture::isPemblitSource(root));
    EXPECT_TRUE(ScreenCapture::isPemblitSource(QStringLiteral(PEMBLIT_SOURCE_DIR)) ==
                QFile::exists(QStringLiteral(PEMBLIT_SOURCE_DIR "/Sources/Pemblit/App/CMakeLists.txt")));
}

TEST(ScreenCapture, AManifestThatIsAFifoOrADeviceIsNotOwnSourceAndHoldsNothing)
{
    for (const bool fifo : {true, false}) {
        pemblit::testsupport::TemporaryFolder folder;
        const std::string manifest = folder / "CMakeLists.txt";
        ASSERT_EQ(fifo ? ::mkfifo(manifest.c_str(), 0600) : ::symlink("/dev/zero", manifest.c_str()), 0);
        std::future<bool> own = std::async(std::launch::async, [&] {
            return ScreenCapture::isPemblitSource(QString::fromStdString(folder.path()));
        });
        const bool ended = own.wait_for(10s) == std::future_status::ready;
        if (!ended && fifo)
            ::close(::open(manifest.c_str(), O_WRONLY | O_NONBLOCK)); // lets the reader go
        ASSERT_TRUE(ended) << (fifo ? "FIFO" : "/dev/zero") << ": the read waited";
        EXPECT_FALSE(own.get());
    }
}

namespace {

struct MarkHarness : Harness {
    MarkHarness() { source->screens = {{7, QRectF(0, 0, 1280, 800), 2560, 2}}; }
    std::optional<ScreenCapture::MarkResult> run(const std::vector<InkStroke>& mark, const std::vector<InkStroke>& marks,
                                                 const QImage& screen)
    {
        bool done = false;
        std::optional<ScreenCapture::MarkResult> result;
        capture.captureMark(mark, marks, [&](std::optional<ScreenCapture::MarkResult> r) {
            result = std::move(r);
            done = true;
        });
        if (!source->pending.empty())
            source->complete(screen);
        waitFor(done);
        return result;
    }
};

} // namespace

TEST(MarkCapture, StrikeThroughAWordBuildsTheMarkMessage)
{
    MarkHarness h;
    TextScreen screen;
    const QRectF button = screen.words.at("button");
    InkStroke s = stroke(across(button, button.center().y()));
    const auto result = h.run({s}, {s}, screen.image);
    ASSERT_TRUE(result);
    EXPECT_EQ(h.source->sizes.at(0), QSize(2560, 1600)); // full pixel resolution
    ASSERT_TRUE(h.source->filters.at(0).mark);
    const JSObject& m = result->message;
    EXPECT_EQ(text(m["type"]), "mark");
    EXPECT_EQ(text(m["requestId"]), "r1");
    EXPECT_EQ(m["number"], JSValue(1));
    EXPECT_EQ(m["at"], JSValue(5400));
    EXPECT_EQ(m["startedAt"], JSValue(5000));
    EXPECT_EQ(text(m["title"]), "Firefox");
    EXPECT_EQ(text(m["shape"]), "strike");
    EXPECT_EQ(texts(m["nearbyText"]), QStringList{"button"});
    EXPECT_EQ(texts(m["lineText"]), QStringList{TextScreen::line});
    EXPECT_FALSE(m.has("arrow"));
    EXPECT_EQ(m["display"], JSValue(JSObject{{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 800}}));
    EXPECT_EQ(m["bounds"], JSValue(ScreenCapture::frame(InkGeometry::bounds(s.points))));
    // Close-ups of 360 × 240 points at ratio 2; the whole display scaled to 2048 on its longer side.
    const QImage data = decoded(m["data"]), plain = decoded(m["plain"]), frame = decoded(m["frame"]);
    EXPECT_EQ(data.size(), QSize(720, 480));
    EXPECT_EQ(plain.size(), QSize(720, 480));
    EXPECT_EQ(frame.size(), QSize(2048, 1280));
    data.save(QStringLiteral(PEMBLIT_BINARY_DIR "/mark-data.png"));
    frame.save(QStringLiteral(PEMBLIT_BINARY_DIR "/mark-frame.png"));
    // The ink is in "data" and "frame" but not in "plain".
    const QRectF crop = InkGeometry::closeUp(InkGeometry::bounds(s.points), s.display);
    const QPoint onInk = ((QPointF(button.center().x(), button.center().y()) - crop.topLeft()) * 2).toPoint();
    EXPECT_GT(data.pixelColor(onInk).red() - data.pixelColor(onInk).green(), 60);
    EXPECT_LT(plain.pixelColor(onInk).red() - plain.pixelColor(onInk).green(), 30);
    const QPoint onFrame = (button.center() * 1.6).toPoint();
    EXPECT_GT(frame.pixelColor(onFrame).red() - frame.pixelColor(onFrame).green(), 60);
    // The badge sits inside the display and off the text line.
    EXPECT_EQ(result->badge.size(), QSizeF(18, 18));
    EXPECT_FALSE(result->badge.intersects(button));
}

TEST(MarkCapture, TextLeftOfTheCloseUpStillReachesTheLine)
{
    MarkHarness h;
    const QString long_ = QStringLiteral("Rename this button to Continue and then save every open document");
    TextScreen screen({40, 400}, long_);
    // A short strike on the last word: the close-up (360 wide) misses "Rename", the strip does not.
    const QRectF last = screen.words.at("document");
    InkStroke s = stroke(across(last, last.center().y()));
    const QRectF crop = InkGeometry::closeUp(InkGeometry::bounds(s.points), s.display);
    ASSERT_GT(crop.left(), screen.words.at("Rename").right());
    const auto result = h.run({s}, {s}, screen.image);
    ASSERT_TRUE(result);
    EXPECT_EQ(texts(result->message["nearbyText"]), QStringList{"document"});
    EXPECT_EQ(texts(result->message["lineText"]), QStringList{long_});
}

TEST(MarkCapture, ArrowBetweenWordsCarriesBothEnds)
{
    MarkHarness h;
    TextScreen screen;
    const QRectF from = screen.words.at("Continue"), to = screen.words.at("Rename");
    const QPointF tail(from.center().x(), from.center().y()), head(to.right() + 4, to.center().y());
    InkPoints points;
    for (double x = tail.x(); x >= head.x(); x -= 4)
        points.push_back({x, tail.y()});
    points.push_back(head);
    for (QPointF p : {QPointF(head.x() + 20, head.y() - 20), head, QPointF(head.x() + 20, head.y() + 20)})
        points.push_back(p);
    InkStroke s = stroke(points);
    const auto result = h.run({s}, {s}, screen.image);
    ASSERT_TRUE(result);
    const JSObject& m = result->message;
    EXPECT_EQ(text(m["shape"]), "arrow");
    EXPECT_EQ(texts(m["nearbyText"]), (QStringList{"Rename", "Continue"}));
    ASSERT_TRUE(m.has("arrow"));
    EXPECT_EQ(texts(m["arrow"]["head"]["text"]), QStringList{"Rename"});
    EXPECT_EQ(texts(m["arrow"]["tail"]["text"]), QStringList{"Continue"});
    EXPECT_EQ(m["arrow"]["tail"]["x"], JSValue(tail.x()));
}

TEST(MarkCapture, SecondMarkBadgeAvoidsTheFirst)
{
    MarkHarness h;
    TextScreen screen;
    const QRectF word = screen.words.at("this");
    InkStroke first = stroke(across(word, word.bottom() + 2));
    const auto one = h.run({first}, {first}, screen.image);
    ASSERT_TRUE(one);
    first.badge = one->badge;
    InkStroke second = stroke(across(word, word.bottom() + 6), "r1", 2);
    const auto two = h.run({second}, {first, second}, screen.image);
    ASSERT_TRUE(two);
    EXPECT_FALSE(two->badge.intersects(one->badge));
}

TEST(MarkCapture, NothingComesBackForUnfinishedInkOrAMovedDisplay)
{
    MarkHarness h;
    TextScreen screen;
    InkStroke open = stroke({{100, 100}, {200, 100}});
    open.endedAt.reset();
    EXPECT_FALSE(h.run({open}, {open}, screen.image));
    InkStroke moved = stroke({{100, 100}, {200, 100}});
    moved.display = QRectF(0, 0, 1440, 900);
    EXPECT_FALSE(h.run({moved}, {moved}, screen.image));
    EXPECT_FALSE(h.run({}, {}, screen.image));
    h.source->granted = false;
    InkStroke fine = stroke({{100, 100}, {200, 100}});
    EXPECT_FALSE(h.run({fine}, {fine}, screen.image));
    EXPECT_TRUE(h.source->pending.empty());
}
