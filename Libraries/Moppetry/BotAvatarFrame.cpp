#include "Moppetry/BotAvatarFrame.h"

#include "Moppetry/BotAvatarInk.h"
#include "Moppetry/BotAvatarPalette.h"
#include "Moppetry/BotAvatarPlasticCap.h"
#include "Moppetry/PlasticRig.h"

#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace Moppetry {

namespace {

struct Setup {
    double rimScale;
    double lightX, lightY;
    double cosYaw, sinYaw, cosPitch, sinPitch, facing;
    QTransform avatar;
    double pixels;
};

double clampedCos(double c) {
    if (std::abs(c) < 0.22) return c < 0 ? -0.22 : 0.22;
    return c;
}

QTransform sliceTransform(const Setup& s, double D, int k) {
    const int i = s.facing >= 0 ? k : 16 - k;
    const double z = 2.0 * i / 16 - 1;
    const double r = s.rimScale + (1 - s.rimScale) * std::sqrt(std::max(0.0, 1 - z * z));
    const double a = s.cosYaw * r, b = s.sinYaw * s.sinPitch * r, c = 0, d = s.cosPitch * r;
    return QTransform(a, b, c, d, D * s.sinYaw * z - 50 * a, -D * s.sinPitch * s.cosYaw * z - 50 * b - 50 * d);
}

// An offscreen layer in the painter's device pixels over the logical rectangle `bounds`.
struct Layer {
    QImage image;
    QRectF bounds;
    double dpr = 1;
    QTransform fromLogical; // painter logical coordinates (identity world) to layer pixels

    bool valid() const { return !image.isNull(); }

