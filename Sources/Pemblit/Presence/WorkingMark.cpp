/*
 * Wraps a voice ring in a canvas with room for its glow and reports the smaller square that
 * layouts place it by. The ring fills the canvas, both share a centre, and a theme change restyles
 * the ring in place.
 */
#include "Pemblit/Presence/WorkingMark.h"

#include "Pemblit/Theme/Palette.h"
#include "Cirvane/VoiceRing.h"

#include <cmath>

namespace Pemblit {

WorkingMark::WorkingMark(double size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    const QSize canvas = sizeHint();
    resize(canvas);
    m_ring = new Cirvane::VoiceRing(Cirvane::VoiceRingType::ring, Vocarn::VoiceState::processing,
                                    Vocarn::VoiceSource::silence(), style(Palette::store().theme().dark), std::nullopt,
                                    std::nullopt, ringSize(), this);
    m_ring->setAccessibleName(QString());
    m_ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ring->setGeometry(QRect(QPoint(0, 0), canvas));
    connect(&Palette::store(), &ThemeStore::themeChanged, this, &WorkingMark::followTheme);
}

Vocarn::VoiceStyle WorkingMark::style(bool dark)
{
    Vocarn::VoiceStyle s;
    s.theme = dark ? Vocarn::VoiceTheme::dark : Vocarn::VoiceTheme::light;
    return s;
}

void WorkingMark::followTheme()
{
    if (m_ring)
        m_ring->setStyle(style(Palette::store().theme().dark));
}

QSize WorkingMark::sizeHint() const
{
    // Rounded up so that no glow is cut: for a size of 16 the ring is 27.2, plus 12 makes 39.2,
    // and the side is 40.
    const int side = int(std::ceil(ringSize() + 2 * glowRoom));
    return {side, side};
}

QRectF WorkingMark::square() const
{
    const QPointF centre(width() / 2.0, height() / 2.0);
    return {centre.x() - m_size / 2, centre.y() - m_size / 2, m_size, m_size};
}

void WorkingMark::moveSquareTo(const QPoint& topLeftInParent)
{
    // For a size of 24 the canvas is 53 and the square starts at 14.5, which rounds to 15: a
    // target of 140 puts the widget at 125.
    move(topLeftInParent - square().topLeft().toPoint());
}

} // namespace Pemblit
