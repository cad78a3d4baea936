/*
 * Turns one layer's float lists into a premultiplied image that covers just the part of the view
 * where the layer can show. setUp() reads and bounds the parameters, then works out the pixel
 * rectangle. voiceGlowLayerArea() stops there and voiceGlowLayer() goes on to draw, so both agree
 * on the area for the same input. Drawing computes the column terms once, then refreshes the row
 * terms and calls the kernel for each scan line.
 */
#include "Glimmet/VoiceGlowShader.h"

#include "Glimmet/GlowLayerKernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace Glimmet {

namespace {

constexpr int maxLobes = glowLayerLobes;

// x and y are the centre and w and h the full size in points; half the size is the unit in which
// the Gaussian measures distance.
struct Lobe {
    float x, y, w, h, r, g, b, a;
};

// A short list or a non-finite entry yields the fallback, so callers can index without checking
// the size; limiting the range is left to them.
float at(const std::vector<float>& list, std::size_t i, float fallback = 0)
{
    return i < list.size() && std::isfinite(list[i]) ? list[i] : fallback;
}

// The half ellipse rising from the bottom that masks a layer, fading over `feather` of its radius.
struct Range {
    bool present = false;
    float x = 0, y = 0, halfWidth = 1, height = 1, feather = 0.4f, fade = -1;
};

// A layer's parameters read from its arguments, and the pixels it covers.
struct Setup {
    double ppp = 1;
    float W = 0, H = 0;
    int kind = 0;
    float corner = 0, softness = 0.7f, innerReach = 28, strokeReach = 9;
    std::array<float, 3> tint{};
    float tintAmount = 0, opacity = 0;
    Range range;
    std::array<Lobe, maxLobes> lobes{};
    int lobeCount = 0;
    int px0 = 0, py0 = 0, pw = 0, ph = 0;