    static Layer around(QPainter& p, const Setup& s, double D, const QPainterPath& outline) {
        Layer layer;
        const QRectF box = outline.controlPointRect();
        QRectF bounds;
        for (int k = 0; k <= 16; ++k) bounds |= (sliceTransform(s, D, k) * s.avatar).mapRect(box);
        layer.bounds = bounds.adjusted(-2, -2, 2, 2);
        layer.dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const QSize pixels(int(std::ceil(layer.bounds.width() * layer.dpr)), int(std::ceil(layer.bounds.height() * layer.dpr)));
        if (pixels.isEmpty() || pixels.width() > 8192 || pixels.height() > 8192) return layer;
        layer.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer.image.fill(Qt::transparent);
        layer.fromLogical = QTransform::fromTranslate(-layer.bounds.x(), -layer.bounds.y()) *
                            QTransform::fromScale(layer.dpr, layer.dpr);
        return layer;
    }
};

void drawGlows(QPainter& p, Layer& layer, const QTransform& avatar, const QBrush& shade, const QBrush& glow);

// One outline extruded into slices, back to front. Returns the number of fills.
int extrusionPass(QPainter& p, const QPainterPath& outline, double D, const Setup& s, BotAvatarPalette& P,
                  const BotAvatarDrawConfig& cfg, PlasticState& st, const std::string& key, bool& plasticDrew) {
    plasticDrew = false;
    QBrush side = P.nearS, top = P.baseS;
    bool smooth = false;
    switch (cfg.shading) {
    case BotAvatarShading::plastic: {
        PlasticRig rig;
        rig.cosYaw = s.cosYaw;
        rig.sinYaw = s.sinYaw;
        rig.cosPitch = s.cosPitch;
        rig.sinPitch = s.sinPitch;
        rig.facing = s.facing;
        rig.depthUnits = D;
        rig.rimScale = s.rimScale;
        rig.lightX = s.lightX;
        rig.lightY = s.lightY;
        rig.pixels = s.pixels;
        rig.transform = s.avatar;
        rig.still = cfg.still;
        const BotAvatarMaterial mat{cfg.shadow, cfg.highlight, cfg.spread, cfg.rim};
        if (drawPlasticCap(p, outline, key, rig, st, P.base, mat, cfg.sides != BotAvatarSides::vector)) {
            plasticDrew = true;
            p.setWorldTransform(s.avatar);
            return 0;
        }
        smooth = true;
        break;
    }
    case BotAvatarShading::crisp:
        P.prepareCrisp(s.lightX, s.lightY);
        side = *P.lit;
        top = *P.cap;
        break;
    case BotAvatarShading::smooth: smooth = true; break;
    case BotAvatarShading::flat: break;
    }

    QBrush shadings[17];
    int classes[17];
    for (int k = 0; k <= 16; ++k) {
        const double t = k / 16.0;
        if (smooth) {
            shadings[k] = P.smoothMix[size_t(k)];
            classes[k] = t >= 0.5 ? 100 : k;
        } else if (k == 16) {
            shadings[k] = top;
            classes[k] = 16;
        } else if (t > 0.6) {
            shadings[k] = side;
            classes[k] = 200;
        } else {
            shadings[k] = P.crispMix[size_t(k)] ? *P.crispMix[size_t(k)] : side;
            classes[k] = k;
        }
    }

    // The smooth finish draws its slices into a layer at device resolution: the layer's coverage is
    // then the silhouette (the union of the drawn slices) that the glows are clipped to.
    Layer layer;
    if (smooth) layer = Layer::around(p, s, D, outline);
    QPainter layerPainter;
    if (layer.valid()) {
        layerPainter.begin(&layer.image);
        layerPainter.setRenderHint(QPainter::Antialiasing, true);
    }
    QPainter& target = layer.valid() ? layerPainter : p;
    const QTransform base = layer.valid() ? s.avatar * layer.fromLogical : s.avatar;
    target.setPen(Qt::NoPen);
    int fills = 0;
    int k = 0;
    while (k <= 16) {
        int j = k;
        if (cfg.sides != BotAvatarSides::vector) {
            while (j + 1 <= 16 && classes[j + 1] == classes[k]) ++j;
        }
        if (j == k) {
            target.setWorldTransform(sliceTransform(s, D, k) * base);
            target.fillPath(outline, shadings[k]);
        } else {
            // Same-coloured slices merge into one fill: the union of their outlines, expressed in the
            // frame of the middle slice. The outlines share one orientation, so the winding rule
            // fills their union.
            const int m = (k + j) / 2;
            const QTransform Sm = sliceTransform(s, D, m);
            const QTransform inverse = Sm.inverted();
            QPainterPath run;
            run.setFillRule(Qt::WindingFill);
            for (int n = k; n <= j; ++n) run.addPath((sliceTransform(s, D, n) * inverse).map(outline));
            target.setWorldTransform(Sm * base);
            target.fillPath(run, shadings[k]);
        }
        ++fills;
        k = j + 1;
    }
    p.setWorldTransform(s.avatar);
    if (layerPainter.isActive()) layerPainter.end();

    if (smooth) {
        const double a = std::min(0.34 * cfg.shadow, 1.0);
        // Concentric circles from 4 to 84 spread: a plain radial gradient of radius 84 spread with
        // its stops moved outward (the inner disc padded with the first stop) draws the same and
        // takes Qt's fast path.
        const double r0 = 4 * cfg.spread, r1 = 84 * cfg.spread;
        auto at = [&](double t) { return (r0 + t * (r1 - r0)) / r1; };
        QRadialGradient shade(QPointF(-45 * s.lightX, -45 * s.lightY), r1);
        shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, float(a)));
        shade.setColorAt(at(0), QColor::fromRgbF(0, 0, 0, float(a)));
        shade.setColorAt(at(0.5), QColor::fromRgbF(0, 0, 0, float(0.35 * a)));
        shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
        const double h = std::min(0.22 * cfg.highlight, 1.0);
        QRadialGradient glow(QPointF(37 * s.lightX, 37 * s.lightY), 62 * cfg.spread);
        glow.setColorAt(0, QColor::fromRgbF(1, 1, 1, float(h)));
        glow.setColorAt(0.6, QColor::fromRgbF(1, 1, 1, float(0.23 * h)));
        glow.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
        if (layer.valid()) drawGlows(p, layer, s.avatar, shade, glow);
        fills += 2;
    }
    return fills;
}

