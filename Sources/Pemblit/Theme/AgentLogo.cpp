/*
 * Draws an agent's logo as a filled vector path: the widget's paint event passes its own rectangle
 * and palette colour to the static paint function, which other painters can call as well and which
 * has AgentLogoShape scale the agent's path text into a centred square.
 */
#include "Pemblit/Theme/AgentLogo.h"

#include <QPainter>

#include <cmath>

namespace Pemblit {

AgentLogo::AgentLogo(QString agent, qreal size, QWidget* parent) : QWidget(parent), m_agent(std::move(agent)), m_size(size)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize AgentLogo::sizeHint() const
{
    // Rounded up so that a fractional size is not clipped: 15.5 gives a 16 × 16 widget around a
    // logo still drawn at 15.5.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

const QString& AgentLogo::commands(const QString& agent)
{
    return agent == QLatin1String("claude") ? AgentLogoShape::claudeCommands() : AgentLogoShape::codexCommands();
}

void AgentLogo::paint(QPainter& painter, const QString& agent, const QRectF& frame, qreal size, const QColor& color)
{
    const QRectF square(frame.center().x() - size / 2, frame.center().y() - size / 2, size, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(AgentLogoShape{commands(agent)}.path(square));
    painter.restore();
}

void AgentLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, m_agent, rect(), m_size, palette().color(foregroundRole()));
}

} // namespace Pemblit
