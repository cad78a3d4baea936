/*
 * Shows one animated avatar, drawn either by this widget or by a stage found among its ancestors.
 * The first show looks up the stage, reports the avatar's position and applies the settings; later
 * changes to settings, palette or parent apply them again. Without a stage, a frame driver
 * animates the shared model while motion is allowed, and otherwise a still pose is synced when
 * painting. Mouse input reaches the model through the shared pointer location and through pokes.
 */
#include "Moppetry/BotAvatar.h"

#include "Moppetry/BotAvatarFramesDriver.h"
#include "Moppetry/BotAvatarModel.h"
#include "Moppetry/BotAvatarPointer.h"
#include "Moppetry/BotAvatarPreset.h"
#include "Moppetry/BotAvatarStage.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace Moppetry {

namespace {

// Rounded up so the canvas is not cut off: a sanitised size of 41 needs 61.5 and gets 62.
int canvasSide(double size) { return int(std::ceil(1.5 * sanitisedSize(size))); }

} // namespace

BotAvatar::BotAvatar(const BotAvatarSettings& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_model(BotAvatarModel::create()) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(canvasSide(m_settings.size), canvasSide(m_settings.size));
    setAccessibleName(label());
}

BotAvatar::~BotAvatar() {
    // The stage has to let go of the model while this widget still holds it. m_stage is a
    // QPointer, so it reads null if the stage was destroyed first.
    if (m_stage) m_stage->model().unregisterMember(m_model.get());
    m_frames.reset();
    m_model->stop();
}

void BotAvatar::setSettings(const BotAvatarSettings& settings) {
    m_settings = settings;
    setFixedSize(canvasSide(m_settings.size), canvasSide(m_settings.size));
    setAccessibleName(label());
    // Before the first show the settings are only stored; showEvent applies them.
    if (m_shown) applyProps();
}

void BotAvatar::setReduceMotion(bool reduceMotion) {
    m_reduceMotion = reduceMotion;
    if (m_shown) applyProps();
}

BotAvatarProps BotAvatar::props() const {
    // The scheme is judged from the window colour's lightness, so a palette change can flip it.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    return BotAvatarProps::from(m_settings, dark ? BotAvatarColorScheme::dark : BotAvatarColorScheme::light,
                                devicePixelRatioF(), m_reduceMotion);
}

QString BotAvatar::label() const {
    const auto word = Moppetry::label(m_settings.state);
    return QString::fromStdString(preset(m_settings.type).label) + QStringLiteral(" bot, ") +
           QString::fromUtf8(word.data(), qsizetype(word.size()));
}

// For a sanitised size of 100 the canvas is 150 and the square starts at (25, 35), leaving 35
// above it and 15 below.
QRect BotAvatar::square() const {
    const double size = sanitisedSize(m_settings.size);
    // The canvas is centred on the square and raised by 0.1 size.
    return QRect(int(std::lround(0.25 * size)), int(std::lround(0.35 * size)), int(std::lround(size)),
                 int(std::lround(size)));
}

void BotAvatar::moveSquareTo(const QPoint& squareTopLeftInParent) { move(squareTopLeftInParent - square().topLeft()); }

QSize BotAvatar::sizeHint() const { return QSize(canvasSide(m_settings.size), canvasSide(m_settings.size)); }

BotAvatarStage* BotAvatar::stage() const { return m_stage.data(); }

bool BotAvatar::isLive() const {
    const BotAvatarProps p = props();
    // The negated comparison also counts a NaN speed as standing still.
    return !m_stage && !(p.paused || !(p.speed > 0) || p.reduceMotion);
}

void BotAvatar::findStage() {
    BotAvatarStage* stage = BotAvatarStage::of(this);
    if (stage == m_stage) return;
    // Leaves the old stage before the pointer changes, as afterwards it could no longer be reached
    // from here.
    if (m_stage) m_stage->model().unregisterMember(m_model.get());
    m_stage = stage;
}

void BotAvatar::reportFrames() {
    const QRect sq = square();
    // Kept in screen coordinates, while the stage below gets the same square relative to its
    // content widget.
    m_model->globalFrame = QRectF(mapToGlobal(sq.topLeft()), QSizeF(sq.size()));
    if (m_stage && m_stage->content()) {
        // QWidget::mapTo requires the content widget to be an ancestor of this one.
        const QPoint inStage = mapTo(m_stage->content(), sq.topLeft());
        m_stage->model().registerMember(m_model, QRectF(inStage, QSizeF(sq.size())));
        m_stage->update();
    }
}

