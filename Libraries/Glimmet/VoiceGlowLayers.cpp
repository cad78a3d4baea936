/*
 * Turns a frame into shader arguments and composes the picture: inner glow, stroke, masked bloom,
 * then the band on top, inside a rounded clip. Measures are in canvas points, and pixel densities
 * come in only when layers are rendered. paint() and reach() share the argument lists and the
 * early exits, so a change to what is drawn must be made in both.
 */
#include "Glimmet/VoiceGlowLayers.h"

#include "Glimmet/ContinuousCorners.h"
#include "Glimmet/GlowBlur.h"
#include "Glimmet/VoiceColorMatrix.h"
#include "Glimmet/VoiceGlowBand.h"
#include "Glimmet/VoiceGlowShader.h"
#include "Glimmet/VoiceGlowStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Glimmet {

namespace {

// Clears every pixel of `image` outside `keep`.
void clearOutside(QImage& image, const QRect& keep)
{
    // Intersecting first keeps the memset lengths inside the row. Pixels are taken to be 32 bits
    // wide.
    const QRect kept = keep & image.rect();
    const std::size_t pixel = sizeof(QRgb);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        // With nothing to keep, each row is wiped whole.
        if (kept.isEmpty() || y < kept.top() || y > kept.bottom()) {
            std::memset(row, 0, pixel * static_cast<std::size_t>(image.width()));
            continue;
        }
        std::memset(row, 0, pixel * static_cast<std::size_t>(kept.left()));
        // right() is the last kept column, not one past it. In a 10-pixel row keeping columns 2 to
        // 6, this clears 10 - 6 - 1 = 3 pixels and the call before it clears 2.
        std::memset(row + pixel * static_cast<std::size_t>(kept.right() + 1), 0,
                    pixel * static_cast<std::size_t>(image.width() - kept.right() - 1));
    }
}

} // namespace

VoiceGlowLayers::VoiceGlowLayers(const VoiceGlowFrame& frame, const VoiceGlowConfig& config, QSizeF size)
    : m_frame(frame), m_config(config), m_size(size)
{
}

// An option wins over the geometry's value, which wins over the theme default. NaN counts as 0, so
// nothing undefined reaches the opacities.
double VoiceGlowLayers::strength() const
{
    const double s = m_config.options.strength ? *m_config.options.strength
                                               : m_config.g.strength.value_or(m_config.dark ? 1.0 : 0.8);
    return std::isnan(s) ? 0 : std::clamp(s, 0.0, 1.0);
}

