#include "Glimmet/BandRaster.h"

#include "Swath/SegmentReach.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace Glimmet {

BandRaster::BandRaster(QSize pixels, QPointF origin, double ppp)
    : m_width(std::max(pixels.width(), 0)), m_height(std::max(pixels.height(), 0)), m_origin(origin), m_ppp(ppp)
{
    const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    m_r.assign(n, 0);
    m_g.assign(n, 0);
    m_b.assign(n, 0);
    m_a.assign(n, 0);
    m_fade.assign(static_cast<std::size_t>(m_width), 1.0f);
}

void BandRaster::thin(std::vector<float>& xs, std::vector<float>& ys)
{
    // On a layer of a few pixels per point the band's points lie a fraction of a pixel apart, and each
    // pixel would be measured against dozens of segments. A point goes while the chord from the last
    // kept point to the next passes within a twentieth of a pixel of every point it skips: no centre
    // nearer than that to a pass's edge changes side, and the blur over the layer hides those that do.
    constexpr float tolerance = 0.05f;
    const std::size_t count = xs.size();
    if (count < 3)
        return;
    std::size_t kept = 1, anchor = 0;
    for (std::size_t i = 1; i + 1 < count; ++i) {
        const float ax = xs[kept - 1], ay = ys[kept - 1];
        const float cx = xs[i + 1] - ax, cy = ys[i + 1] - ay;
        const float length = std::sqrt(cx * cx + cy * cy);
        bool keep = !(length > 1e-6f);
        for (std::size_t k = anchor + 1; k <= i && !keep; ++k)
            keep = std::fabs((xs[k] - ax) * cy - (ys[k] - ay) * cx) > tolerance * length;
        if (keep) {
            xs[kept] = xs[i];
            ys[kept] = ys[i];
            ++kept;
            anchor = i;
        }
    }
    xs[kept] = xs[count - 1];
    ys[kept] = ys[count - 1];
    xs.resize(kept + 1);
    ys.resize(kept + 1);
}

BandRaster::Box BandRaster::measure(const std::vector<QPointF>& points, QPointF offset, float reach)
{
    Box box;
    // Squared distances while the segments are taken: the root of the least is the least root, so
    // each pixel needs one root however many segments come near it.
    m_distance.assign(m_r.size(), reach * reach);
    m_rowFrom.assign(static_cast<std::size_t>(m_height), m_width);
    m_rowTo.assign(static_cast<std::size_t>(m_height), -1);
    std::vector<float> xs, ys;
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (const QPointF& point : points) {
        const QPointF p = (point + offset - m_origin) * m_ppp;
        if (std::isfinite(p.x()) && std::isfinite(p.y())) {
            xs.push_back(static_cast<float>(p.x()));
            ys.push_back(static_cast<float>(p.y()));
        }
    }
    thin(xs, ys);
    const std::size_t count = xs.size();
    // A single point is a dot under round caps.
    const std::size_t segments = count > 1 ? count - 1 : count;
    for (std::size_t s = 0; s < segments; ++s) {
        const float ax = xs[s], ay = ys[s];
        const float dx = xs[std::min(s + 1, count - 1)] - ax, dy = ys[std::min(s + 1, count - 1)] - ay;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, ax + dx) - reach)));
        const int x1 = std::min(m_width - 1, static_cast<int>(std::ceil(std::max(ax, ax + dx) + reach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min(ay, ay + dy) - reach)));
        const int y1 = std::min(m_height - 1, static_cast<int>(std::ceil(std::max(ay, ay + dy) + reach)));
        if (x0 > x1 || y0 > y1)
            continue;
        box = {std::min(box.x0, x0), std::min(box.y0, y0), std::max(box.x1, x1), std::max(box.y1, y1)};
        // Rows of a steep segment only need the pixels within `reach` of where its line crosses them.
        const Swath::SegmentReach segment(dx, dy, reach);
        const float inverse = segment.inverse;
        for (int y = y0; y <= y1; ++y) {
            const float py = static_cast<float>(y) + 0.5f - ay;
            float* __restrict row = m_distance.data() + static_cast<std::ptrdiff_t>(y) * m_width;
            int from, to;
            segment.rowSpan(x0, x1, ax, py, from, to);
            if (from <= to) {
                m_rowFrom[static_cast<std::size_t>(y)] = std::min(m_rowFrom[static_cast<std::size_t>(y)], from);
                m_rowTo[static_cast<std::size_t>(y)] = std::max(m_rowTo[static_cast<std::size_t>(y)], to);
            }
            for (int x = from; x <= to; ++x) {
                const float px = static_cast<float>(x) + 0.5f - ax;
                const float t = std::min(std::max((px * dx + py * dy) * inverse, 0.0f), 1.0f);
                const float ex = px - t * dx, ey = py - t * dy;
                row[x] = std::min(row[x], ex * ex + ey * ey);
            }
        }
    }
    for (int y = box.y0; y <= box.y1; ++y) {
        float* __restrict row = m_distance.data() + static_cast<std::ptrdiff_t>(y) * m_width;
        for (int x = m_rowFrom[static_cast<std::size_t>(y)]; x <= m_rowTo[static_cast<std::size_t>(y)]; ++x)
            row[x] = std::sqrt(row[x]);
    }
    return box;
}

