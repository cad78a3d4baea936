/*
 * Builds a one-colour glyph of an avatar: the body is joined with its parts, the eyes are cut out
 * as holes, and the result is scaled and centred on a square canvas. It stays a path until image()
 * fills it at the wanted pixel ratio.
 */
#include "Pemblit/Workspace/MenuBarIcon.h"

#include "Moppetry/BotAvatarPreset.h"
#include "Moppetry/BotAvatarShapes.h"

#include <QPainter>
#include <QPainterPathStroker>

namespace Pemblit {

QPainterPath MenuBarIcon::glyph(Moppetry::BotAvatarType type)
{
    QPainterPath body;
    if (Moppetry::BotAvatarPath shape = Moppetry::shapePath(type))
        body = *shape;
    body.setFillRule(Qt::WindingFill);
    if (Moppetry::BotAvatarPath parts = Moppetry::partsPath(type)) {
        // Thin antennae become solid shapes at least 3 units wide.
        QPainterPathStroker stroker;
        stroker.setWidth(3);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setMiterLimit(1);
        QPainterPath solid = stroker.createStroke(*parts);
        solid.setFillRule(Qt::WindingFill);
        QPainterPath p = *parts;
        p.setFillRule(Qt::WindingFill);
        // The stroke covers only a band along the outline, so the parts' own area is united with
        // it to fill the middle.
        body = body.united(solid.united(p));
    }
    const QRectF box = body.boundingRect();
    const Moppetry::BotAvatarPreset& preset = Moppetry::preset(type);
    const double s = preset.faceScale;
    QPainterPath eyes;
    eyes.setFillRule(Qt::WindingFill);
    // At a faceScale of 1 the eyes sit 12.5 either side of faceX, each 12.6 wide and 14.8 high;
    // the radius of 6.3 is half the width, which makes the ends round.
    for (double dx : {-12.5 * s, 12.5 * s}) {
        const QPointF c(preset.faceX + dx, preset.faceY + s);
        eyes.addRoundedRect(QRectF(c.x() - 6.3 * s, c.y() - 7.4 * s, 12.6 * s, 14.8 * s), 6.3 * s, 6.3 * s);
    }
    QPainterPath cut = body.subtracted(eyes);
    const double longer = std::max(box.width(), box.height());
    // An empty body has no extent to divide by, so it goes back unscaled.
    if (longer <= 0)
        return cut;
    const double k = longerSide / longer;
    // Points meet these steps in reverse: the box centre moves to the origin, is scaled, then
    // lands in the middle of the canvas. The box was taken before the eyes were cut.
    QTransform fit;
    fit.translate(canvas / 2, canvas / 2);
    fit.scale(k, k);
    fit.translate(-box.center().x(), -box.center().y());
    return fit.map(cut);
}

QImage MenuBarIcon::image(Moppetry::BotAvatarType type, const QColor& color, double devicePixelRatio)
{
    const int side = int(std::lround(canvas * devicePixelRatio));
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set on the image, the painter works in canvas units rather than pixels.
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // Painting cannot begin on a null image, such as one with a side of 0.
    if (!p.isActive())
        return out;
    p.setRenderHint(QPainter::Antialiasing);
    // Keep the fill rule the path operations chose: it is the one under which the eyes are holes.
    const QPainterPath path = glyph(type);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
    return out;
}

} // namespace Pemblit
