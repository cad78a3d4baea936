#include "Pemblit/Ink/InkOverlay.h"
#include "Pemblit/Ink/InkPanel.h"
#include "Pemblit/ScreenCapture/PetPanel.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"
#include "Pemblit/ScreenCapture/TextRecognition.h"
#include "Pemblit/ScreenCapture/X11ScreenSource.h"

#include "AppSupport/EventLoopWait.h"
#include "AppSupport/XTestInput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Pemblit;
using pemblit::JSObject;
using pemblit::JSValue;
using pemblit::testsupport::pumpUntil;

extern bool serverHasComposite; // see main.cpp

namespace {

QStringList texts(const JSValue& v)
{
    QStringList out;
    if (const pemblit::JSArray* a = v.arrayValue())
        for (const JSValue& e : *a)
            out << QString::fromStdString(e.stringValue()->utf8());
    return out;
}

void label(QWidget& w, const QString& text)
{
    auto* l = new QLabel(text, &w);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    l->setFont(font);
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(l);
    w.setStyleSheet(QStringLiteral("background: #202020; color: #f0f0f0;"));
}

// Starts another application (this program, see main.cpp) showing `text`; whether it is on screen.
bool showOtherWindow(QProcess& other, const QString& text)
{
    other.setProgram(QCoreApplication::applicationFilePath());
    other.setArguments({"--show-text", text});
    other.start();
    if (!other.waitForStarted())
        return false;
    QByteArray said;
    return pumpUntil([&] { return (said += other.readAllStandardOutput()).contains("shown"); });
}

// Notes every moment one of the own windows is off the screen (unmapped, transparent, its ink not drawn)
// while the loop runs.
class BlinkWatch : public QObject {
public:
    explicit BlinkWatch(std::vector<QWidget*> windows) : m_windows(std::move(windows))
    {
        for (QWidget* w : m_windows)
            w->installEventFilter(this);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start(5);
    }
    int blinks() const { return m_blinks; }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        m_blinks += e->type() == QEvent::Hide;
        look();
        return false;
    }

private:
    void look()
    {
        for (QWidget* w : m_windows) {
            const auto* ink = qobject_cast<InkPanel*>(w);
            m_blinks += !w->isVisible() || w->windowOpacity() < 1 || (ink && ink->hiddenForCapture());
        }
    }
    std::vector<QWidget*> m_windows;
    QTimer m_timer;
    int m_blinks = 0;
};

// The share of pixels in `area` that are lighter than `level`.
double lightShare(const QImage& image, QRect area, int level = 200)
{
    int light = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            light += qGray(image.pixel(x, y)) > level;
    return double(light) / (area.width() * area.height());
}

} // namespace

TEST(ScreenCaptureOnX, ScreenMessageReadsTheOtherWindowAndLeavesOwnWindowsOut)
{
    // Another application shows known text in the middle of the screen.
    QProcess other;
    ASSERT_TRUE(showOtherWindow(other, "Quarterly report draft"));

    // Our own windows sit on top of it: the pet right over the text, the main window in a corner.
    PetPanel pet(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    label(pet, QStringLiteral("PETSECRET"));
    pet.setGeometry(560, 370, 220, 60);
    QWidget main(nullptr, Qt::X11BypassWindowManagerHint);
    label(main, QStringLiteral("MAINWINDOW"));
    main.setGeometry(20, 20, 300, 80);
    pet.show();
    main.show();
    InkOverlay overlay;
    overlay.setPen(QStringLiteral("r1"));
    const uint32_t id = overlay.windows()[0]->displayID();
    const QRectF frame = overlay.windows()[0]->display();
    overlay.begin({900, 600}, id, frame);
    overlay.extend({1000, 640}); // a stroke in progress: its panel must stay
    QElapsedTimer settle;
    settle.start();
    pumpUntil([&] { return settle.elapsed() > 300; });
    const QImage before = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    before.save(QStringLiteral(PEMBLIT_BINARY_DIR "/capture-before.png"));

    // With Composite nothing of ours leaves the screen for a grab.
    BlinkWatch watch({&pet, &main, overlay.windows()[0]});
    ScreenCapture capture;
    std::vector<JSObject> messages;
    QStringList errors;
    capture.onMessage = [&](const JSObject& m) { messages.push_back(m); };
    capture.onError = [&](const QString& e) { errors << e; };
    capture.inkOn = [&](uint32_t display) { return overlay.book.liveStrokes(display); };
    bool started = false;
    capture.start([&] { started = true; });
    ASSERT_TRUE(started);
    ASSERT_TRUE(capture.running()) << errors.join("; ").toStdString();
    capture.isSpeaking = true;
    capture.capture();
    ASSERT_TRUE(pumpUntil([&] { return !messages.empty() || !errors.isEmpty(); }));
    ASSERT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    const JSObject& m = messages[0];
    const QStringList nearby = texts(m["nearbyText"]);
    const QImage shot =
        QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(m["data"].stringValue()->utf8())), "JPEG");
    shot.save(QStringLiteral(PEMBLIT_BINARY_DIR "/capture-screen.png"));
    ASSERT_FALSE(nearby.isEmpty());
    EXPECT_EQ(nearby[0], "Quarterly report draft");
    EXPECT_FALSE(nearby.join(' ').contains("PETSECRET"));
    EXPECT_FALSE(nearby.join(' ').contains("MAINWINDOW"));
    EXPECT_EQ(m["viewport"], JSValue(JSObject{{"width", 1280}, {"height", 800}}));
    EXPECT_EQ(m["title"].stringValue()->utf8(), "Screen"); // no window manager: nothing is active
    // Where the pet lies over the other window, the shot holds that window's white ground (above
    // its text), not the pet's dark one.
    EXPECT_GT(lightShare(shot, QRect(565, 373, 210, 10)), 0.98);
    EXPECT_LT(lightShare(before, QRect(565, 373, 210, 10)), 0.02); // the pet is on screen

    // The live ink is drawn into the shot, the own windows are back, the stroke is still going.
    const QColor ink = shot.pixelColor(950, 620);
    EXPECT_GT(ink.red() - ink.green(), 60);
    // A timed capture may be in flight by now: they come back once it is done too.
    EXPECT_TRUE(pumpUntil([&] { return pet.isVisible() && main.isVisible() && pet.windowOpacity() == 1.0; }));
    ASSERT_FALSE(overlay.book.strokes.empty());
    EXPECT_FALSE(overlay.book.strokes.back().endedAt);

    // Editing its own source, the application shows its main window, still not the pet. (Without a
    // compositor the window was unmapped for the first grab: let it map and paint again first.)
    capture.isSpeaking = false; // no more timed captures
    settle.restart();
    pumpUntil([&] { return settle.elapsed() > 300 && !capture.busy(); });
    const size_t sent = messages.size();
    capture.editsItself = [] { return true; };
    capture.capture();
    ASSERT_TRUE(pumpUntil([&] { return messages.size() > sent || !errors.isEmpty(); }));
    const QString own = texts(messages.back()["nearbyText"]).join(' ');
    QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(messages.back()["data"].stringValue()->utf8())), "JPEG")
        .save(QStringLiteral(PEMBLIT_BINARY_DIR "/capture-self.png"));
    EXPECT_TRUE(own.contains("MAINWINDOW")) << own.toStdString();
    EXPECT_FALSE(own.contains("PETSECRET")) << own.toStdString();
    EXPECT_TRUE(own.contains("Quarterly report draft")) << own.toStdString();
    if (serverHasComposite) {
        EXPECT_EQ(watch.blinks(), 0);
    }
    capture.stop();
    other.kill();
    other.waitForFinished();
}

