/*
 * Strokes a frame's rings with a conic spectrum, over a blurred glow and, in the dark look, with
 * colour fringes and glints. The light's stops are tinted, smoothed in OKLab and sampled into a
 * turn table, which is kept per thread until the stops, look or tint change. paintLight draws the
 * glow into a coarse layer and the rings into a full-scale one, then composites both in one step.
 * The dark look adds light, so ring order is free there and weights can be summed; the other look
 * lays colours over one another in a fixed order.
 */
#include "Vocarn/Render/LightPainter.h"

#include "Vocarn/Engine/FrameMath.h"
#include "Vocarn/Render/PointBounds.h"
#include "Vocarn/Render/RasterLayer.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Vocarn {

// The hue comes out in turns (0 to 1), not degrees, as fromHsl and the tint arithmetic in palette
// expect. Greys return early with hue and saturation 0, which also avoids dividing by d = 0.
HSL toHsl(const RGB& rgb)
{
    const double r = rgb.r / 255, g = rgb.g / 255, b = rgb.b / 255;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    HSL out;
    out.l = (mx + mn) / 2;
    const double d = mx - mn;
    if (d == 0)
        return out;
    const double denominator = out.l > 0.5 ? 2 - mx - mn : mx + mn;
    out.s = denominator > 0 ? d / denominator : 0;
    double h;
    // Adding 6 keeps the hue from going negative when blue exceeds green: (255, 0, 51) gives -0.2
    // + 6 = 5.8, or 0.967 of a turn.
    if (mx == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    out.h = h / 6;
    return out;
}

// Each channel reads the same trapezoid wave at its own offset on a 12-step hue circle. For h = 0,
// s = 1, l = 0.5 channel 0 gets k = 0 and comes out at 255, while channels 8 and 4 come out at 0.
// Results are not rounded.
RGB fromHsl(double h, double s, double l)
{
    const double a = s * std::min(l, 1 - l);
    auto channel = [&](double n) {
        const double k = std::fmod(n + 12 * h, 12.0);
        return 255 * (l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0})));
    };
    return {channel(0), channel(8), channel(4)};
}

OKLab toLab(const RGB& rgb)
{
    return OKLab(rgb);
}

// Blends and spline overshoot in OKLab can leave the RGB range, so each channel is clamped to
// 0...255.
RGB fromLab(const OKLab& lab)
{
    const RGB c = lab.rgb();
    return {std::clamp(c.r, 0.0, 255.0), std::clamp(c.g, 0.0, 255.0), std::clamp(c.b, 0.0, 255.0)};
}

// Resamples the stops as samples + 1 evenly spaced colours on a cubic Hermite spline that closes
// on itself. Offsets must ascend, since the segment search takes the last stop at or before each
// sample.
std::vector<FrameLight::Stop> smoothSpectrum(const std::vector<FrameLight::Stop>& stops, int samples)
{
    std::vector<FrameLight::Stop> kept;
    // A stop at offset 1 would double the first one, because the index wrap below already puts
    // stop 0 there one turn later.
    for (const auto& s : stops)
        if (s.offset < 1)
            kept.push_back(s);
    if (kept.size() < 3 || samples < 1)
        return stops;
    const int m = static_cast<int>(kept.size());
    std::vector<OKLab> labs;
    for (const auto& s : kept)
        labs.push_back(OKLab(RGB(s.r, s.g, s.b)));
    auto wrap = [m](int j) { return ((j % m) + m) % m; };
    // Extends the offsets beyond one turn, so neighbours across the seam keep their true distance.
    // With offsets 0, 0.25, 0.5 and 0.75, pos(-1) is -0.25 and pos(4) is 1.
    auto pos = [&](int j) {
        const double turns = std::floor(static_cast<double>(j) / m);
        return turns + kept[static_cast<size_t>(wrap(j))].offset;
    };
    auto colour = [&](int j) { return labs[static_cast<size_t>(wrap(j))]; };
    auto tangent = [&](int j) {
        const double span = pos(j + 1) - pos(j - 1);
        const OKLab a = colour(j + 1), b = colour(j - 1);
        // Stops on one offset give no slope rather than an infinite one.
        if (!(span > 1e-9))
            return OKLab(0, 0, 0);
        return OKLab((a.l - b.l) / span, (a.a - b.a) / span, (a.b - b.b) / span);
    };
    std::vector<FrameLight::Stop> out;
    out.reserve(static_cast<size_t>(samples) + 1);
    for (int i = 0; i <= samples; ++i) {
        const double c = static_cast<double>(i) / samples;
        // Segment -1 runs from the last stop of the previous turn and covers samples before the
        // first offset. Samples 0 and 1 therefore fall on the same place of the spline and the
        // seam shows no step.
        int j = -1;
        for (int k = -1; k < m; ++k)
            if (pos(k) <= c)
                j = k;
        const double delta = pos(j + 1) - pos(j);
        const double u = delta > 1e-9 ? (c - pos(j)) / delta : 0.0;
        // Hermite weights: h00 and h01 blend the end colours, h10 and h11 their slopes. Slopes are
        // per unit of offset, hence the factor delta where they are used.
        const double h00 = 2 * u * u * u - 3 * u * u + 1, h10 = u * u * u - 2 * u * u + u;
        const double h01 = 3 * u * u - 2 * u * u * u, h11 = u * u * u - u * u;
        const OKLab c0 = colour(j), c1 = colour(j + 1), t0 = tangent(j), t1 = tangent(j + 1);
        const OKLab lab(h00 * c0.l + h10 * delta * t0.l + h01 * c1.l + h11 * delta * t1.l,
                        h00 * c0.a + h10 * delta * t0.a + h01 * c1.a + h11 * delta * t1.a,
                        h00 * c0.b + h10 * delta * t0.b + h01 * c1.b + h11 * delta * t1.b);
        const RGB rgb = fromLab(lab);
        out.emplace_back(c, rgb.r, rgb.g, rgb.b);
    }
    return out;
}

