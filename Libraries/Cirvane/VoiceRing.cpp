/*
 * Builds a widget around one VoiceCanvas and passes each setting on to it, keeping a copy of its
 * own. Most settings go straight through, but the type and the style's dot values reach the canvas
 * inside a resolver, a function that yields the preset for a given side. A change to one of these
 * therefore needs a new resolver, made after the member is updated.
 */
#include "Cirvane/VoiceRing.h"

#include "Cirvane/Aura.h"
#include "Cirvane/AuraMono.h"
#include "Vocarn/View/VoiceCanvas.h"

#include <QVBoxLayout>

#include <cmath>

namespace Cirvane {

using namespace Vocarn;

VoiceRing::VoiceRing(VoiceRingType type, VoiceState state, VoiceSource source, VoiceStyle style,
                     std::optional<VoiceMood> mood, std::optional<double> direction, double size, QWidget* parent)
    : QWidget(parent), m_type(type), m_state(state), m_source(std::move(source)), m_style(std::move(style)),
      m_mood(mood), m_direction(direction), m_size(size)
{
    // The members are already set here, which resolver() relies on. As a child of this widget the
    // canvas is deleted with it.
    m_canvas = new VoiceCanvas(resolver(), m_state, m_source, m_style, m_mood, m_direction, m_size, false, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_canvas);
    setAttribute(Qt::WA_TranslucentBackground);
}

VoiceRing::VoiceRing(VoiceRingType type, VoiceState state, VoiceSource source, VoiceStyle style,
                     VoiceOrbEmotion emotion, std::optional<double> direction, double size, QWidget* parent)
    : VoiceRing(type, state, std::move(source), std::move(style), moodOf(std::optional<VoiceOrbEmotion>(emotion)),
                direction, size, parent)
{
}

std::optional<VoiceMood> VoiceRing::moodOf(std::optional<VoiceOrbEmotion> emotion)
{
    if (!emotion)
        return std::nullopt;
    // Qualified on purpose: a plain moodOf would find this member, wrap the value in an optional
    // again and recurse without end.
    return Vocarn::moodOf(*emotion);
}

ResolvedPreset VoiceRing::preset(VoiceRingType type, double size, double dots, double dotSize)
{
    if (type == VoiceRingType::ring)
        return ResolvedPreset::resolve(auraFrame, 1.6, 2, 1, 0.06, 0.9,
                                       LeanAmounts{0.21, 0.36, 0.28, 0, 0.49, 1.04, 1.01, 1.24, 0.92}, 32,
                                       Options{{"rings", 6}, {"segs", 140}}, Options{{"segs", 0.5}}, size, dots, dotSize);
    return ResolvedPreset::resolve(auraMonoFrame, 1.2, 4, 1, 0.06, 1.0,
                                   LeanAmounts{0.55, 0.36, 0.28, 0, 0, 0, 0, 1.24, 0.92}, 32, Options{{"segs", 180}},
                                   Options{{"segs", 0.5}}, size, dots, dotSize);
}

PresetResolver VoiceRing::resolver() const
{
    // Copied into locals so that the lambda captures values and not this; later changes to the
    // members don't reach a resolver already handed out.
    const VoiceRingType type = m_type;
    const double dots = m_style.dots;
    const double dotSize = m_style.dotSize.value_or(1.0);
    return [type, dots, dotSize](double side) { return VoiceRing::preset(type, side, dots, dotSize); };
}

QSize VoiceRing::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void VoiceRing::setType(VoiceRingType type)
{
    if (type == m_type)
        return;
    m_type = type;
    m_canvas->setResolve(resolver());
}

void VoiceRing::setState(VoiceState state)
{
    m_state = state;
    m_canvas->setState(state);
}

void VoiceRing::setSource(VoiceSource source)
{
    // Copy first, then move: the other way round the member would be assigned from a moved-from
    // source.
    m_source = source;
    m_canvas->setSource(std::move(source));
}

void VoiceRing::setStyle(const VoiceStyle& style)
{
    // Compared before m_style is overwritten, or no change would show. Going from an unset dotSize
    // to 1.0 counts as a change, though both resolve to 1.0.
    const bool presetChanged = style.dots != m_style.dots || style.dotSize != m_style.dotSize;
    m_style = style;
    m_canvas->setStyle(style);
    if (presetChanged)
        m_canvas->setResolve(resolver());
}

void VoiceRing::setMood(std::optional<VoiceMood> mood)
{
    m_mood = mood;
    m_canvas->setMood(mood);
}

void VoiceRing::setDirection(std::optional<double> direction)
{
    m_direction = direction;
    m_canvas->setDirection(direction);
}

void VoiceRing::setRingSize(double size)
{
    // No new resolver is needed, since the side is an argument of its call. sizeHint() does depend
    // on m_size, rounding 40.2 up to 41, so layouts must be told.
    m_size = size;
    m_canvas->setOrbSize(size);
    updateGeometry();
}

} // namespace Cirvane
