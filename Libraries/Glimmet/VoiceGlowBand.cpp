/*
 * Draws the glow's band, which follows a bell-shaped curve along the bottom edge, and a white wash
 * clipped to the area under that curve. The curve is sampled once per paint, and both parts take
 * their points from it. The sizes, blurs and areas come from bandShape and washShape, which reach
 * uses as well, so the reported area agrees with what is painted. The parts go through an
 * offscreen Layer: drawn at low resolution, blurred, then scaled onto the target.
 */
#include "Glimmet/VoiceGlowBand.h"

#include "Glimmet/BandRaster.h"
#include "Glimmet/GlowBlur.h"
#include "Glimmet/OKLab.h"
#include "Glimmet/VoiceColorMatrix.h"
#include "Glimmet/VoiceGlowEngine.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace Glimmet {

namespace {

// Eases from 0 to 1 with a flat start and end: 0.25 gives 0.0625 * 2.5 = 0.156.
double smoothstep01(double s)
{
    s = std::clamp(s, 0.0, 1.0);
    return s * s * (3 - 2 * s);
}

QColor drawingColor(const VoiceColorMatrix::Channels& c, double opacity)
{
    // An alpha outside 0...1 would make fromRgbF return an invalid colour.
    return QColor::fromRgbF(c[0], c[1], c[2], static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
}

// An offscreen layer over `area` (points) at `ppp` pixels per point. A layer blurred by `blur`
// points is drawn at a resolution of about one pixel per blur radius: the blur hides the rest,
// a finer layer shows no more than a few levels in 255 of difference. Only the part of the layer
// whose blurred pixels can land in `view` is kept: beyond the blur's spread (and the one pixel
// a smooth draw reads around each) nothing the view shows depends on it.
struct Layer {
    // First the area asked for, then narrowed by the constructor to the pixels that are kept.
    QRectF area;
    double ppp;
    QSize pixels;
    QImage image;

    // With p = 2, a blur of 4 points gives 0.25 pixels per point. From a blur of 5 the 0.2 floor
    // takes over, and with no blur p itself is used.
    Layer(const QRectF& a, double p, double blur, const QRectF& view)
        : area(a), ppp(std::min(p, std::max(1 / std::max(blur, 1e-3), 0.2)))
    {
        const int w = std::max(1, static_cast<int>(std::ceil(a.width() * ppp)));
        const int h = std::max(1, static_cast<int>(std::ceil(a.height() * ppp)));
        const int spread = blurSpread(blur * ppp) + 1;
        // Turns the visible range along one axis into pixel indices within the layer. A view too
        // far away gives first == end, hence an empty size, never a negative one.
        auto kept = [&](double from, double to, double start, int count) {
            const int first = std::clamp(static_cast<int>(std::floor((from - start) * ppp)) - spread, 0, count);
            const int end = std::clamp(static_cast<int>(std::ceil((to - start) * ppp)) + spread, first, count);
            return std::pair(first, end);
        };
        const auto [x0, x1] = kept(view.left(), view.right(), a.left(), w);
        const auto [y0, y1] = kept(view.top(), view.bottom(), a.top(), h);
        // Computed from whole pixel indices, so trimming leaves the remaining pixels where they
        // were on the grid.
        area = QRectF(a.left() + x0 / ppp, a.top() + y0 / ppp, (x1 - x0) / ppp, (y1 - y0) / ppp);
        pixels = QSize(x1 - x0, y1 - y0);
    }
    BandRaster raster() const { return BandRaster(pixels, area.topLeft(), ppp); }
    // Where the layer lands: its whole pixels reach a little past `area`.
    QRectF drawn() const
    {
        return pixels.isEmpty() ? QRectF() : QRectF(area.topLeft(), QSizeF(pixels.width() / ppp, pixels.height() / ppp));
    }
    // Sets the painter up to work in canvas points. The caller must end it before finish, which
    // changes the image.
    void begin(QPainter& p)
    {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.scale(ppp, ppp);
        p.translate(-area.topLeft());
    }
    void finish(QPainter& target, double blurRadius, double opacity)
    {
        // The radius is given in points and the image is blurred in pixels.
        blurImage(image, blurRadius * ppp);
        const double saved = target.opacity();
        // Multiplied into the target's own opacity, which is put back afterwards.
        target.setOpacity(saved * opacity);
        target.drawImage(drawn(), image);
        target.setOpacity(saved);
    }
};

// Stops must rise strictly; equal offsets are nudged apart so every gradient stays defined.
QGradientStops risingStops(QGradientStops stops)
{
    for (std::size_t i = 1; i < static_cast<std::size_t>(stops.size()); ++i)
        if (stops[i].first <= stops[i - 1].first)
            stops[i].first = std::min(stops[i - 1].first + 1e-4, 1.0);
    return stops;
}

} // namespace

VoiceGlowBand::VoiceGlowBand(const VoiceGlowFrame& frame, const VoiceGlowConfig& config, QSizeF size)
    : m_frame(frame), m_config(config), m_size(size)
{
}

// Samples the curve from left to right as 57 points. Every point is the baseline raised by a bell
// around the centre, plus a tail that climbs toward the sides.
std::vector<QPointF> VoiceGlowBand::points(double cw, double ch) const
{
    const VoiceGeometry& g = m_config.g;
    const VoiceGlowFrame& f = m_frame;
    // The tail shrinks as morph grows and is gone from 0.25 on, where 4 * morph reaches 1.
    const double tail = g.bandTail * (1 - smoothstep01(std::min(4 * f.morph, 1.0)));
    // The bell's height, capped at 82 % of the view's height, or less when the scale is below 1.
    const double m = std::min(g.bandPosition * (64 * g.rangeHeight * f.h + f.lift), 0.82 * ch * std::min(g.scale, 1.0));
    const double r = g.rangeWidth * 170 * f.w * f.maskWidth;
    const double centre = cw / 2 + f.w * f.cx;
    // A corner radius cannot exceed half of either side.
    const double corner = std::max(std::min({m_config.cornerRadius, cw / 2, ch / 2}), 0.0);

    double D = 0, start = centre - r, end = centre + r;
    // With a tail the curve spans the whole width and overshoots each side by D; without one it
    // covers just the bell, r to either side of the centre.
    if (tail > 0.001) {
        D = g.bandTailOverflow;
        start = -D;
        end = cw + D;
    }
    const double n0 = std::max(g.bandSpread, 0.0);
    // The bell's width and floor on either side of the centre: the same for every point of a side.
    const double nBefore = std::max(n0 * (1 - g.bandSkew), 0.05),
                 nAfter = std::max(n0 * (1 + g.bandSkew), 0.05);
    // The raw bell's value at its edge, |u| = 1. Subtracting it and dividing by 1 - e1 below makes
    // q exactly 1 at the centre and 0 at the edge.
    const double e1Before = std::exp(-std::pow(1 / nBefore, g.bandCurve));
    const double e1After = std::exp(-std::pow(1 / nAfter, g.bandCurve));
    std::vector<QPointF> out;
    out.reserve(57);
    for (int i = 0; i <= 56; ++i) {
        const double x = start + (end - start) * i / 56.0;
        const double d = x - centre;
        // A radius under 1 point is not divided by, which also covers 0. Beyond the bell u stays
        // at -1 or 1, so the bell adds nothing there.
        const double u = std::clamp(r < 1 ? d : d / r, -1.0, 1.0);
        // Distance from the centre to where the curve ends on this side: with cw = 400, the centre
        // at 200 and D = 15 it is 215.
        const double K = D + (x < centre ? centre : cw - centre);

        const double n = u < 0 ? nBefore : nAfter;
        const double e1 = u < 0 ? e1Before : e1After;
        double q;
        // Numerator and denominator both go to zero here, so the quotient below would be lost to
        // rounding.
        if (1 - e1 < 1e-9) // a very wide bell: its limit
            q = 1 - std::pow(std::abs(u), g.bandCurve);
        else
            q = (std::exp(-std::pow(std::abs(u) / n, g.bandCurve)) - e1) / (1 - e1);
        // One NaN or infinite height would spoil the bounds of the whole curve.
        if (!std::isfinite(q))
            q = 0;

        // The tail starts S away from the centre and is complete at the curve's end. For K = 215
        // and a position of 0.67 it starts at 144 points.
        if (tail > 0 && K > 0) {
            double S = 0;
            if (g.bandTailPosition >= 0.98)
                S = 0.98 * K;
            else if (g.bandTailPosition >= 0)
                S = g.bandTailPosition * K;
            if (std::abs(d) > S) {
                // With less than 1 point left for the climb, the division is skipped.
                const double run = K - S >= 1 ? (std::abs(d) - S) / (K - S) : std::abs(d) - S;
                q += tail * std::pow(std::min(run, 1.0), std::max(g.bandTailCurve, 0.5));
            }
        }
        const double c = f.morph > 0 ? f.morph * VoiceGlowEngine::drop(std::min(cw - x, x), corner) : 0;
        // y grows downward, so subtracting raises the curve. An offset of -27 puts the baseline 27
        // points below the bottom edge.
        out.emplace_back(x, ch - g.bandOffset - m * q - c);
    }
    return out;
}

// Capped at 1: a strength of 2 gives 1.2 at a bendA of 1 and is cut back.
double VoiceGlowBand::bandAmount() const { return std::min(m_config.g.bandStrength * 0.6 * m_frame.bendA, 1.0); }

double VoiceGlowBand::washOpacity() const
{
    const double coreLight = std::min(m_config.g.coreLight, 3.0);
    if (!(coreLight > 0))
        return 0;
    const double o = std::clamp(coreLight - 1, 0.0, 2.0);
    // A core light of 1.8 gives a factor of 1.6 + 1.4 * 0.8 = 2.72, so a glow of about 0.37
    // already reaches full opacity before presence is applied.
    const double opacity = m_frame.presence * std::min(m_frame.glow * std::min(coreLight, 1.0) * (1.6 + 1.4 * o), 1.0);
    return opacity > 0.005 ? opacity : 0;
}

void VoiceGlowBand::paint(QPainter& painter, double ppp) const
{
    const double cw = m_size.width(), ch = m_size.height();
    // Written as !(x > 0) so that a NaN size is turned away too.
    if (!(cw > 0) || !(ch > 0))
        return;
    const std::vector<QPointF> pts = points(cw, ch);
    drawBand(painter, pts, ppp);
    drawCoreWash(painter, pts, ppp);
}

// Gives the measurements shared by drawBand and reach; an empty result means there is no band to
// draw.
std::optional<VoiceGlowBand::BandShape> VoiceGlowBand::bandShape(const std::vector<QPointF>& pts) const
{
    const VoiceGeometry& g = m_config.g;
    const VoiceGlowFrame& f = m_frame;
    const double u = bandAmount();
    if (!(u >= 0.005) || !(g.bandWidth > 0) || pts.empty())
        return std::nullopt;
    BandShape b;
    // The line width grows with the level: a bandWidth of 2.15 gives 30.1 points in silence and
    // 40.6 at level 1.
    b.L = g.bandWidth * (1 + 0.35 * f.level) * 14;
    // The colour fringes also move apart with the level, from 35 % of their offset at 0 to all of
    // it at 1.
    const double a = g.bandAberration * (0.35 + 0.65 * f.level);
    b.dx = g.scale * 4 * a;
    b.dy = g.scale * (12 * a + 4);
    b.softBlur = 3 * g.bandWidth * 1.75;
    b.fringeBlur = g.bandWidth * 1.75;

    // Layers cover the band plus room for line width, offsets and blur; the canvas clip does the rest.
    const QRectF bounds = QPolygonF(QList<QPointF>(pts.begin(), pts.end())).boundingRect();
    const QRectF canvas(0, 0, m_size.width(), m_size.height());
    auto area = [&](double margin) {
        return bounds.adjusted(-margin, -margin, margin, margin).intersected(canvas.adjusted(-margin, -margin, margin, margin));
    };
    // 2.2 * L is the width of the soft stroke. The fringe area below adds dx and dy, because its
    // strokes are shifted.
    b.softArea = area(2.2 * b.L + 3 * b.softBlur);
    b.fringeArea = area(b.L + std::abs(b.dx) + std::abs(b.dy) + 3 * b.fringeBlur);
    return b;
}

std::optional<VoiceGlowBand::WashShape> VoiceGlowBand::washShape() const
{
    const VoiceGeometry& g = m_config.g;
    const VoiceGlowFrame& f = m_frame;
    const double coreLight = std::min(g.coreLight, 3.0);
    const double o = std::clamp(coreLight - 1, 0.0, 2.0);
    WashShape w;
    w.R = f.w * g.scale * (1 + 0.3 * o) * g.coreLightWidth * 120;
    // A core light above 1 enlarges the wash: 1.8 gives o = 0.8 and a factor of 1.24 for the
    // scaled part.
    w.V = f.lift + f.h * g.scale * (1 + 0.3 * o) * g.coreLightHeight * 70;
    if (!(w.R > 0) || !(w.V > 0))
        return std::nullopt;
    const double ch = m_size.height();
    w.blur = std::max(g.glowSize * 8, 0.5);
    w.centre = QPointF(f.w * f.cx + m_size.width() / 2, ch + f.cy);
    const QRectF ellipse(w.centre.x() - w.R, w.centre.y() - w.V, 2 * w.R, 2 * w.V);
    // Three blur radii of room around the ellipse, cut to the canvas widened by the same amount.
    w.area = ellipse.adjusted(-3 * w.blur, -3 * w.blur, 3 * w.blur, 3 * w.blur)
                 .intersected(QRectF(-3 * w.blur, -3 * w.blur, m_size.width() + 6 * w.blur, ch + 6 * w.blur));
    return w;
}

// Builds the same layers as paint without drawing them, so ppp must be the value passed to paint.
// A layer trimmed to nothing adds an empty rectangle, which leaves the union unchanged.
QRectF VoiceGlowBand::reach(double ppp) const
{
    const double cw = m_size.width(), ch = m_size.height();
    if (!(cw > 0) || !(ch > 0))
        return {};
    const std::vector<QPointF> pts = points(cw, ch);
    QRectF out;
    if (const auto b = bandShape(pts)) {
        out |= Layer(b->softArea, ppp, b->softBlur, view()).drawn();
        out |= Layer(b->fringeArea, ppp, b->fringeBlur, view()).drawn();
    }
    if (const auto w = washShape(); w && washOpacity() > 0 && !pts.empty())
        out |= Layer(w->area, ppp, w->blur, view()).drawn();
    return out;
}

void VoiceGlowBand::drawBand(QPainter& painter, const std::vector<QPointF>& pts, double ppp) const
{
    const VoiceGeometry& g = m_config.g;
    const VoiceGlowFrame& f = m_frame;
    const bool dark = m_config.dark;
    const std::optional<BandShape> shape = bandShape(pts);
    if (!shape)
        return;
    // With a tail the curve can run past the sides, so a small fade is used; a plain bell ends at
    // its own edges and gets a larger one.
    const double fade = g.bandTail > 0 ? 0.015 : 0.18;
    const double L = shape->L, dx = shape->dx, dy = shape->dy;
    const double base = bandAmount() * (dark ? 0.42 : 0.4);

    // Keeps the span above zero, even if the points coincide.
    const double x0 = pts.front().x(), x1 = std::max(pts.back().x(), pts.front().x() + 1e-3);
    const double softBlur = shape->softBlur, fringeBlur = shape->fringeBlur;

    const VoiceGlowColor softBase = dark ? VoiceGlowColor(255, 255, 255) : VoiceGlowColor(197, 139, 255);
    {
        // The block releases the soft layer before the fringe layer is made.
        Layer layer(shape->softArea, ppp, softBlur, view());
        BandRaster raster = layer.raster();
        raster.stroke(pts, {}, {{2.2 * L, drawingColor(VoiceColorMatrix::apply(f.colorMatrix, softBase), base * 0.3)}});
        raster.fadeEnds(x0, x1, fade);
        layer.image = raster.image();
        layer.finish(painter, softBlur, 1);
    }

    struct Fringe {
        VoiceGlowColor dark, light;
        int mood; // -1: none
        double opacity;
        double ox, oy;
    };
    // The first and third fringes shift in opposite directions by the full offset, the second by
    // 0.35 of it, and the last stays on the curve with no mood colour.
    const Fringe fringes[4] = {{{255, 70, 80}, {255, 122, 182}, 1, 1, dx, -dy},
                               {{90, 255, 150}, {126, 196, 255}, 0, 0.55, 0.35 * dx, -0.35 * dy},
                               {{80, 140, 255}, {45, 255, 171}, 2, 1, -dx, dy},
                               {{255, 255, 255}, {197, 139, 255}, -1, 0.9, 0, 0}};
    // Width and opacity factors of strokes laid over each other: the narrower, the stronger, so
    // the line is densest in the middle.
    const std::pair<double, double> passes[4] = {{1.0, 0.16}, {0.72, 0.2}, {0.46, 0.26}, {0.22, 0.34}};
    // All four fringes share one raster, so fading and blurring happen once.
    Layer layer(shape->fringeArea, ppp, fringeBlur, view());
    BandRaster raster = layer.raster();
    for (const Fringe& fringe : fringes) {
        VoiceGlowColor colour = dark ? fringe.dark : fringe.light;
        // The index is checked against the mood colours present. At a moodAmount of 1 the mix
        // factor is 0.75, so some of the fringe's own colour remains.
        if (f.moodAmount > 0.001 && fringe.mood >= 0 && static_cast<std::size_t>(fringe.mood) < f.moodColors.size())
            colour = OKLab(colour).mixed(OKLab(f.moodColors[static_cast<std::size_t>(fringe.mood)]), f.moodAmount * 0.75).color();
        const auto channels = VoiceColorMatrix::apply(f.colorMatrix, colour);
        std::vector<BandRaster::Pass> strokes;
        for (const auto& [widthFactor, opacityFactor] : passes)
            strokes.push_back({std::max(L * widthFactor, 0.6), drawingColor(channels, base * fringe.opacity * opacityFactor)});
        raster.stroke(pts, QPointF(fringe.ox, fringe.oy), strokes);
    }
    raster.fadeEnds(x0, x1, fade);
    layer.image = raster.image();
    layer.finish(painter, fringeBlur, 1);
}

void VoiceGlowBand::drawCoreWash(QPainter& painter, const std::vector<QPointF>& pts, double ppp) const
{
    const VoiceGeometry& g = m_config.g;
    const double opacity = washOpacity();
    if (opacity <= 0 || pts.empty())
        return;
    const std::optional<WashShape> shape = washShape();
    if (!shape)
        return;
    const double coreLight = std::min(g.coreLight, 3.0);
    // Splits the core light above 1 in two: p runs from 0 to 1 between 1 and 2, q between 2 and 3.
    // At 1.8, p is 0.8 and q is 0.
    const double o = std::clamp(coreLight - 1, 0.0, 2.0), p = std::min(o, 1.0), q = std::clamp(o - 1, 0.0, 1.0);
    const double R = shape->R, V = shape->V;
    const double ch = m_size.height();

    QPolygonF region;
    // Closes the curve through two points 40 below the bottom edge, so that the clip is the area
    // under it.
    region << QPointF(pts.front().x(), ch + 40);
    for (const QPointF& pt : pts)
        region << pt;
    region << QPointF(pts.back().x(), ch + 40);
    QPainterPath clip;
    clip.addPolygon(region);
    clip.closeSubpath();

    const double blur = shape->blur;
    const QPointF centre = shape->centre;
    Layer layer(shape->area, ppp, blur, view());
    // QPainter cannot begin on an empty image.
    if (layer.pixels.isEmpty())
        return;
    QPainter painterLayer;
    layer.begin(painterLayer);
    // Set before the transforms below, since the path is in canvas points and Qt reads a clip in
    // the current coordinates.
    painterLayer.setClipPath(clip);
    painterLayer.translate(centre);
    // Squeezes the circle of radius R, gradient included, into an ellipse of height V.
    painterLayer.scale(1, V / R);
    QRadialGradient gradient(QPointF(0, 0), R);
    QColor white(255, 255, 255), mid(255, 255, 255), clear(255, 255, 255, 0);
    mid.setAlphaF(static_cast<float>(std::min(0.1 * q + 0.35 * p + 0.55, 1.0)));
    // A core light of 1.8 puts the stops at 0, 0.36, 0.6 and 0.832. At 1 or less the first two are
    // both 0, and risingStops moves the second to 0.0001.
    gradient.setStops(risingStops({{0, white},
                                   {(27 * q + 45 * p) / 100, white},
                                   {(15 * q + 25 * p + 40) / 100, mid},
                                   {(8 * q + 14 * p + 72) / 100, clear}}));
    painterLayer.setPen(Qt::NoPen);
    painterLayer.setBrush(gradient);
    painterLayer.drawEllipse(QPointF(0, 0), R, R);
    painterLayer.end();
    layer.finish(painter, blur, opacity);
}

} // namespace Glimmet
