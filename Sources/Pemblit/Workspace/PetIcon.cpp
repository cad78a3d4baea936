/*
 * Draws a gradient tile with a pet on it, either as a live widget or as an image. In the widget
 * the tile is painted by paintEvent and the avatar is a child that paints itself on top. For the
 * image, imageDrawing builds a temporary widget to get the avatar's drawing and position, then
 * returns a closure that paints tile and avatar in that order with a plain QPainter. Both ways
 * share paintTile and tileColors, so a change to the tile reaches both.
 */
#include "Pemblit/Workspace/PetIcon.h"

#include "Moppetry/BotAvatar.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QLinearGradient>
#include <QPainter>

namespace Pemblit {

namespace {

// The settings for a still picture: paused, not interactive, and with one constant seed for each
// pet.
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
    // The square is centred across and sits 16 below the middle: (1024 - 640) / 2 puts it at x 192
    // and y 208.
    avatar->moveSquareTo(QPoint(int((canvas - avatarSize) / 2), int((canvas - avatarSize) / 2 + 16)));
}

PetIcon::TileColors PetIcon::tileColors(const Theme& theme)
{
    return {Palette::color(theme.surface), Palette::color(theme.background),
            theme.dark ? QColor(255, 255, 255, int(0.12 * 255)) : QColor(0, 0, 0, int(0.08 * 255))};
}

void PetIcon::paintTile(QPainter& p, const TileColors& colors)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tileRect((canvas - tile) / 2.0, (canvas - tile) / 2.0, tile, tile);
    const QPainterPath shape = ViewPaint::continuous(tileRect, tileRadius);
    QLinearGradient gradient(tileRect.topLeft(), tileRect.bottomLeft());
    gradient.setColorAt(0, colors.surface);
    gradient.setColorAt(1, colors.background);
    ViewPaint::shadowed(p, shape, colors.surface, 0.3, 12, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawPath(shape);
    // The pen is 4 wide and centred on its path, so an inset of 2 keeps the border inside the
    // tile's edge. The radius shrinks by the same 2, from 186 to 184, to keep the corners
    // parallel.
    const QRectF inset = tileRect.adjusted(2, 2, -2, -2);
    p.setPen(QPen(colors.border, 4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(ViewPaint::continuous(inset, tileRadius - 2));
}

void PetIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintTile(p, tileColors(m_theme));
}

std::optional<QImage> PetIcon::image(const Theme& theme)
{
    // The widget work and the drawing both happen in this call, so it belongs on the main thread.
    return imageDrawing(theme)();
}

std::function<std::optional<QImage>()> PetIcon::imageDrawing(const Theme& theme)
{
    // The widgets only lay the avatar out and make its frame; the pixels are drawn without them,
    // as QWidget::render would: each part clipped to its widget, in the icon's own coordinates.
    PetIcon icon(theme);
    icon.setAttribute(Qt::WA_DontShowOnScreen);
    icon.ensurePolished();
    auto* avatar = icon.findChild<Moppetry::BotAvatar*>();
    std::function<void(QPainter&)> avatarDrawing = avatar ? avatar->frameDrawing() : nullptr;
    const QRect avatarRect = avatar ? avatar->geometry() : QRect();
    const TileColors colors = tileColors(theme);
    // The temporary icon is destroyed when this function returns, so the closure takes copies of
    // the colours and the rectangle and holds no pointer to the widgets.
    return [colors, avatarDrawing, avatarRect]() -> std::optional<QImage> {
        QImage out(canvas / 2, canvas / 2, QImage::Format_ARGB32_Premultiplied);
        if (out.isNull())
            return std::nullopt;
        out.fill(Qt::transparent);
        QPainter p(&out);
        if (!p.isActive())
            return std::nullopt;
        p.scale(0.5, 0.5);
        // Kept because setTransform below replaces the whole transform, the halving included.
        const QTransform scale = p.transform();
        p.save();
        p.setClipRect(QRect(0, 0, canvas, canvas));
        paintTile(p, colors);
        p.restore();
        if (avatarDrawing) {
            // The clip is set before the transform changes, because the rectangle is in the icon's
            // coordinates and not in the avatar's.
            p.setClipRect(avatarRect & QRect(0, 0, canvas, canvas));
            // The translation applies first and the scale second: for a widget at (192, 208) the
            // avatar's origin lands on pixel (96, 104). In the reverse order the offset would not
            // be halved.
            p.setTransform(QTransform::fromTranslate(avatarRect.x(), avatarRect.y()) * scale);
            avatarDrawing(p);
        }
        return out;
    };
}

} // namespace Pemblit
