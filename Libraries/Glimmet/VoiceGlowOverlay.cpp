/*
 * Covers the glow with a mouse-transparent child widget and, while the glow has something to show,
 * passes its painting as a callback to the pooled frame.
 */
#include "Glimmet/VoiceGlowOverlay.h"

#include "Glimmet/VoiceGlow.h"

#include <QPainter>

namespace Glimmet {

VoiceGlowOverlay::VoiceGlowOverlay(VoiceGlow* glow) : QWidget(glow), m_glow(glow)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void VoiceGlowOverlay::paintEvent(QPaintEvent*)
{
    if (!m_glow->showsGlow())
        return;
    const auto draw = [this](QPainter& painter) { m_glow->paintGlow(painter); };
    QPainter painter(this);
    m_pooled.paint(painter, size(), draw);
}

} // namespace Glimmet