// Tints the stops towards the glow colour first and smooths them afterwards, so the spline runs
// through the tinted colours.
std::vector<GradientStop> palette(const std::vector<FrameLight::Stop>& stops, bool dark,
                                  const std::optional<GlowTint>& glow)
{
    const double e = dark ? 1.0 : 0.82;
    std::vector<FrameLight::Stop> tinted;
    tinted.reserve(stops.size());
    for (const auto& stop : stops) {
        RGB colour(stop.r, stop.g, stop.b);
        if (glow && glow->amount > 0.005) {
            const HSL hsl = toHsl(colour);
            const double hg = toHsl(glow->color).h;
            // The distance between two hues around the circle, at most half a turn; adding 1.5
            // keeps the argument of frac positive. u then falls from 1 at the reference hue to 0 a
            // ninth of a turn away.
            const double d = std::abs(frac(hg - 0.40555555555555556 + 1.5) - 0.5);
            const double u = std::max(0.0, 1 - d / 0.1111111111111111);
            // The nearer the glow hue is to the reference, the more it moves to 0.3014 and the
            // narrower the swing around it gets. The sine completes one period per turn, so the
            // hue meets itself at the seam; the added 1 keeps fmod's argument positive.
            const double h = std::fmod(hg + (0.3013888888888889 - hg) * u
                                           + std::sin(2 * std::numbers::pi * stop.offset) * (0.1 - 0.02361111111111111 * u) + 1,
                                       1.0);
            // Only the hue is replaced: the stop's own saturation and lightness carry over, so the
            // spectrum keeps its light and dark places.
            const RGB target = fromHsl(h, hsl.s, hsl.l);
            const OKLab from = toLab(colour), to = toLab(target);
            const double A = glow->amount;
            colour = fromLab(OKLab(from.l + (to.l - from.l) * A, from.a + (to.a - from.a) * A, from.b + (to.b - from.b) * A));
        }
        tinted.emplace_back(stop.offset, e * colour.r, e * colour.g, e * colour.b);
    }
    std::vector<GradientStop> out;
    for (const auto& s : smoothSpectrum(tinted, 36))
        out.push_back({s.offset, QColor::fromRgbF(static_cast<float>(clamp01(s.r / 255)),
                                                  static_cast<float>(clamp01(s.g / 255)),
                                                  static_cast<float>(clamp01(s.b / 255)))});
    return out;
}

namespace {

// The gradient as a turn table.
std::array<Premul, 512> turnTable(const std::vector<GradientStop>& stops)
{
    std::array<Premul, 512> table{};
    const size_t n = table.size();
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        const double l = static_cast<double>(i) / static_cast<double>(n);
        QColor colour;
        if (stops.empty()) {
            colour = Qt::transparent;
        } else if (l <= stops.front().location) {
            colour = stops.front().color;
        } else if (l >= stops.back().location) {
            colour = stops.back().color;
        } else {
            // k never moves back, because l rises with i; the whole table takes one walk through
            // the stops. This needs the locations in ascending order.
            while (k + 1 < stops.size() && stops[k + 1].location < l)
                ++k;
            const GradientStop& a = stops[k];
            const GradientStop& b = stops[std::min(k + 1, stops.size() - 1)];
            const double span = b.location - a.location;
            const double t = span > 1e-12 ? (l - a.location) / span : 0.0;
            colour = QColor::fromRgbF(static_cast<float>(a.color.redF() + (b.color.redF() - a.color.redF()) * t),
                                      static_cast<float>(a.color.greenF() + (b.color.greenF() - a.color.greenF()) * t),
                                      static_cast<float>(a.color.blueF() + (b.color.blueF() - a.color.blueF()) * t));
        }
        table[i] = premul(colour);
    }
    return table;
}