// The order inner, stroke, bloom, mask is fixed, since paint() and reach() pick the entries by
// index.
std::array<VoiceGlowShaderArguments, 4> VoiceGlowLayers::arguments() const
{
    const VoiceGlowFrame& f = m_frame;
    const VoiceGeometry& g = m_config.g;
    const bool dark = m_config.dark;
    const double W = m_size.width(), H = m_size.height();
    const double w = f.w, h = f.h;
    const auto& lobes = VoiceGlowStyle::lobes();

    // Packs eight floats per lobe, 56 in all: centre x and y, width, height, three colour channels
    // and alpha. The y origin is the bottom edge H, so a negative lobeY lifts a lobe.
    auto lobeList = [&](double alpha, double sw, double sh, double y) {
        std::vector<float> list;
        list.reserve(56);
        for (std::size_t i = 0; i < 7; ++i) {
            list.push_back(static_cast<float>(W / 2 + w * (f.cx + f.lobeX[i])));
            list.push_back(static_cast<float>(H + y + f.lobeY[i]));
            list.push_back(static_cast<float>(w * std::round(sw * lobes[i].w)));
            // A lobe's own strength scales its height only; the width follows the frame's w.
            list.push_back(static_cast<float>(f.lobeL[i] * h * std::round(sh * lobes[i].h)));
            list.insert(list.end(), f.colors[i].begin(), f.colors[i].end());
            list.push_back(static_cast<float>(alpha));
        }
        return list;
    };
    const auto tint = VoiceColorMatrix::apply(f.colorMatrix, dark ? VoiceGlowColor(255, 255, 255) : VoiceGlowColor());
    auto rangeList = [&](double halfWidth, double height, double a, double b) {
        return std::vector<float>{static_cast<float>(W / 2 + w * f.cx), static_cast<float>(H + f.cy),
                                  static_cast<float>(halfWidth), static_cast<float>(height),
                                  static_cast<float>(a), static_cast<float>(b)};
    };
    // Softness becomes a fraction between 0.40 and 0.95; a softness of 1 gives 0.70.
    const double s = std::clamp(std::round(g.softness * 70), 40.0, 95.0) / 100;
    auto parameters = [&](int kind, double softness, double opacity) {
        return std::vector<float>{static_cast<float>(kind), static_cast<float>(m_config.cornerRadius), 1,
                                  static_cast<float>(softness), static_cast<float>(28 * g.scale),
                                  static_cast<float>(9 * g.scale), tint[0], tint[1], tint[2],
                                  dark ? 0.1f : 0.08f, static_cast<float>(opacity)};
    };

    const double m = m_config.colorVariant == VoiceGlowColorVariant::mono ? 0.6 : 1;
    // Shared dimming for the layers. paint() computes the same product for the bloom, so the two
    // must stay in step.
    const double l = strength() * f.presence * f.glow;
    const double innerHalf = 170 * g.rangeWidth * w * f.maskWidth;
    const double innerHeight = 64 * g.rangeHeight * h + f.lift;

    std::array<VoiceGlowShaderArguments, 4> out;
    for (auto& a : out) {
        a.width = static_cast<float>(W);
        a.height = static_cast<float>(H);
    }
    VoiceGlowShaderArguments& inner = out[0];
    inner.lobes = lobeList(0.46, g.glowWidth * 0.9 * g.innerScale, g.glowHeight * 0.9 * g.innerScale * g.innerHeight, 0);
    inner.range = rangeList(innerHalf, innerHeight, 0.45, 0.3);
    // The geometry's opacity factor can push the product past 1, hence the cap.
    inner.parameters = parameters(VoiceGlowShaderArguments::inner, s,
                                  std::min(m * (dark ? 0.47 : 0.85) * l * g.innerOpacity, 1.0));

    VoiceGlowShaderArguments& stroke = out[1];
    // Stroke lobes sit two points below the bottom edge, and the highlight uses the same offset.
    stroke.lobes = lobeList(1, g.glowWidth * g.strokeScale, g.glowHeight * g.strokeScale, 2);
    stroke.highlight = {static_cast<float>(W / 2 + f.cx * w), static_cast<float>(H + 2 + f.cy),
                        static_cast<float>((dark ? 30 : 40) * g.coreSize * w), static_cast<float>(30 * g.coreSize * h),
                        tint[0], tint[1], tint[2]};
    if (dark)
        stroke.highlight.insert(stroke.highlight.end(), {0.45f, 0.3f, 0.14f, 0.65f});
    else
        stroke.highlight.insert(stroke.highlight.end(), {0.55f, 0.35f, 0.22f, 0.7f});
    stroke.range = rangeList(innerHalf, innerHeight, 0.45, -1);
    stroke.parameters = parameters(VoiceGlowShaderArguments::stroke, s,
                                   std::min(m * (dark ? 1.16 : 1.2) * l * g.strokeOpacity, 1.0));

    VoiceGlowShaderArguments& bloom = out[2];
    bloom.lobes = lobeList(dark ? 0.9 : 0.7, g.glowWidth * 1.15 * g.bloomScale,
                           g.glowHeight * 1.5 * g.bloomScale * g.bloomHeight, 0);
    // Opacity stays 1 here because paint() applies the bloom's opacity when it draws the finished
    // layer. The softness is 0.02 above that of the other layers, again up to 0.95.
    bloom.parameters = parameters(VoiceGlowShaderArguments::bloom, std::min(s * 100 + 2, 95.0) / 100, 1);

    VoiceGlowShaderArguments& mask = out[3];
    // Wider and taller than the range of the inner layers, 200 against 170 and 130 against 64
    // before scaling.
    mask.range = rangeList(200 * g.rangeWidth * w * f.maskWidth, 130 * g.rangeHeight * h + f.lift, 0.35, -1);
    mask.parameters = parameters(VoiceGlowShaderArguments::rangeMask, 1, 1);
    mask.parameters[2] = 1;
    return out;
}

