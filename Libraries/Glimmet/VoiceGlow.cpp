/*
 * Steps a glow engine on each tick of a frame clock and keeps the result for an overlay that lies
 * above the content widget. Changed settings, a meter that starts or stops, and show or hide
 * events decide whether the clock runs. A tick gathers level, bands, motion and mood, passes them
 * to the engine, and stores the frame with the config and size it was made for. Painting and the
 * repaint area both come from that stored state, so nothing is drawn before the first step.
 */
#include "Glimmet/VoiceGlow.h"

#include "Cadence/FrameClockLink.h"

#include "Glimmet/VoiceGlowConfig.h"
#include "Glimmet/VoiceGlowEngine.h"
#include "Glimmet/VoiceGlowLayers.h"
#include "Glimmet/VoiceGlowOverlay.h"
#include "Glimmet/VoiceMeter.h"
#include "Tintwell/ThemeShade.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QLayout>
#include <QPalette>

namespace Glimmet {

namespace {
double monotonicSeconds()
{
    // Starts at the first call and is shared by all glows that have no clock of their own.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}
} // namespace

// Kept as one unit so that a repaint between two steps uses the config and size the frame was
// computed with, even if the settings have changed since.
struct VoiceGlow::FrameState {
    VoiceGlowFrame frame;
    VoiceGlowConfig config;
    QSizeF size;
};

VoiceGlow::VoiceGlow(Settings settings, QWidget* content, QWidget* parent)
    : QWidget(parent), m_settings(std::move(settings)), m_clock(monotonicSeconds)
{
    // Must exist before updateTimer runs, which uses it without a null check.
    m_frames = new Cadence::FrameClockLink(this, [this](double) { advanceFrame(); });
    setContent(content);
    // Created after the content so that it lies on top. Until then m_overlay is null, which is why
    // setContent and the event handlers check it.
    m_overlay = new VoiceGlowOverlay(this);
    m_overlay->setGeometry(rect());
    m_overlay->raise();
    watchMeter();
    updateTimer();
}

VoiceGlow::~VoiceGlow() = default;

// Replaces and deletes the previous content, so pointers to it dangle afterwards. Null just
// removes it, and passing the current content again does nothing, which keeps it from being
// deleted and reused.
void VoiceGlow::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        m_content->setGeometry(rect());
        m_content->show();
        // A newly parented child goes to the top of the stack and would cover the glow.
        if (m_overlay)
            m_overlay->raise();
    }
}

void VoiceGlow::setSettings(Settings settings)
{
    m_settings = std::move(settings);
    watchMeter();
    settingsChanged();
}

void VoiceGlow::settingsChanged()
{
    updateTimer();
    if (m_overlay)
        m_overlay->update();
}

void VoiceGlow::setType(VoiceGlowType type) { m_settings.type = type; settingsChanged(); }
void VoiceGlow::setMeter(VoiceMeter* meter) { m_settings.meter = meter; watchMeter(); settingsChanged(); }
// Level, provider, mood and motion are merely stored: the next step reads them, so no repaint is
// requested here.
void VoiceGlow::setLevel(double level) { m_settings.level = level; }
void VoiceGlow::setLevelProvider(LevelProvider provider) { m_settings.levelProvider = std::move(provider); }
void VoiceGlow::setMood(std::optional<VoiceMood> mood) { m_settings.mood = mood; }
void VoiceGlow::setMotion(MotionProvider motion) { m_settings.motion = std::move(motion); }
void VoiceGlow::setActive(bool active) { m_settings.active = active; settingsChanged(); }
void VoiceGlow::setColorVariant(VoiceGlowColorVariant variant) { m_settings.colorVariant = variant; settingsChanged(); }
void VoiceGlow::setTheme(VoiceGlowTheme theme) { m_settings.theme = theme; settingsChanged(); }
void VoiceGlow::setCornerRadius(double radius) { m_settings.cornerRadius = radius; settingsChanged(); }
void VoiceGlow::setOptions(VoiceGlowOptions options) { m_settings.options = std::move(options); settingsChanged(); }
void VoiceGlow::setReducedMotion(bool reduced) { m_reducedMotion = reduced; settingsChanged(); }
void VoiceGlow::setShaderLayersEnabled(bool enabled) { m_shaderLayers = enabled; settingsChanged(); }
// An empty function falls back to the real clock, because advanceFrame calls m_clock unchecked.
void VoiceGlow::setClock(Clock clock) { m_clock = clock ? std::move(clock) : Clock(monotonicSeconds); }

void VoiceGlow::watchMeter()
{
    // Drops the link to the previous meter, which could otherwise still trigger updates here. A
    // connection that was never made is harmless to disconnect.
    disconnect(m_meterConnection);
    if (m_settings.meter)
        m_meterConnection = connect(m_settings.meter.data(), &VoiceMeter::isRunningChanged, this, [this] { settingsChanged(); });
}

