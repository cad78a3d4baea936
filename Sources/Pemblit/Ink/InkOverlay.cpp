/*
 * Connects the ink book to the screens: pointer input and pen changes alter the book, and the
 * panels are then reshaped and repainted from it. update brings panels and timer in line with the
 * book, while tick hands out finished marks and removes faded ink for as long as strokes exist.
 * Finished marks leave through onMarkEnded, and captured records their capture time in the book,
 * which the fade depends on. The times given to the book come from now, so replacing clock drives
 * the whole flow.
 */
#include "Pemblit/Ink/InkOverlay.h"

#include "Pemblit/Ink/DisplayID.h"
#include "Pemblit/Ink/InkGeometry.h"
#include "Pemblit/Ink/InkPanel.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>

namespace Pemblit {

InkOverlay::InkOverlay(QObject* parent) : QObject(parent) {}

InkOverlay::~InkOverlay() { closePanels(); }

double InkOverlay::now() const
{
    return clock ? clock() : double(QDateTime::currentMSecsSinceEpoch());
}

bool InkOverlay::penUsable(Qt::KeyboardModifiers modifiers) const
{
    if (!book.pen)
        return false;
    // A pen bound to a request needs the chord when requiresChord is set; the continuous pen draws
    // without it.
    if (!requiresChord || *book.pen == InkBook::continuous)
        return true;
    // Option + command on the Mac: Alt + Super here.
    return (modifiers & Qt::AltModifier) && (modifiers & Qt::MetaModifier);
}

void InkOverlay::setPen(const std::optional<QString>& key)
{
    const std::optional<InkStroke> finished = book.setPen(key, now());
    release();
    update();
    if (finished && onPenActivity)
        onPenActivity(book.holdsThoughtUntil());
}

void InkOverlay::captured(const std::vector<InkStroke>& mark, const std::optional<QRectF>& badge)
{
    const double t = now();
    for (const InkStroke& s : mark)
        book.markCaptured(s.id, t, badge);
    update();
}

void InkOverlay::endThoughts(bool answered)
{
    // Marks are handed out while the thoughts are still open, before the loop below closes them
    // and changes their requests.
    release();
    const double t = now();
    for (InkThought& thought : book.thoughts) {
        if (thought.end)
            continue;
        // Walking in order, this is the first open thought with its id.
        InkThought* first = &thought;
        first->end = t;
        auto it = book.requests.find(first->id);
        if (it == book.requests.end())
            continue;
        // This step comes first so that a drawing request ends in a timed state either way:
        // answered, it waits from t; unanswered, it goes on to dropped below.
        if (it->kind == InkRequest::Kind::drawing)
            *it = InkRequest::waiting(t);
        if (!answered) {
            // A canceled request keeps the time it became pending, while a dropped one is stamped
            // with t. Requests already committed, dropped or canceled stay as they are.
            if (it->kind == InkRequest::Kind::pending)
                *it = InkRequest::canceled(it->time);
            else if (it->kind == InkRequest::Kind::waiting || it->kind == InkRequest::Kind::drawing)
                *it = InkRequest::dropped(t);
        }
    }
    update();
}

void InkOverlay::release()
{
    // The marks are moved into a local list before the first callback, so onMarkEnded may change
    // the book without disturbing this loop.
    std::vector<std::vector<InkStroke>> ready = book.takeReady(now());
    for (const std::vector<InkStroke>& mark : ready)
        if (onMarkEnded)
            onMarkEnded(mark);
}

void InkOverlay::update()
{
    // Panels stay up after the pen is put away until the last stroke is gone, so the remaining ink
    // can fade on screen.
    const bool visible = book.pen.has_value() || !book.strokes.empty();
    if (visible && m_windows.empty())
        buildPanels();
    for (const QPointer<InkPanel>& panel : m_windows) {
        if (!panel)
            continue;
        // The order matters: setHoldsPointer refuses a panel that passes input through or is not
        // visible, so both pass-through and show must be settled before it is called.
        panel->setPassThrough(!book.pen.has_value());
        if (visible) {
            panel->refreshShape();
            if (!panel->isVisible())
                panel->show();
            panel->raise();
            // One panel holds the pointer for all screens.
            panel->setHoldsPointer(book.pen.has_value() && panel == m_windows.front());
        } else if (panel->isVisible()) {
            panel->hide();
        }
        panel->update();
    }
    if (!book.strokes.empty() && !m_timer) {
        m_timer = new QTimer(this);
        // Integer division gives 33 ms between ticks.
        m_timer->setInterval(1000 / 30);
        m_timer->setTimerType(Qt::PreciseTimer);
        QPointer<InkOverlay> self(this);
        connect(m_timer, &QTimer::timeout, this, [self] {
            if (self)
                self->tick();
        });
        m_timer->start();
    } else if (book.strokes.empty() && m_timer) {
        m_timer->stop();
        // update can run inside this timer's own timeout, through tick, so the timer is left for
        // the event loop to delete. Clearing the pointer at once lets the next stroke create a new
        // one.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

void InkOverlay::tick()
{
    release();
    const double t = now();
    bool fading = false;
    for (const InkStroke& s : book.strokes) {
        if (!s.endedAt || !s.capturedAt)
            continue;
        // Ink of a request that is drawing, or has waited under 30 seconds, is still fully opaque,
        // so it asks for no repaint. Waiting since 1500, it is skipped up to 31499 and looked at
        // from 31500.
        auto it = book.requests.constFind(s.request);
        if (it != book.requests.constEnd() &&
            (it->kind == InkRequest::Kind::drawing || (it->kind == InkRequest::Kind::waiting && t - it->time < 30000)))
            continue;
        if (book.rawOpacity(s, t) < 1)
            fading = true;
    }
    // A removal needs the full update, since the last stroke's end may have to hide the panels and
    // stop the timer. Fading alone only needs a redraw.
    const size_t before = book.strokes.size();
    book.removeFaded(t);
    if (book.strokes.size() != before)
        update();
    else if (fading)
        redrawPanels();
}

void InkOverlay::begin(QPointF point, uint32_t displayID, const QRectF& display)
{
    // The book ignores a begin while a stroke is in progress, so an unfinished one is closed
    // first.
    finish();
    book.begin(point, displayID, display, now());
    redrawPanels();
    if (onPenActivity)
        onPenActivity(book.holdsThoughtUntil());
}

void InkOverlay::extend(QPointF point)
{
    // The book may refuse a point, for instance one too close to the last. An unchanged count
    // means there is nothing to repaint.
    const size_t before = book.inProgress() ? book.strokes.back().points.size() : 0;
    book.extend(point);
    if (!book.inProgress() || book.strokes.back().points.size() == before)
        return;
    // Only the newest segment of the stroke changed: repaint around its last three points.
    const InkStroke& s = book.strokes.back();
    const size_t n = s.points.size();
    // A new point replaces the old straight tail with a curve and a new tail, and both lie within
    // the last three points. The margin of 4 covers the pen's width.
    const InkPoints tail(s.points.begin() + (n > 3 ? n - 3 : 0), s.points.end());
    const QRectF area = InkGeometry::bounds(tail).adjusted(-4, -4, 4, 4);
    for (const QPointer<InkPanel>& panel : m_windows)
        if (panel && panel->displayID() == s.displayID)
            panel->inkChanged(area);
}

void InkOverlay::finish()
{
    const std::optional<InkStroke> finished = book.end(now());
    if (onPenActivity)
        onPenActivity(book.holdsThoughtUntil());
    // Without a finished stroke there may still be ink to erase, such as a tap the book threw
    // away, so the panels are redrawn. No mark can have gained a stroke, so release is left to the
    // next caller.
    if (!finished) {
        redrawPanels();
        return;
    }
    release();
    update();
}

void InkOverlay::redrawPanels()
{
    for (const QPointer<InkPanel>& panel : m_windows)
        if (panel) {
            // The shape comes before the repaint, because a masked panel cannot show ink outside
            // its mask.
            panel->refreshShape();
            panel->update();
        }
}

void InkOverlay::buildPanels()
{
    for (QScreen* screen : QGuiApplication::screens()) {
        const uint32_t id = displayID(screen);
        if (!id)
            continue;
        auto* panel = new InkPanel(this, id, screen->geometry());
        panel->setScreen(screen);
        panel->setGeometry(screen->geometry());
        m_windows.push_back(panel);
    }
    // Panels are rebuilt after screen changes, but these connections belong to the overlay and are
    // made once; repeating them would multiply the rebuilds.
    if (!m_observing) {
        m_observing = true;
        QPointer<InkOverlay> self(this);
        auto changed = [self] {
            if (self)
                self->screensChanged();
        };
        connect(qGuiApp, &QGuiApplication::screenAdded, this, changed);
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, changed);
        connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, changed);
        auto watch = [this, changed](QScreen* s) { connect(s, &QScreen::geometryChanged, this, changed); };
        for (QScreen* s : QGuiApplication::screens())
            watch(s);
        // Screens added later need their geometry watched too, as the loop above reaches only
        // those present now.
        connect(qGuiApp, &QGuiApplication::screenAdded, this, watch);
    }
}

void InkOverlay::closePanels()
{
    for (const QPointer<InkPanel>& panel : m_windows)
        if (panel) {
            panel->hide();
            panel->deleteLater();
        }
    m_windows.clear();
}

void InkOverlay::screensChanged()
{
    // Qt reports a removed screen while it is still being torn down: rebuild once it is gone.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The stroke is ended while its panel still exists. closePanels then empties the list,
            // which is what makes update build panels for the current screens, if there is a pen
            // or ink to show.
            finish();
            closePanels();
            update();
        },
        Qt::QueuedConnection);
}

} // namespace Pemblit
