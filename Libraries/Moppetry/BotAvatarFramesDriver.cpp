/*
 * Drives one avatar's pacer from its view's frame clock, a coarse rest timer and its native
 * window's state. Model callbacks and window events wake or refresh the pacer, which acts back
 * through the host closures: it pauses the link, sets the rate, runs the rest timer and asks the
 * view to repaint. The pacer holds the stepping decisions; the code here only supplies time,
 * visibility and size.
 */
#include "Moppetry/BotAvatarFramesDriver.h"

#include "Moppetry/BotAvatarModel.h"

#include "Cadence/FrameClockLink.h"

#include <QEvent>

namespace Moppetry {

BotAvatarFramesDriver::BotAvatarFramesDriver(QWidget* view) : QObject(view), m_view(view) {
    m_clock.start();
    // The display link is the window's frame clock; at 30 frames a second, when something else in
    // the window keeps the clock at 60 Hz, every other tick is let pass.
    m_link = new Cadence::FrameClockLink(view, [this](double seconds) {
        // Half a frame of slack absorbs tick jitter. At rate 30 on a 60 Hz clock the threshold is
        // 1/30 - 1/120 = 25 ms, so a tick after 16.7 ms is dropped and one after 33.3 ms steps; at
        // rate 60 it is 8.3 ms and regular ticks pass.
        const double frame = m_link->clock() ? m_link->clock()->interval() : 1.0 / 60;
        if (m_rate > 0 && seconds - m_lastStep < 1 / m_rate - frame / 2) return;
        m_lastStep = seconds;
        m_pacer->step(now());
    });
    m_rest.setTimerType(Qt::CoarseTimer); // 0.1 s with tolerance
    m_rest.setInterval(100);
    BotAvatarPacer::Host host;
    // The host closures hold a guarded pointer, so one called after the driver is gone does
    // nothing or returns a neutral value.
    QPointer<BotAvatarFramesDriver> self(this);
    host.now = [self] { return self ? self->now() : 0.0; };
    host.active = [self] { return self && self->active(); };
    host.viewWidth = [self] { return self && self->m_view ? double(self->m_view->width()) : 0.0; };
    host.backingScale = [self] {
        return self && self->m_view && self->m_view->window()->windowHandle() ? self->m_view->devicePixelRatioF() : 2.0;
    };
    host.setLinkPaused = [self](bool paused) {
        if (!self) return;
        // Forgetting the last step keeps the rate test from measuring across a pause.
        self->m_lastStep = 0;
        self->m_link->setRunning(!paused);
    };
    host.setRate = [self](double rate) {
        if (!self) return;
        self->m_rate = rate;
        self->m_link->setRate(rate);
    };
    host.setRestTimer = [self](bool on) {
        if (!self) return;
        if (on) self->m_rest.start();
        else self->m_rest.stop();
    };
    host.redraw = [self] {
        if (self && self->m_view) self->m_view->update();
    };
    m_pacer = std::make_unique<BotAvatarPacer>(std::move(host));
    connect(&m_rest, &QTimer::timeout, this, [this] { m_pacer->checkRest(); });
}

// The model is shared and may live on, so its callbacks are cleared first. The pacer closes while
// the link still exists, because its host closures dereference m_link.
BotAvatarFramesDriver::~BotAvatarFramesDriver() {
    if (BotAvatarModel* model = m_pacer->model()) {
        model->onRunningChange = nullptr;
        model->onWake = nullptr;
    }
    m_pacer->close();
    delete m_link; // it belongs to the view, which may outlive this driver
}

bool BotAvatarFramesDriver::active() const {
    if (!m_view || !m_view->isVisible()) return false;
    QWidget* top = m_view->window();
    QWindow* window = top->windowHandle();
    if (!window || !window->isVisible() || !window->isExposed()) return false;
    return !(top->windowState() & Qt::WindowMinimized);
}

void BotAvatarFramesDriver::update(const std::shared_ptr<BotAvatarModel>& model, const BotAvatarProps& props) {
    m_pacer->setModel(model);
    QPointer<BotAvatarFramesDriver> self(this);
    // The callbacks are installed before sync, so a change that sync triggers already reaches this
    // pacer. The model must not be null.
    model->onRunningChange = [self] {
        if (self) self->m_pacer->refresh();
    };
    model->onWake = [self] {
        if (self) self->m_pacer->wake();
    };
    model->sync(props, true, false);
    windowMaybeChanged();
    m_pacer->wake();
    m_pacer->refresh();
}

void BotAvatarFramesDriver::windowMaybeChanged() {
    QWindow* window = m_view ? m_view->window()->windowHandle() : nullptr;
    // The second test matters when the old window was destroyed: m_window has then become null by
    // itself and equals a null window, yet the pacer may still hold a link that must be detached.
    if (window == m_window && m_pacer->hasLink() == (window != nullptr)) return;
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (m_window) m_window->installEventFilter(this);
    m_pacer->attach(window != nullptr);
}

bool BotAvatarFramesDriver::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // A filter sees the event before the window handles it, so the refresh is queued to
            // read the window's state after delivery.
            QMetaObject::invokeMethod(this, [this] { m_pacer->refresh(); }, Qt::QueuedConnection);
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Moppetry