bool VoiceGlow::isDark() const
{
    return Tintwell::themeIsDark(m_settings.theme, palette().color(QPalette::Window).lightness());
}

double VoiceGlow::presence() const { return m_engine ? m_engine->presence : 0; }

bool VoiceGlow::isAnimating() const { return m_frames->running(); }

void VoiceGlow::updateTimer()
{
    // An inactive glow keeps its clock until it has faded. The 0.002 matches showsGlow, so the
    // clock stops once there is nothing left to draw.
    m_frames->setRunning(isVisible() && (m_settings.active || presence() > 0.002));
}

void VoiceGlow::advanceFrame()
{
    if (!m_engine)
        m_engine = std::make_unique<VoiceGlowEngine>();
    // Rebuilt in every step, so changes to settings or palette need no invalidation.
    const VoiceGlowConfig config = VoiceGlowConfig::make(m_settings.type, isDark(), m_settings.colorVariant,
                                                         m_settings.cornerRadius, m_reducedMotion, m_settings.options);
    VoiceGlowInput input;
    bool metered = false;
    if (VoiceMeter* meter = m_settings.meter.data(); meter && meter->isRunning()) {
        // A running meter has no reading until it has enough samples. The level then comes from
        // the provider, or from the fixed level if there is none.
        if (const auto reading = meter->read()) {
            input.level = reading->rms;
            input.bands = reading->bands;
            metered = true;
        }
    }
    if (!metered)
        input.level = m_settings.levelProvider ? m_settings.levelProvider() : m_settings.level;
    input.motion = m_settings.motion ? m_settings.motion() : VoiceGlowMotion::rest();
    input.active = m_settings.active;
    input.mood = m_settings.mood;

    const QSizeF size = this->size();
    VoiceGlowFrame frame = m_engine->step(m_clock(), input, config, {size.width(), size.height()});
    m_state = std::make_unique<FrameState>(FrameState{std::move(frame), config, size});
    // Comes after the step, since that may have taken the presence below the cutoff.
    updateTimer();
    // Only where the glow was or is now changes: the rest of the view, and what lies under it,
    // is not repainted each frame.
    const QRect reach = glowReach();
    // The old area is included to erase what a shrinking glow leaves behind. Once it has faded,
    // the new area is empty and the old one is cleared a last time.
    m_overlay->update(m_reach | reach);
    m_reach = reach;
}

QRect VoiceGlow::glowReach() const
{
    if (!showsGlow())
        return {};
    // The ratio and its half must match those in paintGlow, or the repainted area would not fit
    // what is drawn.
    const double ratio = m_overlay->devicePixelRatioF();
    const QRectF reach = VoiceGlowLayers(m_state->frame, m_state->config, m_state->size)
                             .reach(VoiceGlowLayers::Drawing{m_shaderLayers, ratio * 0.5}, ratio);
    // Out to whole points, and one more for the antialiased edges of what is drawn.
    return reach.isEmpty() ? QRect() : reach.toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
}

const VoiceGlowFrame* VoiceGlow::lastFrame() const { return m_state ? &m_state->frame : nullptr; }

bool VoiceGlow::showsGlow() const { return m_state && m_state->frame.presence > 0.002; }

void VoiceGlow::paintGlow(QPainter& painter)
{
    if (!showsGlow())
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    VoiceGlowLayers(m_state->frame, m_state->config, m_state->size)
        .paint(painter, VoiceGlowLayers::Drawing{m_shaderLayers, ratio * 0.5});
}

void VoiceGlow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

void VoiceGlow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_overlay)
        m_overlay->update();
}

void VoiceGlow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Gives the first paint a frame to draw without waiting for a tick.
    if (!m_state)
        advanceFrame();
    updateTimer();
}

void VoiceGlow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Qt has already marked the widget as not visible here, so this stops the clock.
    updateTimer();
}

VoiceGlow* voiceGlow(QWidget* content, VoiceGlow::Settings settings)
{
    QWidget* parent = content ? content->parentWidget() : nullptr;
    // Built without the content, which must stay in its parent's layout until replaceWidget has
    // found it there.
    auto* glow = new VoiceGlow(std::move(settings), nullptr, parent);
    if (parent && parent->layout()) {
        // replaceWidget returns the layout item it took out and leaves it to the caller. Deleting
        // the item does not delete the content.
        delete parent->layout()->replaceWidget(content, glow);
    } else if (content) {
        // Copied before setContent, which resizes the content to the glow's own rectangle.
        glow->setGeometry(content->geometry());
        // A child added to a parent already on screen stays invisible until shown; explicitly
        // hidden content leaves the glow hidden too.
        if (!content->isHidden())
            glow->show();
    }
    glow->setContent(content);
    return glow;
}

} // namespace Glimmet
