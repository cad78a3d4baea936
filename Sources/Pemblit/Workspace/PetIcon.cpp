#include "Pemblit/Workspace/PetIcon.h"

#include "Moppetry/BotAvatar.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QLinearGradient>
#include <QPainter>

namespace Pemblit {

namespace {

Moppetry::BotAvatarSettings iconAvatar(Moppetry::BotAvatarType pet)
{
    Moppetry::BotAvatarSettings s;
    s.type = pet;
    s.size = PetIcon::avatarSize;
    s.paused = true;
    s.seed = 0.37;
    s.interactive = false;
    s.jump = Moppetry::BotAvatarJumpConfig::defaults();
    return s;
}

} // namespace

PetIcon::PetIcon(Theme theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setFixedSize(canvas, canvas);
    auto* avatar = new Moppetry::BotAvatar(iconAvatar(theme.pet), this);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar->moveSquareTo(QPoint(int((canvas - avatarSize) / 2), int((canvas - avatarSize) / 2 + 16)));
}

void PetIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tileRect((canvas - tile) / 2.0, (canvas - tile) / 2.0, tile, tile);
    const QPainterPath shape = ViewPaint::continuous(tileRect, tileRadius);
    QLinearGradient gradient(tileRect.topLeft(), tileRect.bottomLeft());
    gradient.setColorAt(0, Palette::color(m_theme.surface));
    gradient.setColorAt(1, Palette::color(m_theme.background));
    ViewPaint::shadowed(p, shape, Palette::color(m_theme.surface), 0.3, 12, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawPath(shape);
    const QColor border = m_theme.dark ? QColor(255, 255, 255, int(0.12 * 255)) : QColor(0, 0, 0, int(0.08 * 255));
    const QRectF inset = tileRect.adjusted(2, 2, -2, -2);
    p.setPen(QPen(border, 4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(ViewPaint::continuous(inset, tileRadius - 2));
}

std::optional<QImage> PetIcon::image(const Theme& theme)
{
    PetIcon icon(theme);
    icon.setAttribute(Qt::WA_DontShowOnScreen);
    icon.ensurePolished();
    QImage out(canvas / 2, canvas / 2, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        if (!p.isActive())
            return std::nullopt;
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(0.5, 0.5);
        icon.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return out;
}

} // namespace Pemblit