void BandRaster::stroke(const std::vector<QPointF>& points, QPointF offset, const std::vector<Pass>& passes)
{
    if (points.empty() || passes.empty() || m_r.empty())
        return;
    struct Paint {
        float half, r, g, b, a;
    };
    std::vector<Paint> paints;
    float reach = 0.5f;
    for (const Pass& pass : passes) {
        if (!(pass.width > 0))
            continue;
        // The colour as the painter would lay it: premultiplied bytes.
        const QRgb c = qPremultiply(pass.colour.rgba());
        paints.push_back({static_cast<float>(pass.width * m_ppp / 2), qRed(c) / 255.0f, qGreen(c) / 255.0f,
                          qBlue(c) / 255.0f, qAlpha(c) / 255.0f});
        // Only distances up to the widest half matter.
        reach = std::max(reach, paints.back().half + 0.5f);
    }
    if (paints.empty())
        return;
    const Box box = measure(points, offset, reach);
    m_inked = {std::min(m_inked.x0, box.x0), std::min(m_inked.y0, box.y0), std::max(m_inked.x1, box.x1),
               std::max(m_inked.y1, box.y1)};
    // Row by row, every pass: a row's few kilobytes stay in cache while the passes go over it.
    for (int y = box.y0; y <= box.y1; ++y) {
        const std::size_t o = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
        const float* __restrict d = m_distance.data() + o;
        float* __restrict r = m_r.data() + o;
        float* __restrict g = m_g.data() + o;
        float* __restrict b = m_b.data() + o;
        float* __restrict a = m_a.data() + o;
        // Only the part of the row the line came near can be inside.
        const int from = m_rowFrom[static_cast<std::size_t>(y)], to = m_rowTo[static_cast<std::size_t>(y)];
        for (const Paint& p : paints) {
            const float half = p.half, pr = p.r, pg = p.g, pb = p.b, pa = p.a;
            // A pixel is inside when its centre is; outside ones keep their colour (k = 0).
            for (int x = from; x <= to; ++x) {
                const float k = d[x] <= half ? 1.0f : 0.0f;
                const float keep = 1 - k * pa;
                r[x] = k * pr + r[x] * keep;
                g[x] = k * pg + g[x] * keep;
                b[x] = k * pb + b[x] * keep;
                a[x] = k * pa + a[x] * keep;
            }
        }
    }
}

void BandRaster::fadeEnds(double x0, double x1, double fade)
{
    const double span = x1 - x0;
    for (int x = 0; x < m_width; ++x) {
        const double t = span > 0 ? std::clamp(((x + 0.5) / m_ppp + m_origin.x() - x0) / span, 0.0, 1.0) : 0.0;
        double k = 1;
        if (fade > 0 && t < fade)
            k = t / fade;
        else if (fade > 0 && t > 1 - fade)
            k = (1 - t) / fade;
        m_fade[static_cast<std::size_t>(x)] *= static_cast<float>(std::clamp(k, 0.0, 1.0));
    }
}

QImage BandRaster::image() const
{
    QImage out(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    // Rounded by adding 1.5 × 2^23 and reading the low bits: the target has no unsigned conversion to
    // run several at a time.
    auto byte = [](float v) {
        return std::bit_cast<std::uint32_t>(std::min(std::max(v, 0.0f), 1.0f) * 255 + 12582912.0f) & 0xffu;
    };
    const int w = m_width;
    for (int y = 0; y < m_height; ++y) {
        auto* __restrict line = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        // Outside what the strokes reached every plane is 0.
        const bool inked = y >= m_inked.y0 && y <= m_inked.y1;
        const int from = inked ? m_inked.x0 : w, to = inked ? m_inked.x1 + 1 : w;
        std::fill(line, line + from, 0u);
        std::fill(line + to, line + w, 0u);
        const std::size_t o = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        const float *r = m_r.data() + o, *g = m_g.data() + o, *b = m_b.data() + o, *a = m_a.data() + o;
        const float* k = m_fade.data();
        for (int x = from; x < to; ++x) {
            const std::uint32_t a8 = byte(a[x] * k[x]);
            line[x] = (a8 << 24) | (std::min(byte(r[x] * k[x]), a8) << 16) | (std::min(byte(g[x] * k[x]), a8) << 8)
                      | std::min(byte(b[x] * k[x]), a8);
        }
    }
    return out;
}

} // namespace Glimmet
