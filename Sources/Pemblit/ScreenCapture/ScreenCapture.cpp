/*
 * Turns grabs of the screen into messages that carry JPEG images and recognised text. start lists
 * the displays and runs a timer, tick asks capture for a picture when one is due, and captureMark
 * makes its own grab for a finished ink mark. Grabs complete on the main thread, recognition runs
 * on the thread pool, and its result is queued back to the main thread. Two counters decide what a
 * late result may still do: m_generation moves with start and stop, m_captureToken with each
 * capture that begins and each stuck one given up.
 */
#include "Pemblit/ScreenCapture/ScreenCapture.h"

#include "Pemblit/Files/RegularFile.h"
#include "Pemblit/Ink/InkGeometry.h"
#include "Pemblit/ScreenCapture/TextRecognition.h"
#include "Pemblit/ScreenCapture/X11ScreenSource.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QThreadPool>

#include <cmath>

namespace Pemblit {

using pemblit::JSArray;
using pemblit::JSObject;
using pemblit::JSValue;

const QString ScreenCapture::notGrantedText = QStringLiteral(
    "This display hasn’t granted screen capture to Pemblit: it needs an X11 session (Wayland sessions can’t be "
    "captured or polled for keys). Log in to an X11 session, then quit and reopen Pemblit. You can still name the "
    "target in your request.");

namespace {

// The manifest of a project folder the person chose: only a regular file of modest size is read,
// so a FIFO or a link to /dev/zero in its place neither holds the main thread nor fills memory.
std::optional<QByteArray> readManifest(const QString& path)
{
    std::string bytes;
    // The limit is 4 << 20 = 4,194,304 bytes. A failed read becomes nullopt, which isPemblitSource
    // treats like a missing manifest.
    if (!RegularFile::read(QFile::encodeName(path).toStdString(), std::size_t(4) << 20, bytes))
        return std::nullopt;
    return QByteArray::fromStdString(bytes);
}

// Encodes in memory; a failed save and an empty result both give nullopt, so callers have one
// failure to test.
std::optional<QByteArray> jpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPEG", quality) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// Completions are optional, and calling an empty std::function throws, so capture and start end
// through here.
void finish(const std::function<void()>& done)
{
    if (done)
        done();
}

JSValue base64(const QByteArray& bytes) { return JSValue(bytes.toBase64().toStdString()); }

JSValue strings(const QStringList& list)
{
    std::vector<JSValue> out;
    for (const QString& s : list)
        out.emplace_back(s.toStdString());
    return JSValue(std::move(out));
}

// Screen rectangle → image pixels, rounded outwards.
QRect toPixels(const QRectF& r, const QRectF& display, QSize image)
{
    // The display must have a width and height above zero, since both are divisors; markCapture
    // checks that first.
    const double sx = image.width() / display.width(), sy = image.height() / display.height();
    const QRectF mapped((r.left() - display.left()) * sx, (r.top() - display.top()) * sy, r.width() * sx,
                        r.height() * sy);
    const int x0 = int(std::floor(mapped.left())), y0 = int(std::floor(mapped.top()));
    const int x1 = int(std::ceil(mapped.right())), y1 = int(std::ceil(mapped.bottom()));
    // QRect's corner constructor includes its bottom-right pixel, hence the -1. At two pixels per
    // unit, 10.2 to 20.4 maps to 20.4 to 40.8, so x0 is 20, x1 is 41 and the rectangle covers
    // pixels 20 to 40.
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

std::optional<QImage> crop(const QImage& image, const QRect& r)
{
    // QImage::copy takes a null rectangle as the whole image and fills areas outside the image
    // with blank pixels, so both cases are refused here.
    if (r.isEmpty() || !image.rect().contains(r))
        return std::nullopt;
    return image.copy(r);
}

} // namespace

ScreenCapture::ScreenCapture(std::shared_ptr<ScreenSource> source, QObject* parent)
    : QObject(parent), m_source(std::move(source))
{
}

void ScreenCapture::prepare() { source(); }

ScreenSource& ScreenCapture::source()
{
    // Its own connection to the server and the composition are not needed before the window's first frame.
    if (!m_source)
        m_source = std::make_shared<X11ScreenSource>();
    return *m_source;
}

ScreenCapture::~ScreenCapture() = default;

double ScreenCapture::now() const
{
    return clock ? clock() : double(QDateTime::currentMSecsSinceEpoch());
}

// Also serves as a restart: the old timer and display list go first, so after a refusal or an
// empty display list running() is false. The new generation makes a grab still under way from
// before drop its result.
void ScreenCapture::start(std::function<void()> done)
{
    if (m_timer) {
        m_timer->stop();
        // deleteLater, because an onError handler reached from tick may call this while the timer
        // is still emitting its timeout.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    m_content.reset();
    ++m_generation;
    if (!source().accessGranted()) {
        if (onError)
            onError(notGrantedText);
        return finish(done);
    }
    std::vector<ScreenSource::Display> displays = source().displays();
    if (displays.empty()) {
        if (onError)
            onError(QStringLiteral("Screen access is allowed, but the X server reported no available displays."));
        return finish(done);
    }
    // Has to be set before the capture below, which does nothing without a display list.
    m_content = std::move(displays);
    m_timer = new QTimer(this);
    m_timer->setInterval(120);
    QPointer<ScreenCapture> self(this);
    connect(m_timer, &QTimer::timeout, this, [self] {
        if (self)
            self->tick();
    });
    m_timer->start();
    // While speaking, the first picture is taken at once and done waits for it; otherwise done
    // runs as soon as the timer is going.
    if (isSpeaking)
        capture(std::move(done));
    else
        finish(done);
}

void ScreenCapture::tick()
{
    // The timer fires every 120 ms, so a picture falls due on the first tick at least 700 ms after
    // the last one began. A capture refused as busy leaves lastCaptureAt alone, so the next tick
    // asks again.
    if (isSpeaking && now() - lastCaptureAt >= 700)
        capture();
}

// Leaves m_busy as it is: a grab under way still returns, finds its generation outdated, sends
// nothing and releases the flag itself.
void ScreenCapture::stop()
{
    ++m_generation;
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    isSpeaking = false;
    lastCaptureAt = 0;
    m_content.reset();
}

void ScreenCapture::finishCapture(int token)
{
    // Only the current holder may release the flag. If capture 5 was given up as stuck and capture
    // 7 is running, a late return of 5 changes nothing.
    if (token == m_captureToken)
        m_busy = false;
}

void ScreenCapture::capture(std::function<void()> done)
{
    const double t = now();
    // A grab or recognition that never came back must not block every later capture.
    if (m_busy && t - m_busySince >= stuckAfter) {
        m_busy = false;
        // Moving the token on makes the stuck capture's callbacks end without a message or an
        // error, should they still arrive.
        ++m_captureToken;
    }
    if (m_busy || !m_content)
        return finish(done);
    m_busy = true;
    m_busySince = t;
    // The token identifies this one capture and the generation the run it belongs to. Both travel
    // with the callbacks, which compare them with the members before acting.
    const int token = ++m_captureToken;
    const int g = m_generation;
    lastCaptureAt = t;

    const bool e = editsItself ? editsItself() : false;
    std::vector<ScreenSource::Display> content = *m_content;
    if (e) {
        std::vector<ScreenSource::Display> fresh = source().displays();
        // An empty fresh list is ignored and the one stored by start is used instead.
        if (!fresh.empty())
            content = std::move(fresh);
    }
    const std::optional<QPointF> mouse = source().pointer();
    const ScreenSource::Display* display = nullptr;
    if (mouse)
        for (const ScreenSource::Display& d : content)
            if (d.bounds.contains(*mouse)) {
                display = &d;
                break;
            }
    // Reached when the pointer is unknown or lies on no listed display. The timer keeps running,
    // so a later tick tries again while speech goes on.
    if (!display) {
        if (onError)
            onError(QStringLiteral("Screen access is allowed, but Pemblit couldn’t tell which display is in use."));
        finishCapture(token);
        return finish(done);
    }
    // A copy, because display points into the local list, which is gone by the time a later grab
    // completes.
    const ScreenSource::Display chosen = *display;
    // Limits the picture to 2048 pixels across without enlarging past the native width. With 3840
    // native pixels and bounds of 2560 × 1440, s is 2048 / 2560 = 0.8 and the size 2048 × 1152.
    const double s = std::min(2048, chosen.pixelWidth) / chosen.bounds.width();
    const QSize size(int(chosen.bounds.width() * s), int(chosen.bounds.height() * s));
    QPointer<ScreenCapture> self(this);
    source().grab(chosen, size, {e, std::nullopt}, [self, token, g, t, chosen, done](ScreenSource::Grab grab) {
        // A newer token means this capture was given up, so neither the flag nor the handlers are
        // touched; done is still called.
        if (!self || token != self->m_captureToken)
            return finish(done);
        if (!grab.image) {
            // A failed grab ends the run and is reported only if that run is still the current
            // one. stop() comes before onError, so the handler already sees capture stopped.
            if (g == self->m_generation) {
                self->stop();
                if (self->onError)
                    self->onError(QStringLiteral("Could not capture the current screen: ") + grab.error);
            }
            self->finishCapture(token);
            return finish(done);
        }
        // start or stop was called while the grab was under way, so the picture is dropped
        // silently, but the busy flag must still be released.
        if (g != self->m_generation) {
            self->finishCapture(token);
            return finish(done);
        }
        const QImage image = *grab.image;
        // Recognition runs on the pool while this thread draws the ink and encodes the JPEG.
        auto lines = std::make_shared<std::vector<TextLine>>();
        // Shared with complete, which is queued to this same thread and so cannot run before this
        // callback has returned and data has been filled in below.
        auto data = std::make_shared<std::optional<QByteArray>>();
        auto complete = [self, token, g, t, chosen, done, image, lines, data] {
            if (!self || token != self->m_captureToken)
                return finish(done);
            // Checked again because start or stop may have been called during recognition. A JPEG
            // that could not be encoded also means no message, without an error.
            if (*data && g == self->m_generation && self->onMessage) {
                QStringList nearby;
                for (const TextLine& l : TextRecognition::central(*lines, QSizeF(image.size()))) {
                    // Keeps at most the first twelve lines in the order central returns them.
                    if (nearby.size() == 12)
                        break;
                    nearby << l.text;
                }
                const QString title = self->source().frontmostTitle();
                JSObject message{{"type", "screen"},
                                 {"data", base64(**data)},
                                 {"at", t},
                                 {"title", (title.isEmpty() ? QStringLiteral("Screen") : title).toStdString()},
                                 {"viewport", JSObject{{"width", image.width()}, {"height", image.height()}}},
                                 {"display", frame(chosen.bounds)},
                                 {"nearbyText", strings(nearby)}};
                // Released before onMessage, so a handler that asks for another capture is not
                // turned away as busy.
                self->finishCapture(token);
                self->onMessage(message);
                return finish(done);
            }
            self->finishCapture(token);
            finish(done);
        };
        QThreadPool::globalInstance()->start([image, lines, complete] {
            *lines = TextRecognition::textLines(image, false);
            // The context is qApp rather than this object, so done is still called if the object
            // dies during recognition. The pointer in complete is tested only on the main thread.
            QMetaObject::invokeMethod(qApp, complete, Qt::QueuedConnection);
        });
        const std::vector<InkStroke> strokes = self->inkOn ? self->inkOn(chosen.id) : std::vector<InkStroke>{};
        *data = screenshot(image, strokes, chosen.bounds);
    });
}

void ScreenCapture::captureMark(const std::vector<InkStroke>& mark, const std::vector<InkStroke>& marks,
                                std::function<void(std::optional<MarkResult>)> done)
{
    // Holds done by reference, so it is only for the refusals below that happen before this method
    // returns; the later callbacks carry their own copy.
    auto fail = [&done] {
        if (done)
            done(std::nullopt);
    };
    if (mark.empty() || !source().accessGranted())
        return fail();
    std::optional<double> at;
    // The mark's time is the latest end among its strokes: ends of 5000, none and 5400 give 5400.
    // A mark in which no stroke has ended is refused.
    for (const InkStroke& s : mark)
        if (s.endedAt)
            at = at ? std::max(*at, *s.endedAt) : *s.endedAt;
    if (!at)
        return fail();
    const std::vector<ScreenSource::Display> displays = source().displays();
    const ScreenSource::Display* display = nullptr;
    for (const ScreenSource::Display& d : displays)
        if (d.id == mark.front().displayID) {
            display = &d;
            break;
        }
    // The strokes were placed against the bounds their display had at the time. If it has since
    // gone, moved or changed size, the ink would no longer match the picture, so the mark is
    // refused.
    if (!display || display->bounds != mark.front().display)
        return fail();
    const ScreenSource::Display chosen = *display;
    // Goes into the filter, where it decides whether the pet lies under the mark and stays in the
    // picture.
    const QRectF r = InkGeometry::bounds(InkGeometry::pointsOf(mark));
    const bool e = editsItself ? editsItself() : false;
    // Full device resolution, without the 2048 limit of capture: bounds of 1920 × 1080 at a ratio
    // of 2 give 3840 × 2160.
    const QSize size(int(chosen.bounds.width() * chosen.pixelRatio), int(chosen.bounds.height() * chosen.pixelRatio));
    QPointer<ScreenCapture> self(this);
    const InkStroke first = mark.front();
    source().grab(chosen, size, {e, r}, [self, chosen, mark, marks, first, at, done](ScreenSource::Grab grab) {
        if (!self)
            return;
        if (!grab.image) {
            if (done)
                done(std::nullopt);
            return;
        }
        // Read before recognition starts, so windows switched during that work do not change the
        // mark's title.
        QString title = self->source().frontmostTitle();
        if (title.isEmpty())
            title = QStringLiteral("Screen");
        const QImage image = *grab.image;
        // markCapture is static and gets copies of its input, so the worker uses no members of
        // this object.
        QThreadPool::globalInstance()->start([self, image, chosen, mark, marks, first, at, title, done] {
            std::optional<MarkFields> fields = markCapture(image, chosen.bounds, mark, marks);
            QMetaObject::invokeMethod(qApp, [self, fields = std::move(fields), first, at, title, done]() mutable {
                if (!self)
                    return;
                if (!fields) {
                    if (done)
                        done(std::nullopt);
                    return;
                }
                JSObject message = fields->fields;
                message.set("type", "mark");
                message.set("requestId", first.request.toStdString());
                message.set("number", first.number);
                message.set("at", *at);
                message.set("startedAt", first.startedAt);
                message.set("title", title.toStdString());
                if (done)
                    done(MarkResult{std::move(message), fields->badge});
            }, Qt::QueuedConnection);
        });
    });
}

// A folder without a readable root manifest is refused before the application folder is looked at.
bool ScreenCapture::isPemblitSource(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // The build manifest is CMake's: the root CMakeLists.txt, with the program declared there or in
    // the application folder it adds.
    const std::optional<QByteArray> root = readManifest(folder + QStringLiteral("/CMakeLists.txt"));
    if (!root)
        return false;
    // The name must be followed by a space or a closing bracket: "add_executable( Pemblit WIN32"
    // matches, "add_executable(PemblitTests" does not.
    static const QRegularExpression declaration(QStringLiteral(R"(add_executable\s*\(\s*Pemblit[\s)])"));
    if (declaration.match(QString::fromUtf8(*root)).hasMatch())
        return true;
    const std::optional<QByteArray> app = readManifest(folder + QStringLiteral("/Sources/Pemblit/App/CMakeLists.txt"));
    return app && declaration.match(QString::fromUtf8(*app)).hasMatch();
}

std::optional<QByteArray> ScreenCapture::screenshot(const QImage& image, const std::vector<InkStroke>& strokes,
                                                    const QRectF& area)
{
    if (image.isNull())
        return std::nullopt;
    QImage canvas = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // With a ratio of 1 the painter works in real pixels, matching the canvas size handed to draw.
    canvas.setDevicePixelRatio(1);
    {
        QPainter painter(&canvas);
        InkGeometry::draw(strokes, painter, area, QSizeF(canvas.size()), true);
    }
    return jpeg(canvas, 78);
}

JSObject ScreenCapture::frame(const QRectF& rect)
{
    return JSObject{{"x", rect.left()}, {"y", rect.top()}, {"width", rect.width()}, {"height", rect.height()}};
}

std::optional<QByteArray> ScreenCapture::inked(const QImage& image, const std::vector<InkStroke>& strokes,
                                               const QRectF& area, int maxSide)
{
    if (image.isNull())
        return std::nullopt;
    // Shrinks but never enlarges: with maxSide 1600, an image of 3200 × 2000 becomes 1600 × 1000,
    // while one of 800 × 500 keeps its size.
    const double scale = std::min(double(maxSide) / std::max(image.width(), image.height()), 1.0);
    const QSize size(int(std::lround(scale * image.width())), int(std::lround(scale * image.height())));
    // A very thin image can round away: 4000 × 1 at a scale of 0.4 gives a height of 0.
    if (size.isEmpty())
        return std::nullopt;
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and transparent parts of the source would let them
    // through.
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image);
        InkGeometry::draw(strokes, painter, area, QSizeF(size), true);
    }
    return jpeg(canvas, 82);
}

std::optional<ScreenCapture::MarkFields> ScreenCapture::markCapture(const QImage& image, const QRectF& display,
                                                                    const std::vector<InkStroke>& mark,
                                                                    const std::vector<InkStroke>& marks)
{
    if (image.isNull() || display.isEmpty() || mark.empty())
        return std::nullopt;
    const std::vector<InkPoints> points = InkGeometry::pointsOf(mark);
    const QRectF b = InkGeometry::bounds(points);
    // isNull is true only when width and height are both zero, so bounds that are flat in one
    // direction pass.
    if (b.isNull())
        return std::nullopt;
    const QRectF c = InkGeometry::closeUp(b, display);
    // Text is read from a strip wider than the close-up. On a display from 0 to 1920, a close-up
    // from 300 to 900 gives a strip from 0 to 1380.
    const QRectF s = c.adjusted(-480, 0, 480, 0).intersected(display);
    // Rounding outwards can step past the image's edge, which crop would refuse, so the result is
    // cut back to the image.
    const QRect cPixels = toPixels(c, display, image.size()).intersected(image.rect());
    const QRect sPixels = toPixels(s, display, image.size()).intersected(image.rect());
    const std::optional<QImage> closeImage = crop(image, cPixels);
    const std::optional<QImage> stripImage = crop(image, sPixels);
    if (!closeImage || !stripImage)
        return std::nullopt;
    std::vector<TextLine> lines = TextRecognition::textLines(*stripImage, true);
    const double fx = s.width() / stripImage->width(), fy = s.height() / stripImage->height();
    // Recognition reports strip pixels, while the ink uses screen coordinates. If 1380 units
    // became 2760 pixels, fx is 0.5 and pixel 200 lies 100 units right of the strip's left edge.
    auto map = [&](const QRectF& r) {
        return QRectF(s.left() + r.left() * fx, s.top() + r.top() * fy, r.width() * fx, r.height() * fy);
    };
    std::vector<QRectF> avoid;
    for (TextLine& l : lines) {
        l.rect = map(l.rect);
        for (TextLine::Word& w : l.words)
            w.rect = map(w.rect);
        avoid.push_back(l.rect);
    }
    const MarkText t = InkGeometry::markText(lines, points);
    std::vector<QUuid> ids;
    for (const InkStroke& st : mark)
        ids.push_back(st.id);
    auto isMine = [&](const QUuid& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    std::vector<QRectF> badges;
    // The mark's own earlier badge is skipped, or a second capture of it would have to dodge its
    // own place.
    for (const InkStroke& st : marks)
        if (!isMine(st.id) && st.badge)
            badges.push_back(*st.badge);
    const QRectF badge = InkGeometry::badgePlace(points, avoid, badges, display);
    // The pictures show the strokes in marks, so the mark itself appears only if it is among them;
    // its strokes get the new badge in this copy alone.
    std::vector<InkStroke> drawn = marks;
    for (InkStroke& st : drawn)
        if (isMine(st.id))
            st.badge = badge;
    // Three pictures: the close-up with ink, the same without ink, and the whole display with ink.
    // If one cannot be encoded there is no result.
    const std::optional<QByteArray> data = inked(*closeImage, drawn, c, 1600);
    const std::optional<QByteArray> plain = inked(*closeImage, {}, c, 1600);
    const std::optional<QByteArray> whole = inked(image, drawn, display, 2048);
    if (!data || !plain || !whole)
        return std::nullopt;
    JSObject fields{{"data", base64(*data)},
                    {"plain", base64(*plain)},
                    {"frame", base64(*whole)},
                    {"bounds", frame(b)},
                    {"display", frame(display)},
                    {"shape", rawValue(t.shape).toStdString()},
                    {"nearbyText", strings(t.words)},
                    {"lineText", strings(t.lines)}};
    // An arrow is reported only when both of its ends are known.
    if (t.tail && t.head) {
        auto end = [](const MarkText::End& e) {
            return JSObject{{"x", e.point.x()}, {"y", e.point.y()}, {"text", strings(e.words)}};
        };
        fields.set("arrow", JSObject{{"tail", end(*t.tail)}, {"head", end(*t.head)}});
    }
    return MarkFields{std::move(fields), badge};
}

} // namespace Pemblit
