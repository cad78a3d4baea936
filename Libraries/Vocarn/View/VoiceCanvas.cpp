/*
 * Hosts an OrbEngine in a widget and repaints it from a frame clock. The setters store values that
 * renderFrame() gathers into one engine input, so a change shows at the next paint. The preset's
 * lean and margin are cached in m_layout, which is dropped when the resolver, style or size
 * changes. Frames are requested only while the canvas is visible and not paused.
 */
#include "Vocarn/View/VoiceCanvas.h"

#include "Vocarn/Engine/Lean.h"

#include "Cadence/FrameClockLink.h"
#include "Tintwell/ThemeShade.h"

#include <QPainter>
#include <QPalette>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace Vocarn {

VoiceCanvas::VoiceCanvas(PresetResolver resolve, VoiceState state, VoiceSource source, VoiceStyle style,
                         std::optional<VoiceMood> mood, std::optional<double> direction, double size, bool colourful,
                         QWidget* parent)
    : QWidget(parent), m_resolve(std::move(resolve)), m_state(state), m_source(std::move(source)),
      m_style(std::move(style)), m_mood(mood), m_direction(direction), m_size(size), m_colourful(colourful)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // The callback's time is ignored: paintEvent() reads m_clock, so repaints from any cause share
    // one time base.
    m_frames = new Cadence::FrameClockLink(this, [this](double) { update(); });
    m_clock.start();
    // The length is passed along, so the label needs no terminating zero.
    setAccessibleName(QString::fromUtf8(label(m_state).data(), static_cast<qsizetype>(label(m_state).size())));
}

void VoiceCanvas::setResolve(PresetResolver resolve)
{
    m_resolve = std::move(resolve);
    m_layout.reset();
    // The engine does not notice a new resolver by itself. This drops its cached preset but keeps
    // level, spin and glow, so the orb does not restart.
    m_engine.invalidatePreset();
    update();
}

void VoiceCanvas::setState(VoiceState state)
{
    m_state = state;
    setAccessibleName(QString::fromUtf8(label(m_state).data(), static_cast<qsizetype>(label(m_state).size())));
}

void VoiceCanvas::setSource(VoiceSource source)
{
    m_source = std::move(source);
}

void VoiceCanvas::setStyle(const VoiceStyle& style)
{
    m_style = style;
    m_layout.reset();
    // The new style may have switched paused on or off.
    updateTimer();
    update();
}

void VoiceCanvas::setMood(std::optional<VoiceMood> mood)
{
    m_mood = mood;
}

void VoiceCanvas::setDirection(std::optional<double> direction)
{
    m_direction = direction;
}

void VoiceCanvas::setOrbSize(double size)
{
    m_size = size;
    m_layout.reset();
    updateGeometry();
    update();
}

void VoiceCanvas::setColourful(bool colourful)
{
    m_colourful = colourful;
}

// Unlike pausing, this does not stop the frame clock: motion freezes, but the level goes on easing
// with the voice.
void VoiceCanvas::setReduceMotion(bool reduce)
{
    m_reduceMotion = reduce;
}

QSize VoiceCanvas::sizeHint() const
{
    // Rounded up so that a fractional size such as 199.5 is not cut off at the edge.
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

bool VoiceCanvas::isDark() const
{
    return Tintwell::themeIsDark(m_style.theme, palette().color(QPalette::Window).lightness());
}

void VoiceCanvas::renderFrame(QPainter& painter, double now)
{
    if (!m_layout) {
        const ResolvedPreset preset = m_resolve ? m_resolve(m_size) : ResolvedPreset{};
        m_layout = Layout{preset.lean, preset.leanMargin};
    }
    const LeanAmounts lean = m_style.lean.value_or(m_layout->lean);
    const double margin = m_style.leanMargin.value_or(m_layout->leanMargin);
    // The farthest the orb may lean; it caps the room on both sides below.
    const double reach = leanReach(lean, m_size);
    // A widget cannot draw beyond itself, so the room beside the square is measured inside it.
    const double squareLeft = (width() - m_size) / 2;
    const double squareTop = (height() - m_size) / 2;
    // In a widget 300 wide with an orb of 200, 50 is left on each side, and a margin of 8 makes
    // that 42. A widget no wider than the orb gives 0, never a negative room.
    const double roomLeft = std::max(std::floor(squareLeft - margin), 0.0);
    const double roomRight = std::max(std::floor(width() - (squareLeft + m_size) - margin), 0.0);

    OrbEngine::Input input;
    input.resolve = m_resolve;
    input.state = m_state;
    input.source = m_source;
    input.style = m_style;
    input.mood = m_mood;
    input.direction = m_direction;
    input.bounds = {std::min(roomLeft, reach), std::min(roomRight, reach)};
    input.size = m_size;
    input.colourful = m_colourful;
    input.dark = isDark();
    input.still = m_reduceMotion || m_style.paused;

    painter.save();
    // The engine draws with its origin at (0, 0), so the centred square is moved there and the
    // painter restored for the caller.
    painter.translate(squareLeft, squareTop);
    m_engine.render(painter, now, input);
    painter.restore();
}

void VoiceCanvas::paintEvent(QPaintEvent*)
{
    // The engine's state is the main thread's alone.
    Q_ASSERT(QThread::currentThread() == thread());
    QPainter painter(this);
    // The clock keeps running while the canvas is hidden; the engine limits the resulting jump.
    renderFrame(painter, m_clock.nsecsElapsed() / 1e9);
}

void VoiceCanvas::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void VoiceCanvas::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

bool VoiceCanvas::isAnimating() const { return m_frames->running(); }

void VoiceCanvas::updateTimer()
{
    // Every change of visibility or style comes through here, so a hidden or paused canvas
    // requests no frames.
    m_frames->setRunning(isVisible() && !m_style.paused);
}

} // namespace Vocarn
