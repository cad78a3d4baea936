/*
 * Draws the pill and its label, while the clover is a child widget placed once in the constructor.
 * Both take their position from rowLeft(), so the text starts one gap after the avatar.
 */
#include "Pemblit/Previews/GlowPill.h"

#include "Moppetry/BotAvatar.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Pemblit::PreviewRenderer {

namespace {

constexpr double inset = 14;
constexpr double spacing = 10;

// Shared by measuring and painting; with two different fonts the row would no longer be centred.
QFont labelFont() { return ViewPaint::font(13, QFont::Medium); }

} // namespace

GlowPill::GlowPill(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text))
{
    setFixedSize(width, height);
    Moppetry::BotAvatarSettings s;
    s.type = Moppetry::BotAvatarType::clover;
    s.size = avatarSize;
    s.paused = false;
    s.interactive = false;
    auto* avatar = new Moppetry::BotAvatar(s, this);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar->moveSquareTo(QPoint(int(std::lround(rowLeft())), int(std::lround((height - avatarSize) / 2))));
}

double GlowPill::rowLeft() const
{
    const double row = avatarSize + spacing + QFontMetricsF(labelFont()).horizontalAdvance(m_text);
    const double room = width - 2 * inset;
    // A label 60 wide makes a row of 100 in a room of 172, so it starts at 14 + 36 = 50. A row
    // wider than the room starts at the inset.
    return inset + std::max(0.0, (room - row) / 2);
}

void GlowPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.06f, 0.06f, 0.06f, 1));
    p.drawPath(ViewPaint::continuous(QRectF(rect()), radius));

    const double x = rowLeft() + avatarSize + spacing;
    // The label ends at the right inset, and longer text is elided.
    const QRectF label(x, 0, width - inset - x, height);
    p.setFont(labelFont());
    p.setPen(Qt::white);
    ViewPaint::elided(p, label, m_text, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace Pemblit::PreviewRenderer