void BotAvatar::applyProps() {
    const BotAvatarProps p = props();
    const bool own = !m_stage;
    // Drawing moves between this widget and a stage: the model is stopped before the flag changes,
    // then apply below runs under the new mode.
    if (own != m_model->ownView) {
        m_model->stop();
        m_model->ownView = own;
    }
    m_model->apply(p);
    m_model->anchor = p.interactive ? this : nullptr;
    m_model->anchorRect = square();
    // The driver exists only while the avatar is live; frameDrawing takes its absence as the sign
    // to sync a still pose.
    if (isLive()) {
        if (!m_frames) m_frames = std::make_unique<BotAvatarFramesDriver>(this);
        m_frames->update(m_model, p);
    } else if (m_frames) {
        m_frames.reset();
    }
    update();
}

std::function<void(QPainter&)> BotAvatar::frameDrawing() {
    if (m_stage) return {}; // the stage draws this avatar
    const QSizeF canvas(1.5 * sanitisedSize(m_settings.size), 1.5 * sanitisedSize(m_settings.size));
    int64_t frame = 0;
    // Without a driver nothing else advances the pose, so it is brought up to date here and drawn
    // as frame 0.
    if (!m_frames) m_model->sync(props(), true, false);
    else frame = m_model->pulse;
    // Holds the model by shared pointer and the canvas by value, so the drawing does not refer to
    // the widget.
    return [model = m_model, canvas, frame](QPainter& painter) { model->draw(painter, canvas, frame); };
}

void BotAvatar::paintEvent(QPaintEvent*) {
    const auto draw = frameDrawing();
    if (!draw) return;
    // Drawn in place: the frame's fills are too few and small to wake the painter's worker
    // threads, and handing it to a pool thread and waiting cost more than the drawing.
    QPainter painter(this);
    draw(painter);
}

void BotAvatar::mousePressEvent(QMouseEvent* event) {
    // Decides the whole gesture: moves and the release are handled only if the press was inside.
    // An ignored press goes on to the parent, so the empty margin does not swallow clicks.
    m_pressInside = square().contains(event->position().toPoint());
    if (!m_pressInside) {
        event->ignore();
        return;
    }
    m_pressAt = event->position();
    // Refreshed on each press, because moving the top-level window sends no move event to a child
    // widget.
    m_model->globalFrame = QRectF(mapToGlobal(square().topLeft()), QSizeF(square().size()));
    if (m_settings.interactive) BotAvatarPointer::shared().location = event->globalPosition();
}

void BotAvatar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressInside) {
        event->ignore();
        return;
    }
    if (m_settings.interactive) BotAvatarPointer::shared().location = event->globalPosition();
}

void BotAvatar::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressInside) {
        event->ignore();
        return;
    }
    m_pressInside = false;
    BotAvatarPointer::shared().location.reset(); // the end of a drag clears it whatever `interactive` is
    // A tap must end inside the square after less than 8 of horizontal plus vertical travel: (3,
    // 4) counts, (4, 4) does not.
    const bool tap = (event->position() - m_pressAt).manhattanLength() < 8 && square().contains(event->position().toPoint());
    if (tap && m_settings.interactive && !m_settings.paused) {
        m_model->sim.poke();
        // The callback is optional, and calling an empty std::function would throw.
        if (m_model->onWake) m_model->onWake();
    }
}

void BotAvatar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_shown = true;
    // The stage comes first: reportFrames registers with it, and applyProps uses it to decide who
    // draws.
    findStage();
    reportFrames();
    applyProps();
}

void BotAvatar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_model->stop();
    // Showing the widget again registers it anew through reportFrames.
    if (m_stage) m_stage->model().unregisterMember(m_model.get());
    if (m_frames) m_frames->pacer().refresh();
}

void BotAvatar::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (m_shown) reportFrames();
}

void BotAvatar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_shown) reportFrames();
}

void BotAvatar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (!m_shown) return;
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        if (event->type() == QEvent::ParentChange) {
            // Has to precede applyProps, which chooses between own drawing and the stage by
            // m_stage.
            findStage();
            if (m_frames) m_frames->windowMaybeChanged();
        }
        applyProps();
    }
}

} // namespace Moppetry