// The body of the smooth finish and its two glows, clipped to the body's silhouette. Both glows
// go straight into the body layer in source-atop mode, which keeps the layer's coverage: for the
// light that is "over, clipped"; for the shade, whose colour is black, source-atop darkens a pixel
// by the shade's opacity exactly as multiply does. Then the layer is composited once. This equals
// clipping the glows to the union of the slices, with antialiased edges, without rasterising that
// union a second time.
void drawGlows(QPainter& p, Layer& layer, const QTransform& avatar, const QBrush& shade, const QBrush& glow) {
    {
        QPainter lp(&layer.image);
        lp.setTransform(avatar * layer.fromLogical);
        lp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        lp.fillRect(QRectF(-120, -120, 240, 240), shade);
        lp.fillRect(QRectF(-120, -120, 240, 240), glow);
    }
    layer.image.setDevicePixelRatio(layer.dpr);
    p.save();
    p.setWorldTransform(QTransform());
    p.drawImage(layer.bounds.topLeft(), layer.image);
    p.restore();
}

} // namespace

QTransform botAvatarTransform(double box, const BotAvatarPose& pose) {
    const double R = box / 100;
    const double cr = std::cos(pose.roll), sr = std::sin(pose.roll);
    const double a = cr * R * pose.sx, b = sr * R * pose.sx, c = -sr * R * pose.sy, d = cr * R * pose.sy;
    const double tx = box * BOT_AVATAR_OVERSCAN * 0.5 + R * pose.x - sr * R * 50 * (1 - pose.sy);
    const double ty = box * BOT_AVATAR_OVERSCAN * 0.5 + box * BOT_AVATAR_RISE + R * pose.y + cr * R * 50 * (1 - pose.sy);
    return QTransform(a, b, c, d, tx, ty);
}

BotAvatarFrameReport drawBotAvatarFrame(QPainter& p, double box, const BotAvatarPose& pose,
                                        const BotAvatarDrawConfig& cfg, BotAvatarRenderState& state) {
    BotAvatarFrameReport report;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);

    Setup s;
    s.rimScale = 1 + cfg.rim * (0.9 - 1);
    const double L = cfg.light * std::numbers::pi / 180;
    s.lightX = std::sin(L);
    s.lightY = -std::cos(L);
    auto P = palette(cfg.color, cfg.shadow, cfg.highlight);
    s.cosYaw = clampedCos(std::cos(pose.yaw));
    s.cosPitch = clampedCos(std::cos(pose.pitch));
    s.sinYaw = std::sin(pose.yaw);
    s.sinPitch = std::sin(pose.pitch);
    s.facing = std::cos(pose.yaw) * std::cos(pose.pitch);
    s.avatar = botAvatarTransform(box, pose) * p.worldTransform();
    s.pixels = box * cfg.scale;

    drawWhirl(p, pose, cfg.color, s.lightX, s.lightY, false, cfg.whirl, s.avatar);

    state.bodyKey = cfg.typeKey;
    state.partsKey = cfg.parts ? cfg.typeKey + ":parts" : std::string();
    if (cfg.parts) {
        bool drew = false;
        report.partsFills = extrusionPass(p, *cfg.parts, 15 * cfg.depth * cfg.partsDepth, s, *P, cfg, state.parts,
                                          state.partsKey, drew);
    }
    if (cfg.path) {
        report.bodyFills = extrusionPass(p, *cfg.path, 15 * cfg.depth, s, *P, cfg, state.body, state.bodyKey,
                                         report.plasticBody);
    }

    if (s.facing > -0.2) {
        p.save();
        const QTransform faceTransform(cfg.faceScale, 0, 0, cfg.faceScale, cfg.faceX - 50, cfg.faceY - 50);
        p.setWorldTransform(faceTransform * s.avatar);
        if (report.plasticBody) p.setOpacity(p.opacity() * 0.93);
        drawFace(p, pose, cfg);
        p.restore();
        report.faceDrawn = true;
    }

    drawWhirl(p, pose, cfg.color, s.lightX, s.lightY, true, cfg.whirl, s.avatar);
    p.setWorldTransform(s.avatar);
    return report;
}

} // namespace Moppetry