// Unites the areas of the layers and the band, then trims the result to the canvas. An empty or
// NaN size, or a presence up to 0.002, gives an empty rectangle, exactly when paint() returns
// early.
QRectF VoiceGlowLayers::reach(const Drawing& drawing, double devicePixelRatio) const
{
    const double W = m_size.width(), H = m_size.height();
    if (!(W > 0) || !(H > 0) || m_frame.presence <= 0.002)
        return {};
    const double ppp = drawing.pixelsPerPoint > 0 ? drawing.pixelsPerPoint : 1;
    QRectF out;
    if (drawing.shaderLayers) {
        const auto args = arguments();
        out |= voiceGlowLayerArea(args[0], ppp);
        out |= voiceGlowLayerArea(args[1], ppp);
        // The bloom is cut to its own area by the mask.
        out |= voiceGlowLayerArea(args[2], ppp / 2);
    }
    // The band takes the device's pixel ratio, not the drawing's. paint() reads that ratio from
    // the painter's device, so callers need to pass the same one for the areas to agree.
    out |= VoiceGlowBand(m_frame, m_config, m_size).reach(devicePixelRatio);
    return out.intersected(QRectF(0, 0, W, H));
}

void VoiceGlowLayers::paint(QPainter& painter, const Drawing& drawing) const
{
    const double W = m_size.width(), H = m_size.height();
    if (!(W > 0) || !(H > 0) || m_frame.presence <= 0.002)
        return;
    const double ppp = drawing.pixelsPerPoint > 0 ? drawing.pixelsPerPoint : 1;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Set before any layer is drawn, so glow and band alike are held inside the rounded shape. It
    // narrows a clip already on the painter and does not replace it.
    painter.setClipPath(continuousRoundedRect(QRectF(0, 0, W, H), m_config.cornerRadius), Qt::IntersectClip);

    if (drawing.shaderLayers) {
        const auto args = arguments();
        for (int i = 0; i < 2; ++i) {
            const VoiceGlowLayerImage layer = voiceGlowLayer(args[static_cast<std::size_t>(i)], ppp);
            if (!layer.image.isNull())
                painter.drawImage(layer.area, layer.image);
        }
        // The bloom is blurred by ten points or more: half the layers' resolution loses nothing.
        const double bloomPpp = ppp / 2;
        VoiceGlowLayerImage bloom = voiceGlowLayer(args[2], bloomPpp);
        const VoiceGlowLayerImage mask = voiceGlowLayer(args[3], bloomPpp);
        if (!bloom.image.isNull() && !mask.image.isNull()) {
            // The amount is converted from points to pixels of the reduced image: glowSize 1 at
            // bloomPpp 2 gives 20. Blurring comes before masking, because a later blur would smear
            // colour back over the mask's edge.
            blurImage(bloom.image, std::max(m_config.g.glowSize * 10, 0.5) * bloomPpp);
            // Outside the mask's own area the mask is empty. Both layers lie on the same grid of
            // whole pixels, so that part is cleared pixel by pixel.
            clearOutside(bloom.image, QRect(QPoint(int(std::lround((mask.area.left() - bloom.area.left()) * bloomPpp)),
                                                   int(std::lround((mask.area.top() - bloom.area.top()) * bloomPpp))),
                                            mask.image.size()));
            QPainter p(&bloom.image);
            // Keeps the bloom in proportion to the mask's alpha. This only touches pixels under
            // the drawn mask image, which is why the rest had to be cleared beforehand.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            // Maps canvas points to bloom pixels, so mask.area can be used as it is. The
            // translation acts on a point first: with bloomPpp 2 and the bloom's left at 10, x =
            // 30 lands on pixel 40.
            p.scale(bloomPpp, bloomPpp);
            p.translate(-bloom.area.topLeft());
            p.drawImage(mask.area, mask.image);
            // Painting on the bloom must end before its image is used as a source below.
            p.end();
            const double m = m_config.colorVariant == VoiceGlowColorVariant::mono ? 0.6 : 1;
            const double l = strength() * m_frame.presence * m_frame.glow;
            // Mono lowers the bloom to 0.6, matching the factor arguments() gives the inner and
            // stroke layers.
            painter.setOpacity(std::min(m * (m_config.dark ? 0.89 : 0.5) * l * m_config.g.bloomOpacity, 1.0));
            painter.drawImage(bloom.area, bloom.image);
            painter.setOpacity(1);
        }
    }

    // Only presence and strength dim the band here; the frame's glow factor is not part of this
    // opacity.
    painter.setOpacity(m_frame.presence * strength());
    const double bandPpp = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    VoiceGlowBand(m_frame, m_config, m_size).paint(painter, bandPpp);
    // Undoes the clip, render hints and opacity set here, leaving the caller's painter as it was.
    painter.restore();
}

} // namespace Glimmet