    // Converts whole pixels back to points, so the area can pass the view's edge by part of a
    // pixel: a height of 10.3 at 2 pixels per point gives 21 rows, or 10.5 points.
    QRectF area() const { return QRectF(px0 / ppp, py0 / ppp, pw / ppp, ph / ppp); }
};

// Returns nothing for zero opacity, an empty view or an empty pixel rectangle, so a returned setup
// has at least one pixel to draw.
std::optional<Setup> setUp(const VoiceGlowShaderArguments& args, double pixelsPerPoint)
{
    Setup s;
    s.ppp = std::isfinite(pixelsPerPoint) && pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    s.W = std::isfinite(args.width) ? std::max(args.width, 0.0f) : 0;
    s.H = std::isfinite(args.height) ? std::max(args.height, 0.0f) : 0;

    const auto& p = args.parameters;
    s.kind = static_cast<int>(at(p, 0));
    // The view's sides are already at least 0, which keeps the upper bound from falling below the
    // lower one, as std::clamp requires. A 40 by 20 view limits the corner to 10.
    s.corner = std::clamp(at(p, 1), 0.0f, std::min(s.W, s.H) / 2);
    s.softness = std::clamp(at(p, 3, 0.7f), 0.2f, 1.0f);
    s.innerReach = std::max(at(p, 4, 28), 0.5f);
    s.strokeReach = std::max(at(p, 5, 9), 0.5f);
    s.tint = {at(p, 6), at(p, 7), at(p, 8)};
    s.tintAmount = at(p, 9);
    s.opacity = std::clamp(at(p, 10), 0.0f, 1.0f);
    if (s.opacity <= 0 || s.W <= 0 || s.H <= 0)
        return std::nullopt;

    Range& range = s.range;
    // The default list holds a single 0, so its length is what tells an absent range from a real
    // one.
    if (args.range.size() >= 6) {
        range.present = true;
        range.x = at(args.range, 0);
        range.y = at(args.range, 1);
        range.halfWidth = std::max(at(args.range, 2), 1.0f);
        range.height = std::max(at(args.range, 3), 1.0f);
        range.feather = std::clamp(at(args.range, 4), 0.05f, 1.0f);
        range.fade = at(args.range, 5);
    }

    // Lobes with no size show nothing; skipping them keeps every division sound.
    std::array<Lobe, maxLobes>& lobes = s.lobes;
    int& lobeCount = s.lobeCount;
    // An incomplete group at the end is ignored, as is the default single 0. Skipped lobes do not
    // count towards the limit.
    for (std::size_t i = 0; i + 8 <= args.lobes.size() && lobeCount < maxLobes; i += 8) {
        Lobe l{at(args.lobes, i), at(args.lobes, i + 1), at(args.lobes, i + 2), at(args.lobes, i + 3),
               at(args.lobes, i + 4), at(args.lobes, i + 5), at(args.lobes, i + 6), at(args.lobes, i + 7)};
        if (l.w > 0.01f && l.h > 0.01f && l.a > 0)
            lobes[static_cast<std::size_t>(lobeCount++)] = l;
    }

    // Where the layer can show: the lobes' reach (a Gaussian below 1e-4 counts as nothing) or the
    // range mask's half ellipse, within the view.
    const float reach = 3.04f * s.softness;
    // The bounds start inside out so that the first lobe sets them; with no lobes they stay that
    // way and the width comes out as 0.
    float x0 = s.W, x1 = 0, y0 = s.H;
    if (s.kind == VoiceGlowShaderArguments::rangeMask) {
        if (!range.present)
            return std::nullopt;
        x0 = range.x - range.halfWidth;
        x1 = range.x + range.halfWidth;
        y0 = range.y - range.height;
    } else {
        for (int i = 0; i < lobeCount; ++i) {
            // With softness 0.7 the reach is 2.128 half sizes, so a lobe at x 100 with width 40
            // spans 57.44 to 142.56.
            x0 = std::min(x0, lobes[i].x - reach * 0.5f * lobes[i].w);
            x1 = std::max(x1, lobes[i].x + reach * 0.5f * lobes[i].w);
            y0 = std::min(y0, lobes[i].y - reach * 0.5f * lobes[i].h);
        }
        // Inner and stroke are also held to the range's box. Bloom keeps the full reach of its
        // lobes because its mask is drawn as a separate layer.
        if (range.present && s.kind != VoiceGlowShaderArguments::bloom) {
            x0 = std::max(x0, range.x - range.halfWidth);
            x1 = std::min(x1, range.x + range.halfWidth);
            y0 = std::max(y0, range.y - range.height);
        }
    }
    const double ppp = s.ppp;
    // Rounding goes outwards so that partly covered pixels are kept: 57.44 to 142.56 at 2 pixels
    // per point becomes columns 114 to 286, a width of 172.
    s.px0 = std::clamp(static_cast<int>(std::floor(x0 * ppp)), 0, static_cast<int>(std::ceil(s.W * ppp)));
    // Using px0 as the lower bound turns crossed edges, as when a lobe lies wholly outside the
    // range, into a width of 0 instead of a negative one.
    const int px1 = std::clamp(static_cast<int>(std::ceil(x1 * ppp)), s.px0, static_cast<int>(std::ceil(s.W * ppp)));
    s.py0 = std::clamp(static_cast<int>(std::floor(y0 * ppp)), 0, static_cast<int>(std::ceil(s.H * ppp)));
    // The rectangle runs down to the view's bottom edge whatever the lobes' lower extent.
    const int py1 = static_cast<int>(std::ceil(s.H * ppp));
    s.pw = px1 - s.px0;
    s.ph = py1 - s.py0;
    if (s.pw <= 0 || s.ph <= 0)
        return std::nullopt;
    return s;
}

} // namespace

QRectF voiceGlowLayerArea(const VoiceGlowShaderArguments& arguments, double pixelsPerPoint)
{
    const std::optional<Setup> setup = setUp(arguments, pixelsPerPoint);
    return setup ? setup->area() : QRectF();
}