TEST(ScreenCaptureOnX, MarkStruckThroughAWordOfAnotherWindow)
{
    QProcess other;
    ASSERT_TRUE(showOtherWindow(other, "Quarterly report draft"));

    // Where the word is, as the recogniser reads the screen now.
    QScreen* screen = QGuiApplication::primaryScreen();
    QRectF word;
    for (const TextLine& line : TextRecognition::textLines(screen->grabWindow(0).toImage(), true))
        for (const TextLine::Word& w : line.words)
            if (w.text == "report")
                word = w.rect;
    ASSERT_FALSE(word.isNull());

    InkOverlay overlay;
    std::vector<std::vector<InkStroke>> marks;
    overlay.onMarkEnded = [&](const std::vector<InkStroke>& m) { marks.push_back(m); };
    double now = 1e12;
    overlay.clock = [&] { return now; };
    overlay.setPen(QStringLiteral("r9"));
    const uint32_t id = overlay.windows()[0]->displayID();
    overlay.begin({word.left() - 3, word.center().y()}, id, overlay.windows()[0]->display());
    for (double x = word.left(); x <= word.right() + 3; x += 3)
        overlay.extend({x, word.center().y()});
    overlay.finish();
    now += 1000;
    overlay.release();
    ASSERT_EQ(marks.size(), 1u);

    ScreenCapture capture;
    bool done = false;
    std::optional<ScreenCapture::MarkResult> result;
    capture.captureMark(marks[0], overlay.book.strokesOf(QStringLiteral("r9"), id), [&](auto r) {
        result = std::move(r);
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    ASSERT_TRUE(result);
    const JSObject& m = result->message;
    EXPECT_EQ(m["shape"].stringValue()->utf8(), "strike");
    EXPECT_EQ(texts(m["nearbyText"]), QStringList{"report"});
    EXPECT_EQ(texts(m["lineText"]), QStringList{"Quarterly report draft"});
    EXPECT_EQ(m["requestId"].stringValue()->utf8(), "r9");
    EXPECT_TRUE(QRectF(screen->geometry()).contains(result->badge));
    EXPECT_FALSE(result->badge.intersects(word));
    overlay.captured(marks[0], result->badge);
    EXPECT_EQ(overlay.book.strokes[0].badge, result->badge);
    other.kill();
    other.waitForFinished();
}

// Two grabs that overlap (a timed screen capture while a mark is captured) leave the own
// windows as they were before the first, whichever ends first.
TEST(ScreenCaptureOnX, OverlappingGrabsPutOwnWindowsBackAsTheyWere)
{
    PetPanel pet;
    pet.setGeometry(100, 100, 200, 120);
    pet.show();
    QWidget main;
    main.setGeometry(400, 100, 300, 200);
    main.show();
    ASSERT_TRUE(pumpUntil([&] { return pet.isVisible() && main.isVisible(); }));
    X11ScreenSource source;
    const std::vector<ScreenSource::Display> displays = source.displays();
    ASSERT_FALSE(displays.empty());
    const ScreenSource::Display& display = displays.front();
    const QSize size(display.pixelWidth, int(display.bounds.height() * display.pixelRatio));
    int done = 0;
    source.grab(display, size, {}, [&](ScreenSource::Grab) { ++done; });
    source.grab(display, size, {}, [&](ScreenSource::Grab) { ++done; });
    ASSERT_TRUE(pumpUntil([&] { return done == 2; }));
    EXPECT_TRUE(pumpUntil([&] { return pet.isVisible() && main.isVisible(); }));
    EXPECT_DOUBLE_EQ(pet.windowOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(main.windowOpacity(), 1.0);
}