// The turn table of the light's spectrum, kept per thread for the last stops, look and tint: most
// frames light the same spectrum, and making the table (an OKLab spline and 512 colours) costs a
// small ring as much as stroking it.
const std::array<Premul, 512>& keptTurnTable(const std::vector<FrameLight::Stop>& stops, bool dark,
                                             const std::optional<GlowTint>& glow)
{
    // The inputs the table was made from, next to the table. Anything new that affects palette or
    // turnTable must be stored and compared here too, or a stale table is returned.
    struct Kept {
        std::vector<FrameLight::Stop> stops;
        bool dark = false;
        std::optional<GlowTint> glow;
        std::array<Premul, 512> table{};
        bool made = false;
    };
    thread_local Kept kept;
    auto sameTint = [](const std::optional<GlowTint>& a, const std::optional<GlowTint>& b) {
        return a.has_value() == b.has_value() && (!a || (a->color == b->color && a->amount == b->amount));
    };
    if (!kept.made || kept.dark != dark || !sameTint(kept.glow, glow) || kept.stops != stops) {
        kept.table = turnTable(palette(stops, dark, glow));
        kept.stops = stops;
        kept.dark = dark;
        kept.glow = glow;
        kept.made = true;
    }
    // The reference stays valid for the thread's life, but the next call with other inputs
    // overwrites the table behind it.
    return kept.table;
}

// The gradient with its centre in the layer's pixels.
ConicSource conicIn(const RasterLayer& layer, const std::array<Premul, 512>& table, double cx, double cy, double angle)
{
    ConicSource source;
    const QPointF centre = layer.map(QPointF(cx, cy));
    source.cx = static_cast<float>(centre.x());
    source.cy = static_cast<float>(centre.y());
    source.start = static_cast<float>(angle);
    source.table = table;
    return source;
}

// One stroke ready for painting, with a single opacity and width for its whole length.
struct Ring {
    std::vector<QPointF> points;
    bool closed = true;
    double a = 1;
    double w = 1;
};

std::vector<QPointF> scaledAbout(const std::vector<QPointF>& points, QPointF centre, double scale)
{
    std::vector<QPointF> out;
    out.reserve(points.size());
    for (const QPointF& p : points)
        out.push_back(centre + (p - centre) * scale);
    return out;
}

} // namespace