VoiceGlowLayerImage voiceGlowLayer(const VoiceGlowShaderArguments& args, double pixelsPerPoint)
{
    const std::optional<Setup> setup = setUp(args, pixelsPerPoint);
    if (!setup)
        return {};
    const Setup& s = *setup;
    const double ppp = s.ppp;
    const float W = s.W, H = s.H;
    const int kind = s.kind;
    const float corner = s.corner, softness = s.softness, innerReach = s.innerReach, strokeReach = s.strokeReach;
    const std::array<float, 3>& tint = s.tint;
    const float tintAmount = s.tintAmount, opacity = s.opacity;
    const Range& range = s.range;
    const std::array<Lobe, maxLobes>& lobes = s.lobes;
    const int lobeCount = s.lobeCount;
    const int px0 = s.px0, py0 = s.py0, pw = s.pw, ph = s.ph;
    VoiceGlowLayerImage out;
    out.area = s.area();
    // Every row is written whole below.
    out.image = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);

    const bool hasHighlight = args.highlight.size() >= 11;
    const float hx = at(args.highlight, 0), hy = at(args.highlight, 1);
    const float hw = std::max(at(args.highlight, 2), 0.01f), hh = std::max(at(args.highlight, 3), 0.01f);
    const std::array<float, 3> hc{at(args.highlight, 4), at(args.highlight, 5), at(args.highlight, 6)};
    const float hCore = at(args.highlight, 7), hEdge = at(args.highlight, 8), hSpread = at(args.highlight, 9);
    const float hMix = at(args.highlight, 10);
    // The floor bounds the factor: a spread of 0.25 gives 2, and a spread of 0 gives 50 rather
    // than a division by zero.
    const float hotScale = 1.0f / std::max(2 * hSpread, 0.02f);

    // Separable Gaussian lobes: one factor per column and one per row.
    const float inv = 1.0f / (softness * softness);
    const float scale = static_cast<float>(1 / ppp);
    // Lobe i owns the pw entries from i * pw, so at width 172 lobe 2 starts at 344. Rows past
    // lobeCount stay zero.
    std::vector<float> fx(static_cast<std::size_t>(maxLobes * pw));
    std::array<float, maxLobes> fy{};
    for (int i = 0; i < lobeCount; ++i)
        glowLayerGaussian(lobes[i].x, 0.5f * lobes[i].w, inv, px0, scale, pw, fx.data() + i * pw);

    GlowLayerRow row;
    row.kind = kind;
    row.width = pw;
    row.firstPixel = px0;
    row.pointsPerPixel = scale;
    // The row holds bare pointers into these buffers, so they must neither be resized nor go away
    // before the last scan line. Values rewritten in fy reach the kernel through the same pointer.
    row.fx = fx.data();
    row.fy = fy.data();
    for (int i = 0; i < lobeCount; ++i) {
        row.lobeR[static_cast<std::size_t>(i)] = lobes[static_cast<std::size_t>(i)].r;
        row.lobeG[static_cast<std::size_t>(i)] = lobes[static_cast<std::size_t>(i)].g;
        row.lobeB[static_cast<std::size_t>(i)] = lobes[static_cast<std::size_t>(i)].b;
    }
    row.range = range.present;
    row.rangeX = range.x;
    row.rangeY = range.y;
    row.rangeHalfWidth = range.halfWidth;
    row.rangeHeight = range.height;
    row.feather = range.feather;
    row.fade = range.fade;
    row.viewWidth = W;
    row.viewHeight = H;
    row.corner = corner;
    row.innerReach = innerReach;
    row.strokeReach = strokeReach;
    row.tint = tint;
    row.tintAmount = tintAmount;
    row.opacity = opacity;
    row.highlight = hasHighlight;
    row.hx = hx;
    row.hy = hy;
    row.hw = hw;
    row.hh = hh;
    row.hc = hc;
    row.hCore = hCore;
    row.hEdge = hEdge;
    row.hMix = hMix;
    row.hotScale = hotScale;
    std::vector<float> columns(static_cast<std::size_t>(glowLayerColumnTerms * pw));
    // The column terms are computed from the row, so the fields set above must be in place first.
    glowLayerColumns(row, columns.data());
    row.columns = columns.data();
    for (int y = 0; y < ph; ++y) {
        // Samples at the pixel's centre: pixel row 10 at 2 pixels per point lies at 5.25 points.
        row.y = (static_cast<float>(py0 + y) + 0.5f) * scale;
        for (int i = 0; i < lobeCount; ++i) {
            // Alpha is folded into the row factor. For a lobe at y 60 with height 20 and alpha
            // 0.8, a row at 50 gives dy = -1, and softness 0.7 makes the factor about 0.13 * 0.8 =
            // 0.104.
            const float dy = (row.y - lobes[i].y) / (0.5f * lobes[i].h);
            fy[static_cast<std::size_t>(i)] = std::exp(-dy * dy * inv) * lobes[i].a;
        }
        glowLayerRow(row, reinterpret_cast<std::uint32_t*>(out.image.scanLine(y)));
    }
    return out;
}

} // namespace Glimmet
