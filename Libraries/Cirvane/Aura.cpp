/*
 * Builds one frame of the ring look from a size, a time, the voice input and the options. Each
 * ring is a tilted circle on the unit sphere. A skin field shared by all rings gives an offset at
 * each point, and those offsets are averaged over the whole figure before any radius is set, so
 * the strokes can only be made in a second pass. The light is then added from the same radius and
 * voice values. Working arrays live per thread between calls, but each call refills or rebuilds
 * what it reads.
 */
#include "Cirvane/Aura.h"

#include "Vocarn/Engine/FrameMath.h"

#include <algorithm>
#include <cmath>

namespace Cirvane {

using namespace Vocarn;

const std::vector<FrameLight::Stop>& auraSpectrum()
{
    // Built once, on the first call, so the returned reference stays good for the rest of the
    // program. The first and last stops carry the same colour, which lets the gradient close
    // without a seam.
    static const std::vector<FrameLight::Stop> stops = [] {
        static constexpr double rows[9][4] = {{0, 255, 150, 90},   {0.12, 255, 110, 120}, {0.24, 255, 80, 170},
                                              {0.4, 190, 80, 255}, {0.58, 90, 92, 255},   {0.74, 60, 132, 255},
                                              {0.84, 170, 90, 255}, {0.93, 240, 104, 165}, {1, 255, 150, 90}};
        std::vector<FrameLight::Stop> out;
        for (const auto& row : rows)
            out.emplace_back(row[0], row[1], row[2], row[3]);
        return out;
    }();
    return stops;
}

OrbFrame auraFrame(double size, double t, const VoiceInput& input, const Options& opts)
{
    const double half = size / 2;
    const double radius = v(opts, "radius", 0.56);
    const double zoom = v(opts, "zoom", 0.17);
    const double deform = v(opts, "deform", 1.45);
    const double deformRadius = v(opts, "deformRadius", 1.75);
    const double lineW = v(opts, "lineW", 1.85);
    // Counts are rounded first and then held to a minimum: 2.5 rings become 3, and 0.4 becomes 0
    // and then 1. The minimums keep the loops and the division by segs valid.
    const int ringCount = static_cast<int>(std::max(roundHalfAway(v(opts, "rings", 6)), 1.0));
    const int segs = static_cast<int>(std::max(roundHalfAway(v(opts, "segs", 140)), 24.0));
    const double lean = v(opts, "lean", 0.91);
    const double ringGap = v(opts, "ringGap", 0.02);
    const double haloOpt = v(opts, "halo", 0.5);

    // The added constants stand outside the deform factor, so with level and bands at zero a is
    // 0.02 and b is 0.01, and the rings are still slightly bent.
    const double a = (0.06 * input.level + 0.14 * input.softBands.x) * deform + 0.02;
    const double b = (0.07 * input.softBands.y + 0.03 * input.bands.z) * deform + 0.01;
    const SkinField field = skinField(a, b, input.drive, deformRadius);
    const double R = (1 - 0.06 * input.processing) * half * radius * (1 + input.soft * zoom);
    const double w = std::max(std::sqrt(size / 200) * lineW, 0.6);

    // One ring point between the two passes: x and y on the unit sphere, d the field's offset
    // there, h the distance from the centre as seen on screen.
    struct Point {
        double x, y, d, alpha, h;
    };
    // Every ring walks the same angles: their cosines and sines are kept per thread for the last count.
    thread_local std::vector<double> cosines, sines;
    // The tables depend on segs alone, so a matching length is enough to reuse them. Callers that
    // alternate between two counts pay for a rebuild at each change.
    if (cosines.size() != static_cast<size_t>(segs)) {
        cosines.resize(static_cast<size_t>(segs));
        sines.resize(static_cast<size_t>(segs));
        for (int j = 0; j < segs; ++j) {
            const double theta = TAU * j / segs;
            cosines[static_cast<size_t>(j)] = std::cos(theta);
            sines[static_cast<size_t>(j)] = std::sin(theta);
        }
    }
    // The per-frame working arrays are kept too: refilled each frame without allocating.
    thread_local std::vector<double> xs, ys, zs, ds, ringRadius;
    thread_local std::vector<std::vector<Point>> rings;
    xs.resize(static_cast<size_t>(segs));
    ys.resize(xs.size());
    zs.resize(xs.size());
    ds.resize(xs.size());
    rings.resize(static_cast<size_t>(ringCount));
    // Points are appended below, so last frame's must go first; clearing keeps each ring's
    // storage.
    for (auto& points : rings)
        points.clear();
    ringRadius.assign(static_cast<size_t>(ringCount), 0.0);
    double dSum = 0;
    long long count = 0;
    for (int i = 0; i < ringCount; ++i) {
        const double h1 = hashD(i, 2.1), h2 = hashD(i, 3.1), h3 = hashD(i, 7.7);
        const double sign = i % 2 == 0 ? -1.0 : 1.0;
        // The floor keeps sin(T) from reaching zero in a nearly flat ring, since the depth below
        // is divided by it.
        const double T = std::max(lean * (0.2 + 0.8 * h2) + 0.03 * std::sin(0.27 * t + 1.3 * i)
                                      + 0.08 * std::sin(0.35 * input.drive + 1.7 * i),
                                  0.02);
        // Neighbouring rings turn opposite ways, slowly with time and faster with drive.
        const double phi = h3 * TAU + sign * (0.05 * t + 0.16 * (h1 + 0.5) * input.drive);
        const double sT = std::sin(T), cT = std::cos(T), sP = std::sin(phi), cP = std::cos(phi);
        // A ring plane standing on its edge toward the viewer has no defined U; any unit length will do.
        const double nRaw = std::hypot(sT * cP, cT);
        const double n = nRaw > 1e-12 ? nRaw : 1.0;
        // U and V are unit vectors at right angles to each other and to the ring's normal (sT·cP,
        // sT·sP, cT), so U·cos + V·sin walks the tilted circle.
        const Vec3 U{cT / n, 0, -sT * cP / n};
        const Vec3 V{-sT * sT * sP * cP / n, n, -sT * sP * cT / n};
        // Spacing is centred on R: six rings with a gap of 0.02 run from 0.95 R to 1.05 R.
        ringRadius[static_cast<size_t>(i)] = R * (1 + ringGap * (i - (ringCount - 1) / 2.0));
        auto& points = rings[static_cast<size_t>(i)];
        points.reserve(static_cast<size_t>(segs));
        // The ring's points first, then the field at all of them at once.
        for (int j = 0; j < segs; ++j) {
            const double c = cosines[static_cast<size_t>(j)], s = sines[static_cast<size_t>(j)];
            xs[static_cast<size_t>(j)] = U.x * c + V.x * s;
            ys[static_cast<size_t>(j)] = U.y * c + V.y * s;
            zs[static_cast<size_t>(j)] = U.z * c + V.z * s;
        }
        field.evaluate(xs.data(), ys.data(), zs.data(), ds.data(), static_cast<size_t>(segs));
        for (int j = 0; j < segs; ++j) {
            const size_t at = static_cast<size_t>(j);
            const double px = xs[at], py = ys[at], pz = zs[at], d = ds[at];
            // On a ring tilted by T, z runs from -sin(T) to sin(T), so the division maps it to
            // -1..1 and alpha to 0.62..1.
            const double alpha = 0.62 + 0.38 * clamp01((pz / sT + 1) / 2);
            // The points lie on the unit sphere: the plain root cannot overflow, and an underflow ends at 1e-9
            // as well; it may differ from hypot in the last place, which changed no pixel of the compared frames.
            points.push_back({px, py, d, alpha, std::max(std::sqrt(px * px + py * py), 1e-9)});
            dSum += d;
            ++count;
        }
    }
    const double mean = count > 0 ? dSum / count : 0.0;
    // p.x / p.h and p.y / p.h are the cosine and sine of the point's screen angle, so cx and cy
    // measure how far the offsets push the figure to one side. Taking them and the mean out below
    // leaves bending without a shift or a change of overall size.
    double cxSum = 0, cySum = 0;
    for (const auto& points : rings)
        for (const Point& p : points) {
            cxSum += (p.d - mean) * p.x / p.h;
            cySum += (p.d - mean) * p.y / p.h;
        }
    const double cx = count > 0 ? 2 * cxSum / count : 0.0;
    const double cy = count > 0 ? 2 * cySum / count : 0.0;

    std::vector<Stroke> strokes;
    strokes.reserve(rings.size());
    for (size_t i = 0; i < rings.size(); ++i) {
        Stroke stroke;
        stroke.pts.reserve(rings[i].size() * 2);
        stroke.a.reserve(rings[i].size());
        for (const Point& p : rings[i]) {
            const double rho = ringRadius[i] * (1 + p.d - mean - cx * p.x / p.h - cy * p.y / p.h);
            stroke.pts.push_back(half + p.x * rho);
            // Screen y grows downwards, so y is flipped here; the glint below is placed without
            // that flip.
            stroke.pts.push_back(half - p.y * rho);
            stroke.a.push_back(p.alpha);
        }
        stroke.white = 0;
        stroke.w = w;
        stroke.closed = true;
        strokes.push_back(std::move(stroke));
    }
    OrbFrame frame = finalizeFrame({}, std::move(strokes), 0.3);

    const double e = 0.5 * input.level + 0.5 * input.soft;
    // The glint turns by twice the spin and the gradient by one: a spin of 0.4 moves them 0.8 and
    // 0.4 radians.
    const double beta = 2.3 + 0.25 * std::sin(0.21 * t) + 2 * input.spin;
    FrameLight light;
    light.cx = half;
    light.cy = half;
    light.r = R;
    light.stops = auraSpectrum();
    light.angle = 0.5 * std::sin(0.07 * t) - 1.9207963267948966 + 0.4 * std::sin(0.2 * input.drive) + input.spin;
    light.intensity = 0.62 + 0.55 * e + 0.5 * input.processing;
    light.halo = (1 + 0.6 * input.processing) * haloOpt;
    light.glints = {FrameLight::Glint{half + R * std::cos(beta), half + R * std::sin(beta),
                                   (0.25 * input.processing + 0.5) * R, 0.5 + 0.35 * e + 0.4 * input.processing}};
    light.fringe = 0.016 + 0.012 * e;
    frame.light = std::move(light);
    return frame;
}

} // namespace Cirvane