// Collects the rings, paints the glow layer, then fringes, rings and glints into the main layer,
// and composites last. The painter is left alone when no stroke has a point.
void paintLight(QPainter& painter, const OrbFrame& frame, const FrameLight& light, bool dark,
                const std::optional<GlowTint>& glow)
{
    // The rings, their fields and the sampled gradient are kept from frame to frame (per thread): a frame
    // like the last refills them without allocating.
    struct Kept {
        std::vector<Ring> rings;
        std::vector<RasterLayer::DistanceField> fields;
        std::vector<Premul> sampled;
    };
    thread_local Kept kept;
    std::vector<Ring>& rings = kept.rings;
    // Counts the rings filled this frame. Old entries are overwritten in place to reuse their
    // point buffers, and the resize after the loop drops the surplus ones.
    size_t used = 0;
    PointBounds pointBounds;
    double widest = 0;
    for (const Stroke& s : frame.strokes) {
        const int n = s.pointCount();
        if (n < 1)
            continue;
        if (used == rings.size())
            rings.emplace_back();
        Ring& ring = rings[used++];
        ring.points.clear();
        ring.points.reserve(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) {
            const QPointF p(s.pts[static_cast<size_t>(2 * j)], s.pts[static_cast<size_t>(2 * j + 1)]);
            ring.points.push_back(p);
            pointBounds.add(p);
        }
        // A single point still shows as a dot under round caps.
        if (n == 1)
            ring.points.push_back(ring.points.front());
        ring.closed = s.closed;
        double sum = 0;
        for (double a : s.a)
            sum += a;
        // The per-point alphas are averaged into one: 0.2 and 0.6 give 0.4. A stroke without
        // alphas counts as opaque.
        ring.a = s.a.empty() ? 1.0 : sum / static_cast<double>(s.a.size());
        ring.w = std::max(s.w, 0.0);
        widest = std::max(widest, ring.w);
    }
    rings.resize(used);
    if (rings.empty())
        return;
    const QRectF bounds = pointBounds.rect();
    const std::array<Premul, 512>& table = keptTurnTable(light.stops, dark, glow);
    const double n = static_cast<double>(rings.size());
    const Blend blend = dark ? Blend::plus : Blend::sourceOver;
    const auto mode = dark ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_SourceOver;
    const double lightR = std::max(light.r, 0.0);

    // Glow layer: halo and wide glow, blurred; drawn at a quarter of the resolution, which the blur and
    // the widths (many points wide) hide.
    const double glowReach = std::max(0.7 * lightR, 16 * widest) / 2 + 6;
    const QRectF glowBounds = bounds.adjusted(-glowReach, -glowReach, glowReach, glowReach);
    RasterLayer glowLayer(painter, glowBounds, 0.25);
    {
        RasterLayer& layer = glowLayer;
        if (!layer.isEmpty()) {
            // Seven passes read the gradient: sample it once.
            layer.sample(conicIn(layer, table, light.cx, light.cy, light.angle), kept.sampled);
            // G points into kept.sampled, which must not be resized or refilled until the last
            // glow pass is done.
            const TableSource G{kept.sampled.data(), layer.width()};
            // Seven passes stroke each ring at different widths: measure each ring's distance once.
            std::vector<RasterLayer::DistanceField>& fields = kept.fields;
            fields.resize(rings.size());
            for (size_t r = 0; r < rings.size(); ++r)
                layer.distanceField(rings[r].points, rings[r].closed, std::max(0.7 * lightR, 16 * rings[r].w), fields[r]);
            // Each pair below is a width factor and an opacity. Wider passes are fainter, so their
            // sum fades away from the ring.
            const double k = dark ? 1.0 : 0.2;
            static constexpr std::pair<double, double> halos[] = {{0.7, 0.045}, {0.42, 0.075}, {0.24, 0.11}, {0.12, 0.16}};
            const double k2 = dark ? 1.0 : 0.6;
            static constexpr std::pair<double, double> wides[] = {{16, 0.05}, {8, 0.11}, {4, 0.2}};
            // Halo widths follow the light's radius, not the ring, so all rings spread over much
            // the same area; dividing by n keeps the total from growing with their number. Three
            // rings at intensity and halo 1 get 0.16 / 3 = 0.053 each in the narrowest dark pass.
            auto haloOpacity = [&](double af) { return clamp01(k * light.intensity * light.halo / std::max(n, 1.0) * af); };
            auto wideOpacity = [&](double af, const Ring& ring) { return clamp01(k2 * light.intensity * af * ring.a); };
            if (dark) {
                // Every ring adds the same gradient: their weights are summed and the gradient added once.
                std::vector<const RasterLayer::DistanceField*> lines;
                // passes[r] belongs to lines[r], so both must be filled in the same ring order.
                std::vector<std::vector<std::pair<double, double>>> passes(rings.size());
                for (size_t r = 0; r < rings.size(); ++r) {
                    lines.push_back(&fields[r]);
                    for (const auto& [wf, af] : halos)
                        passes[r].emplace_back(wf * lightR, haloOpacity(af));
                    for (const auto& [wf, af] : wides)
                        passes[r].emplace_back(wf * rings[r].w, wideOpacity(af, rings[r]));
                }
                layer.addFieldStrokes(lines, passes, G);
            } else {
                // Laid over one another the order counts: pass by pass, ring by ring.
                for (const auto& [wf, af] : halos)
                    for (const auto& field : fields)
                        layer.strokeField(field, wf * lightR, G, haloOpacity(af), blend);
                for (const auto& [wf, af] : wides)
                    for (size_t r = 0; r < rings.size(); ++r)
                        layer.strokeField(fields[r], wf * rings[r].w, G, wideOpacity(af, rings[r]), blend);
            }
            layer.blur(1.5);
        }
    }

    const double fringeScale = dark && light.fringe > 0 ? 1 + light.fringe : 1.0;
    // Leaves room for the widest stroke, the 2.2-fold glint, and for the fringe ring scaled
    // outwards. A widest ring of 2 without fringe gives 1.2 * 2 * 2.2 + 4 = 9.28; a fringe of 0.1
    // on bounds 200 wide adds 20.
    const double reach = 1.2 * widest * std::max(2.2, 1.4 / std::max(1 - light.fringe, 0.1))
                         + (fringeScale - 1) * std::max(bounds.width(), bounds.height()) + 4;
    const QRectF mainBounds = bounds.adjusted(-reach, -reach, reach, reach);
    // The glow goes under the rings in the same layer: one layer to lay over the painter.
    RasterLayer layer(painter, mainBounds.united(glowBounds), 1);
    // The glow normally reaches the painter through the final composite, so this early exit has to
    // lay it down itself.
    if (layer.isEmpty()) {
        glowLayer.composite(painter, mode);
        return;
    }

    const QPointF centre(light.cx, light.cy);
    if (dark && light.fringe > 0) {
        struct Pass {
            double scale;
            QColor colour;
            double factor;
        };
        // One fringe lies outside the ring and one inside: a fringe of 0.02 scales by 1.02 and
        // 0.98 about the light's centre. From a fringe of 1 on, the inner scale is no longer
        // positive and that pass is skipped.
        const Pass passes[] = {{1 + light.fringe, QColor(120, 232, 214), 0.16}, {1 - light.fringe, QColor(64, 72, 255), 0.22}};
        for (const Pass& pass : passes) {
            if (!(pass.scale > 0))
                continue;
            const SolidSource solid{premul(pass.colour)};
            for (const Ring& ring : rings)
                // Scaling the context scales the line width too: 1.4 w / scale comes back to 1.4 w.
                layer.stroke(scaledAbout(ring.points, centre, pass.scale), ring.closed, 1.4 * ring.w, true, solid,
                             clamp01(light.intensity * pass.factor * ring.a), blend);
        }
    }
    // The centre must be mapped again, as this layer has a different scale and origin from the
    // glow layer.
    const ConicSource G = conicIn(layer, table, light.cx, light.cy, light.angle);
    // Intensity moves only a quarter of the opacity: a ring with alpha 1 gets 0.525 at intensity 0
    // and 0.7 at 1, so rings stay visible in silence.
    auto mainOpacity = [&](const Ring& ring) { return clamp01((0.25 * light.intensity + 0.75) * 0.7 * ring.a); };
    if (dark) {
        // Added, the rings' order does not count: their weights are summed and the gradient read once.
        for (const Ring& ring : rings)
            layer.gather(ring.points, ring.closed, ring.w, mainOpacity(ring));
        // Has to follow the last gather, since it turns the summed weights into colour.
        layer.addGathered(G);
    } else {
        for (const Ring& ring : rings)
            layer.stroke(ring.points, ring.closed, ring.w, true, G, mainOpacity(ring), blend);
    }
    if (dark) {
        for (const FrameLight::Glint& glint : light.glints) {
            // A radius of 0 would make the inverse radius below infinite.
            if (!(glint.r > 0))
                continue;
            HighlightSource highlight;
            const QPointF c = layer.map(QPointF(glint.x, glint.y));
            highlight.cx = static_cast<float>(c.x());
            highlight.cy = static_cast<float>(c.y());
            highlight.inverseRadius = static_cast<float>(1 / (glint.r * layer.scale()));
            // The highlight is clear beyond its radius: only the pieces of each ring inside it are stroked.
            for (const Ring& ring : rings) {
                // The margin of a full stroke width exceeds the half width the stroke needs, so
                // ring points just outside the radius still contribute their edge.
                const double near = glint.r + 2.2 * ring.w;
                std::vector<std::vector<QPointF>> pieces;
                const size_t count = ring.points.size();
                // A closed ring visits its first point again to include the closing segment. With
                // points 0, 1 and 4 of five inside, the pieces are {0, 1} and {4, 0}, which meet
                // at point 0.
                const size_t total = ring.closed ? count + 1 : count;
                bool inside = false;
                for (size_t i = 0; i < total; ++i) {
                    const QPointF p = ring.points[i % count];
                    const bool in = std::hypot(p.x() - glint.x, p.y() - glint.y) <= near;
                    if (in && !inside)
                        pieces.emplace_back();
                    if (in)
                        pieces.back().push_back(p);
                    inside = in;
                }
                layer.strokePieces(pieces, 2.2 * ring.w, highlight, clamp01(glint.a * ring.a), blend);
            }
        }
    }
    // Both layers go down in one step with the glow beneath the rings, using the painter mode that
    // matches the blend inside the layers.
    layer.composite(painter, mode, &glowLayer);
}

} // namespace Vocarn
