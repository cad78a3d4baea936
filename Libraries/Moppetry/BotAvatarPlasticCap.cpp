#include "Moppetry/BotAvatarPlasticCap.h"

#include "Moppetry/BilinearTexels.h"
#include "Moppetry/BotAvatarForm.h"
#include "Moppetry/ClearingCache.h"
#include "Moppetry/CoverageRaster.h"
#include "Moppetry/ExtrusionSlices.h"
#include "Moppetry/OutlineCurves.h"
#include "Moppetry/OutlineFlattener.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace Moppetry {

namespace {

constexpr double pi = std::numbers::pi;
constexpr Vec3 ENV = {0.92, 0.96, 1.0};
constexpr Vec3 WARM = {1.0, 0.98, 0.95};

double smooth(double u) { return u * u * (3 - 2 * u); }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 unit(const Vec3& v) {
    double l = std::sqrt(dot(v, v));
    if (l == 0) l = 1;
    return {v[0] / l, v[1] / l, v[2] / l};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

const std::array<float, 2048>& toneLut() {
    static const std::array<float, 2048> table = [] {
        std::array<float, 2048> t{};
        for (int i = 0; i < 2048; ++i) {
            double a = (i + 0.5) / 819.2;
            if (a > 0.75) a = 0.75 + 0.25 * (1 - std::exp(-4 * (a - 0.75)));
            a = a <= 0.0031308 ? 12.92 * a : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
            t[size_t(i)] = float(a * 255);
        }
        return t;
    }();
    return table;
}

float tone(double v) {
    const auto& lut = toneLut();
    if (!(v > 0)) return lut[0];
    if (v >= 2.5) return lut[2047];
    return lut[std::min(size_t(819.2 * v), size_t(2047))];
}

} // namespace

namespace {
ClearingCache<int, std::shared_ptr<const std::vector<double>>>& powCache() {
    static ClearingCache<int, std::shared_ptr<const std::vector<double>>> cache(16);
    return cache;
}
} // namespace

std::shared_ptr<const std::vector<double>> powLut(int k) {
    return powCache().get(k, [k] {
        auto table = std::make_shared<std::vector<double>>(1025);
        for (int j = 0; j <= 1024; ++j) (*table)[size_t(j)] = std::pow(j / 1024.0, k);
        return std::shared_ptr<const std::vector<double>>(std::move(table));
    });
}

std::size_t powLutCacheSize() { return powCache().size(); }

std::pair<int, int> specularExponents(double spread) {
    const int k1 = int(std::min(std::round(110 / std::pow(spread, 1.3)), 90.0));
    int k2 = int(std::round(8 / spread));
    if (k2 < 3) k2 = 2;
    return {k1, k2};
}

// The frame is built in the body's normal space (x right, y down, z toward a front-facing viewer):
// body-to-view rotation R = yaw about y after pitch about x, so a body vector b is seen as R b and a
// view-space vector w is R^T w in the body. The viewer is R^T (0, 0, 1); the key light is the
// screen light direction raised by the fixed elevation; the window (the soft rectangular
// highlight) sits on the light's side, turned 10 degrees toward the side the body faces (side sign
// from sin yaw, full beyond 0.16), scaled 0.55 in the screen plane with depth 0.83; its side axes
// are the in-plane perpendicular and their cross product; the sky comes from above the viewer.
// Roles in the matcap: l = L, h = H, v = V, e = B, a = A, u = U, w = W.
BotAvatarCapFrame capFrame(const PlasticRig& rig) {
    const double cy = rig.cosYaw, sy = rig.sinYaw, cp = rig.cosPitch, sp = rig.sinPitch;
    auto toBody = [&](const Vec3& w) {
        // R^T = Rx(-pitch) Ry(-yaw) with Ry(t)(x, y, z) = (x cos t + z sin t, y, -x sin t + z cos t) and
        // Rx(t)(x, y, z) = (x, y cos t - z sin t, y sin t + z cos t).
        const Vec3 a = {w[0] * cy - w[2] * sy, w[1], w[0] * sy + w[2] * cy};
        return unit(Vec3{a[0], a[1] * cp + a[2] * sp, -a[1] * sp + a[2] * cp});
    };
    BotAvatarCapFrame f;
    f.V = toBody({0, 0, 1});
    f.L = toBody({E_XY * rig.lightX, E_XY * rig.lightY, E_Z});
    f.H = unit({f.L[0] + f.V[0], f.L[1] + f.V[1], f.L[2] + f.V[2]});
    const double side = (sy < 0 ? -1 : 1) * std::min(std::abs(sy) / 0.16, 1.0);
    const double c10 = 0.984807753012208, s10 = 0.17364817766693041 * side;
    const double dx = rig.lightX * c10 - rig.lightY * s10, dy = rig.lightX * s10 + rig.lightY * c10;
    const Vec3 windowAxis = unit({0.55 * dx, 0.55 * dy, std::sqrt(0.6889)});
    const Vec3 sideAxis = unit({-dy, dx, 0});
    f.A = toBody(windowAxis);
    f.U = toBody(sideAxis);
    f.W = toBody(cross(windowAxis, sideAxis));
    f.B = toBody({0, -0.8, 0.6});
    return f;
}

void buildMatcap(std::vector<float>& mc, const Vec3& base, const BotAvatarCapFrame& frame, const BotAvatarMaterial& mat) {
    mc.assign(12288, 0.f);
    const auto [k1, k2] = specularExponents(mat.spread);
    const auto lobe1 = powLut(k1), lobe2 = powLut(k2);
    const double ambient = std::max(0.3 - 0.15 * mat.shadow, 0.03);
    const double top = std::max({base[0], base[1], base[2], 0.05});
    const double wrap = 0.15 + 0.14 * mat.spread;
    for (int row = 0; row < 64; ++row) {
        for (int col = 0; col < 64; ++col) {
            double x = col / 63.0 * 2 - 1, y = row / 63.0 * 2 - 1;
            const double d2 = x * x + y * y;
            if (d2 > 1.14) continue;
            double z;
            if (d2 > 1) {
                const double l = std::sqrt(d2);
                x /= l;
                y /= l;
                z = 0;
            } else {
                z = std::sqrt(1 - d2);
            }
            const Vec3 n = {x, y, z};
            const size_t j = size_t(1024 * std::max(dot(n, frame.H), 0.0));
            const double p1 = (*lobe1)[std::min(j, size_t(1024))], p2 = (*lobe2)[std::min(j, size_t(1024))];
            const double diffuse = 0.85 * std::clamp((dot(n, frame.L) + wrap) / (1 + wrap), 0.0, 1.0);
            const double f = std::max(dot(n, frame.V), 0.0);
            const Vec3 r = {2 * f * n[0] - frame.V[0], 2 * f * n[1] - frame.V[1], 2 * f * n[2] - frame.V[2]};
            const double g = 1 - f;
            double s = dot(r, frame.B);
            s = s < -0.4 ? 0 : s > 0.6 ? 1 : s + 0.4;
            const double sky = smooth(s) * 0.55 + 0.45;
            double window = 0;
            const double ra = dot(r, frame.A);
            if (ra > 0.5) {
                const double q1 = std::abs(dot(r, frame.U) / ra), q2 = std::abs(dot(r, frame.W) / ra);
                const double t1 = std::clamp((q1 - 0.22000000000000003) / 0.24, 0.0, 1.0);
                const double t2 = std::clamp((q2 - 0.06) / 0.12, 0.0, 1.0);
                window = (1 - smooth(t1)) * (1 - smooth(t2));
            }
            const double specular = (1 + 3 * std::pow(g, 5)) * (0.45 * mat.highlight * p1 + 0.1 * mat.highlight * p2);
            const double sheen = 0.3 * mat.rim * g * g * g * sky + 0.11 * mat.highlight * window;
            float* out = &mc[size_t((row * 64 + col) * 3)];
            for (int c = 0; c < 3; ++c) {
                const double ambientC = ambient * base[size_t(c)] / top;
                const double v = base[size_t(c)] * (ambientC + diffuse) + specular * WARM[size_t(c)] + sheen * ENV[size_t(c)];
                out[c] = tone(v);
            }
        }
    }
}

Vec3 sampleMatcap(const std::vector<float>& mc, double x, double y) {
    const double X = (0.5 * x + 0.5) * 63, Y = (0.5 * y + 0.5) * 63;
    const int c = std::clamp(int(std::trunc(X)), 0, 62), r = std::clamp(int(std::trunc(Y)), 0, 62);
    const double fx = X - c, fy = Y - r;
    Vec3 out{};
    for (int ch = 0; ch < 3; ++ch) {
        auto M = [&](int rr, int cc) { return double(mc[size_t((rr * 64 + cc) * 3 + ch)]); };
        out[size_t(ch)] = (1 - fy) * ((1 - fx) * M(r, c) + fx * M(r, c + 1)) + fy * ((1 - fx) * M(r + 1, c) + fx * M(r + 1, c + 1));
    }
    return out;
}

QBrush sideGradient(const std::vector<float>& mc, double z, double darken) {
    // Qt's conical gradient turns the other way round: position 1 - i/24 holds stop i.
    QConicalGradient gradient(QPointF(50, 50), 0);
    const double radius = std::sqrt(std::max(1 - z * z, 0.0));
    for (int i = 0; i <= 24; ++i) {
        const double theta = 2 * pi * i / 24;
        const Vec3 c = sampleMatcap(mc, radius * std::cos(theta), radius * std::sin(theta));
        auto channel = [&](double v) { return std::clamp(int(std::floor((1 - darken) * v)), 0, 255); };
        gradient.setColorAt(1 - i / 24.0, QColor(channel(c[0]), channel(c[1]), channel(c[2])));
    }
    return QBrush(gradient);
}

namespace {

// Shades every pixel of the form and hands (r, g, b) bytes to `write`; undrawn pixels get nothing.
template <typename Write, typename Clear>
void shadeForm(const BotAvatarForm& form, const std::vector<float>& mc, const std::array<float, 256>& aoMul,
               Write&& write, Clear&& clear) {
    const int N = form.N;
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            const size_t i = size_t(y * N + x);
            const uint8_t aoByte = form.ao[i];
            if (aoByte == 0) {
                clear(x, y);
                continue;
            }
            const double k = aoMul[aoByte];
            const double fx = form.wx[i] / 255.0, fy = form.wy[i] / 255.0;
            const size_t cell = form.i00[i];
            uint8_t rgb[3];
            const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
#if defined(__SSE2__)
            // Red and green side by side in doubles (their two floats read at any alignment), blue alone:
            // the same steps in the same order.
            auto pair = [&](size_t t) {
                return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&mc[t * 3]))));
            };
            __m128d v = _mm_mul_pd(_mm_set1_pd(w00), pair(cell));
            v = _mm_add_pd(v, _mm_mul_pd(_mm_set1_pd(w10), pair(cell + 1)));
            v = _mm_add_pd(v, _mm_mul_pd(_mm_set1_pd(w01), pair(cell + 64)));
            v = _mm_add_pd(v, _mm_mul_pd(_mm_set1_pd(w11), pair(cell + 65)));
            v = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(k), v), _mm_set1_pd(0.5));
            v = _mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(255.0));
            const __m128i bytes = _mm_cvttpd_epi32(v);
            rgb[0] = uint8_t(_mm_cvtsi128_si32(bytes));
            rgb[1] = uint8_t(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)));
            constexpr int first = 2;
#else
            constexpr int first = 0;
#endif
            for (int ch = first; ch < 3; ++ch) {
                auto M = [&](size_t t) { return double(mc[t * 3 + size_t(ch)]); };
                const double v = w00 * M(cell) + w10 * M(cell + 1) + w01 * M(cell + 64) + w11 * M(cell + 65);
                rgb[ch] = uint8_t(std::clamp(k * v + 0.5, 0.0, 255.0));
            }
            write(x, y, rgb);
        }
    }
}

// `out` = prev + (next - prev) s, each step as the one-by-one loop takes it: the difference in
// floats, the rest in doubles.
void mixMatcaps(const std::vector<float>& prev, const std::vector<float>& next, double s, std::vector<float>& out) {
    const size_t count = out.size();
    size_t i = 0;
#if defined(__SSE2__)
    const __m128d t = _mm_set1_pd(s);
    for (; i + 2 <= count; i += 2) {
        // Two floats at a time, read and written at any alignment.
        auto two = [&](const std::vector<float>& v) {
            return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v[i])));
        };
        const __m128 a = two(prev), b = two(next);
        const __m128d step = _mm_mul_pd(_mm_cvtps_pd(_mm_sub_ps(b, a)), t);
        const __m128 mixed = _mm_cvtpd_ps(_mm_add_pd(_mm_cvtps_pd(a), step));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&out[i]), _mm_castps_si128(mixed));
    }
#endif
    for (; i < count; ++i) out[i] = float(prev[i] + (next[i] - prev[i]) * s);
}

// The texel image in Qt's native premultiplied format, so drawing it needs no conversion per frame.
void shadeTexelImage(const BotAvatarForm& form, const std::vector<float>& mc, QImage& image,
                     const std::array<float, 256>& aoMul) {
    // The rows through one pointer: the image's own row access checks for sharing at every call.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto at = [&](int x, int y) -> QRgb& { return reinterpret_cast<QRgb*>(bits + stride * y)[x]; };
    shadeForm(
        form, mc, aoMul, [&](int x, int y, const uint8_t* rgb) { at(x, y) = qRgba(rgb[0], rgb[1], rgb[2], 255); },
        [&](int x, int y) { at(x, y) = 0; });
}

} // namespace

void shadeTexels(const BotAvatarForm& form, const std::vector<float>& mc, uint8_t* out, std::size_t bytesPerLine,
                 const std::array<float, 256>& aoMul) {
    shadeForm(
        form, mc, aoMul,
        [&](int x, int y, const uint8_t* rgb) {
            uint8_t* px = out + size_t(y) * bytesPerLine + size_t(x) * 4;
            px[0] = rgb[0];
            px[1] = rgb[1];
            px[2] = rgb[2];
            px[3] = 255;
        },
        [&](int x, int y) {
            uint8_t* px = out + size_t(y) * bytesPerLine + size_t(x) * 4;
            px[0] = px[1] = px[2] = px[3] = 0;
        });
}

namespace {

// Slices of one shading on the painter's pixel grid (`pixels` from its world, identity, to its
// `pixelSize` pixels): the outline placed in pixels by each placement, filled with a tiled
// texture laid in pixels by `texelsToPixels`.
struct TexturedRun {
    QImage texture;
    QTransform texelsToPixels;
    std::vector<QTransform> placements;
    // Without a texture: a white ramp whose opacity runs from `rampStart` at u = 0 to nothing at
    // u = 1 along the first axis of `texelsToPixels`, padded beyond, over `outline` (the rim's
    // stroke: a ring whose inner side turns the other way, so its signed sum is its coverage).
    double rampStart = 0;
    const QPainterPath* outline = nullptr;
};

// Whether `kept` was composited from these very inputs. The images are told apart by their cache
// keys, which change with every write to their pixels.
bool sameComposite(const PlasticState::Composite& kept, const QPainterPath& path,
                   const std::vector<TexturedRun>& runs, const QSize& pixelSize) {
    if (!kept.valid || kept.pixelSize != pixelSize || kept.runs.size() != runs.size()) return false;
    for (size_t i = 0; i < runs.size(); ++i) {
        const PlasticState::Composite::Run& a = kept.runs[i];
        const TexturedRun& b = runs[i];
        if (a.texture != b.texture.cacheKey() || a.texelsToPixels != b.texelsToPixels ||
            a.placements != b.placements || a.rampStart != b.rampStart || a.outline.has_value() != bool(b.outline))
            return false;
    }
    // The outlines last: equal paths that share their data compare at once, others point by point.
    if (kept.path != path) return false;
    for (size_t i = 0; i < runs.size(); ++i)
        if (runs[i].outline && *kept.runs[i].outline != *runs[i].outline) return false;
    return true;
}

void keepComposite(PlasticState::Composite& kept, const QPainterPath& path, const std::vector<TexturedRun>& runs,
                   const QSize& pixelSize, const QRect& region) {
    kept.runs.resize(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        PlasticState::Composite::Run& a = kept.runs[i];
        const TexturedRun& b = runs[i];
        a.texture = b.texture.cacheKey();
        a.texelsToPixels = b.texelsToPixels;
        a.placements = b.placements;
        a.rampStart = b.rampStart;
        if (b.outline) a.outline = *b.outline;
        else a.outline.reset();
    }
    kept.path = path;
    kept.pixelSize = pixelSize;
    kept.region = region;
    kept.valid = true;
}

struct TextureScratch {
    CoverageRaster raster;
    QImage colour;
    std::vector<uint8_t> levels;
};

// Draws the runs back to front as the painter's fills of them with texture brushes would, but
// through the coverage raster into one image composited once: the painter's textured fills hand
// every batch of spans to worker threads, so each fill costs more in waking threads than in
// drawing. The texture is sampled at pixel centres in 16.16 fixed point with 8-bit weights, as
// the painter's bilinear fetch does. Returns false, having drawn nothing, where that would not
// match a painter fill: without antialiasing or smooth transforms, at an opacity, or when the outline's parts do not add up to their union.
// The composite is kept in `kept` (counted in `draws` when made anew) and drawn again while its inputs stay equal.
bool drawTexturedOnGrid(QPainter& p, const QPainterPath& path, const std::vector<TexturedRun>& runs,
                        const QTransform& pixels, const QSize& pixelSize, PlasticState::Composite& kept, int& draws) {
    if (!p.testRenderHint(QPainter::Antialiasing) || !p.testRenderHint(QPainter::SmoothPixmapTransform) ||
        p.opacity() != 1)
        return false;
    auto composite = [&](const QImage& colour, const QRect& region) {
        p.save();
        p.setWorldTransform(pixels.inverted());
        // The region's own view of the scratch image: drawn whole and unmoved, it goes straight onto
        // the device, where a part of an image is drawn through the span fill (and its threads).
        const QImage view(colour.constBits(), region.width(), region.height(), colour.bytesPerLine(),
                          QImage::Format_ARGB32_Premultiplied);
        p.drawImage(region.topLeft(), view);
        p.restore();
    };
    if (sameComposite(kept, path, runs, pixelSize)) {
        if (!kept.region.isEmpty()) composite(kept.image, kept.region);
        return true;
    }
    kept.valid = false;
    if (!outlineTurnsOneWay(path)) return false;
    QRectF area;
    const QRectF box = path.controlPointRect();
    for (const TexturedRun& run : runs) {
        if ((!run.outline && run.texture.format() != QImage::Format_ARGB32_Premultiplied) ||
            run.texelsToPixels.type() == QTransform::TxProject || !run.texelsToPixels.isInvertible())
            return false;
        for (const QTransform& t : run.placements) {
            if (t.type() == QTransform::TxProject) return false;
            area |= t.mapRect(run.outline ? run.outline->controlPointRect() : box);
        }
    }
    if (!(area.width() < CoverageRaster::maximumWidth && area.height() < CoverageRaster::maximumWidth)) return false;
    const QRect region = area.toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), pixelSize);
    ++draws;
    if (region.isEmpty()) {
        keepComposite(kept, path, runs, pixelSize, region);
        return true;
    }

    // Kept per thread between frames; space too large to be worth keeping (a big icon drawn once)
    // is made for the one drawing, and its pixels are not kept for the next frame either.
    thread_local TextureScratch perThread;
    TextureScratch oneOff;
    constexpr int keepLimit = 1024;
    const bool large = region.width() > keepLimit || region.height() > keepLimit;
    TextureScratch& scratch = large ? oneOff : perThread;
    CoverageRaster& raster = scratch.raster;
    raster.reset(region.width(), region.height());
    scratch.levels.resize(size_t(raster.rowCapacity()));
    QImage& colour = large ? scratch.colour : kept.image;
    clearScratch(colour, region.size());
    uchar* const bits = colour.bits();
    const qsizetype stride = colour.bytesPerLine();
    const QTransform shift = QTransform::fromTranslate(-region.x(), -region.y());
    constexpr double fixed = 65536;

    // Front to back, each run under what is drawn already: the cap hides most of the sides, and
    // where a pixel is opaque nothing behind it is sampled. Under equals over in reverse order.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        const TexturedRun& run = *it;
        raster.reset(region.width(), region.height());
        OutlineCurves& curves = outlineCurves(run.outline ? *run.outline : path);
        for (const QTransform& t : run.placements) addOutline(raster, curves, t * shift);
        const QTransform inverse = run.texelsToPixels.inverted();
        // The ramp in 1024 steps, as gradient fills sample their colour tables.
        std::array<uint8_t, 1024> ramp{};
        if (run.outline)
            for (size_t i = 0; i < ramp.size(); ++i)
                ramp[i] = uint8_t(std::clamp(run.rampStart * (1 - double(i) / 1023), 0.0, 1.0) * 255 + 0.5);
        const QImage& texture = run.texture;
        const int tw = texture.width(), th = texture.height();
        const uchar* const texels = texture.constBits();
        const qsizetype texelStride = texture.bytesPerLine();
        const int fdx = int(inverse.m11() * fixed), fdy = int(inverse.m12() * fixed);
        for (int y = raster.firstRow(); y <= raster.lastRow(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(bits + stride * y);
            const double cy = region.y() + y + 0.5;
            // A stretch of pixels at one coverage (or at their own levels), stepping through the
            // texture from the stretch's first pixel centre as the painter does along a span. Made
            // for each kind of stretch, so the pixel loop tests nothing that holds for the whole stretch.
            auto stretch = [&](auto perPixel, auto isRamp, auto wraps, int x, int count, const uint8_t* levels,
                               uint level, int fx, int fy) {
                for (int end = x + count; x < end; ++x, fx += fdx, fy += fdy) {
#if defined(__SSE2__)
                    if constexpr (!perPixel && !isRamp && !wraps) {
                        // Fully covered pixels with nothing under them (most of the cap) take their
                        // texels straight, four at a time.
                        if (level == 255 && x + 4 <= end &&
                            _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)),
                                                              _mm_setzero_si128())) == 0xffff) {
                            sampleFour(texels, texelStride, fx, fy, fdx, fdy, row + x);
                            x += 3;
                            fx += 3 * fdx;
                            fy += 3 * fdy;
                            continue;
                        }
                    }
#endif
                    if (row[x] >= 0xff000000u) {
                        // Pixels already opaque (most of what lies behind the cap) are passed over at once.
                        int next = x + 1;
                        while (next < end && row[next] >= 0xff000000u) ++next;
                        fx += (next - 1 - x) * fdx;
                        fy += (next - 1 - x) * fdy;
                        x = next - 1;
                        continue;
                    }
                    uint c;
                    if constexpr (perPixel) c = levels[x];
                    else c = level;
                    const QRgb under = row[x];
                    if (perPixel && c == 0) continue;
                    if constexpr (isRamp) {
                        const double u = double(fx + 32768) / fixed;
                        const QRgb white = ramp[size_t(std::clamp(int(u * 1023 + 0.5), 0, 1023))] * 0x01010101u;
                        row[x] = under + byteMul(c == 255 ? white : byteMul(white, c), 255 - qAlpha(under));
                        continue;
                    } else {
                        int x1 = fx >> 16, y1 = fy >> 16;
                        int x2 = x1 + 1, y2 = y1 + 1;
                        if constexpr (wraps) {
                            if (x1 < 0 || x2 >= tw) {
                                x1 = (x1 % tw + tw) % tw;
                                x2 = x1 + 1 == tw ? 0 : x1 + 1;
                            }
                            if (y1 < 0 || y2 >= th) {
                                y1 = (y1 % th + th) % th;
                                y2 = y1 + 1 == th ? 0 : y1 + 1;
                            }
                        }
                        const uint distx = uint(fx & 0xffff) >> 8, disty = uint(fy & 0xffff) >> 8;
                        const QRgb* top = reinterpret_cast<const QRgb*>(texels + texelStride * y1);
                        const QRgb* bottom = reinterpret_cast<const QRgb*>(texels + texelStride * y2);
                        const QRgb texel = bilinearTexel(top, bottom, x1, x2, distx, disty);
                        const QRgb source = c == 255 ? texel : byteMul(texel, c);
                        row[x] = under + byteMul(source, 255 - qAlpha(under));
                    }
                }
            };
            auto kind = [&](auto perPixel, int x, int count, const uint8_t* levels, uint level) {
                const double cx = region.x() + x + 0.5;
                const int fx = int((inverse.m21() * cy + inverse.m11() * cx + inverse.dx()) * fixed) - 32768;
                const int fy = int((inverse.m22() * cy + inverse.m12() * cx + inverse.dy()) * fixed) - 32768;
                if (run.outline) return stretch(perPixel, std::true_type(), std::false_type(), x, count, levels, level, fx, fy);
                // Whether the texels either end of the stretch samples (and so all between) lie inside the texture.
                const int64_t lastX = int64_t(fx) + int64_t(count - 1) * fdx, lastY = int64_t(fy) + int64_t(count - 1) * fdy;
                const bool inside = std::min<int64_t>(fx, lastX) >= 0 && (std::max<int64_t>(fx, lastX) >> 16) + 1 < tw &&
                                    std::min<int64_t>(fy, lastY) >= 0 && (std::max<int64_t>(fy, lastY) >> 16) + 1 < th;
                if (inside) stretch(perPixel, std::false_type(), std::false_type(), x, count, levels, level, fx, fy);
                else stretch(perPixel, std::false_type(), std::true_type(), x, count, levels, level, fx, fy);
            };
            raster.takeRow(
                y, scratch.levels.data(),
                [&](int x, int count, const uint8_t* levels) { kind(std::true_type(), x, count, levels, 0); },
                [&](int x, int count, uint8_t c) { kind(std::false_type(), x, count, nullptr, c); });
        }
    }

    composite(colour, region);
    if (!large) keepComposite(kept, path, runs, pixelSize, region);
    return true;
}

} // namespace

bool drawPlasticCap(QPainter& p, const QPainterPath& path, const std::string& key, const PlasticRig& rig,
                    PlasticState& st, const BotColor& base, const BotAvatarMaterial& mat, bool merged) {
    const int N = botAvatarTier(rig.pixels);
    BotAvatarFormRef form = formFor(key, path, N, rig.depthUnits, rig.still);
    if (!form) return false;

    const BotAvatarCapFrame frame = capFrame(rig);
    QPointF lightDir(frame.L[0], frame.L[1]);
    const double lightLength = std::hypot(lightDir.x(), lightDir.y());
    lightDir = lightLength < 0.05 ? QPointF(0, -50) : lightDir * (50 / lightLength);

    auto close = [](const std::optional<Vec3>& a, const Vec3& b) {
        if (!a) return false;
        for (int i = 0; i < 3; ++i)
            if (!(std::abs((*a)[size_t(i)] - b[size_t(i)]) < 1.0 / 48)) return false;
        return true;
    };
    const bool same = close(st.L, frame.L) && close(st.V, frame.V) && st.lx == rig.lightX && st.ly == rig.lightY &&
                      st.base == base && st.material == mat;
    if (!same) {
        if (st.version > 0) st.mcPrev = st.mcMix;
        buildMatcap(st.mc, base.linear(), frame, mat);
        ++st.matcapBuilds;
        if (st.version > 0) {
            st.blendFrames = std::clamp(st.sinceBuild, 1, 10);
            st.blendT = 0;
        } else {
            st.mcMix = st.mc;
            st.blendT = 1;
        }
        st.sinceBuild = 0;
        st.L = frame.L;
        st.V = frame.V;
        st.lx = rig.lightX;
        st.ly = rig.lightY;
        st.base = base;
        st.material = mat;
        ++st.mixVersion;
        ++st.version;
        st.near.reset();
        st.rimG.reset();
        st.far.reset();
    }
    ++st.sinceBuild;
    if (st.blendT < 1) {
        st.blendT = std::min(st.blendT + 1.0 / st.blendFrames, 1.0);
        const double s = smooth(st.blendT);
        if (s >= 1) st.mcMix = st.mc; // exactly the new matcap at the end of the fade
        else
            mixMatcaps(st.mcPrev, st.mc, s, st.mcMix);
        ++st.mixVersion;
    }

    const double k = std::min(1.2 * mat.shadow, 1.3);
    if (k != st.aoK) {
        for (int j = 0; j < 256; ++j) st.aoMul[size_t(j)] = float(std::max(1 - k * (1 - j / 255.0), 0.0));
        st.aoK = k;
    }

    if (st.texels.isNull() || st.N != N) {
        st.texels = QImage(N, N, QImage::Format_ARGB32_Premultiplied);
        st.N = N;
        st.imgVersion = -1;
        st.near.reset(); // the side images are laid out on the grid too
        st.rimG.reset();
        st.far.reset();
        if (st.texels.isNull()) return false;
    }
    if (st.imgVersion != st.mixVersion || st.imgAoK != st.aoK || st.imgForm != form) {
        shadeTexelImage(*form, st.mcMix, st.texels, st.aoMul);
        st.imgVersion = st.mixVersion;
        st.imgAoK = st.aoK;
        st.imgForm = form;
        ++st.texelUpdates;
    }

    // A conic gradient costs an arctangent per pixel in Qt's rasteriser; each side shading is laid
    // once into an image over the raster square (as the texels are) and drawn as a texture brush.
    const QTransform rasterToBox = QTransform::fromScale(BOT_AVATAR_SPAN / N, BOT_AVATAR_SPAN / N) *
                                   QTransform::fromTranslate(-BOT_AVATAR_PAD, -BOT_AVATAR_PAD);
    // The shadings vary slowly with the angle, so half the grid's resolution is plenty.
    const int M = std::max(N / 2, 32);
    const QTransform sideToBox = QTransform::fromScale(BOT_AVATAR_SPAN / M, BOT_AVATAR_SPAN / M) *
                                 QTransform::fromTranslate(-BOT_AVATAR_PAD, -BOT_AVATAR_PAD);
    auto baked = [&](const QBrush& conic) {
        QImage image(M, M, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter ip(&image);
        ip.setTransform(sideToBox.inverted());
        ip.fillRect(QRectF(-BOT_AVATAR_PAD, -BOT_AVATAR_PAD, BOT_AVATAR_SPAN, BOT_AVATAR_SPAN), conic);
        ip.end();
        QBrush brush(image);
        brush.setTransform(sideToBox);
        return brush;
    };
    if (!st.near) st.near = baked(sideGradient(st.mcMix, 0.55, 0));
    if (!st.rimG) st.rimG = baked(sideGradient(st.mcMix, 0, 0));
    if (!st.far) st.far = baked(sideGradient(st.mcMix, 0, std::min(0.25 * mat.shadow, 0.6)));

    // Sides: 17 slices as in the drawn finishes, back to front; the back third in the darkened rim
    // colours, the middle in the rim colours, the front in the colours a little inside the rim.
    // The front slice is the cap: the outline filled with the texel image as a brush laid over the
    // 106-unit raster square, so the outline's antialiased edge cuts the image cleanly.
    p.save();
    p.setPen(Qt::NoPen);
    const QTransform cap16 = sliceTransform(rig, 16) * rig.transform;
    auto shadingOf = [&](int slice) -> const QBrush& { return slice < 6 ? *st.far : slice < 11 ? *st.rimG : *st.near; };
    auto classOf = [](int slice) { return slice < 6 ? 0 : slice < 11 ? 1 : 2; };
    // The runs of slices of one shading, each laid in the frame of its middle slice.
    std::vector<std::pair<int, int>> runs;
    for (int slice = 0; slice < 16;) {
        int last = slice;
        if (merged) {
            while (last + 1 < 16 && classOf(last + 1) == classOf(slice)) ++last;
        }
        runs.emplace_back(slice, last);
        slice = last + 1;
    }
    // Rim stroke: brighter on the light's side; weaker on small icons and when the body turns away.
    const double strength = std::min(std::min(rig.pixels / 96, 1.4) * 0.3 * std::max(rig.facing, 0.0), 0.5);
    const QPointF rimFrom = QPointF(50, 50) + lightDir, rimTo = QPointF(50, 50) - lightDir;
    if (strength > 0 && (!st.rimOutline || st.rimSource != path)) {
        // The stroke's outline in the outline's own units is the same every frame: made once.
        QPainterPathStroker stroker(QPen(Qt::black, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        st.rimOutline = stroker.createStroke(path);
        st.rimSource = path;
    }
    bool rimDrawn = strength <= 0;
    QTransform pixels;
    QSize pixelSize;
    if (painterOnPixelGrid(p, pixels, pixelSize, true)) {
        std::vector<TexturedRun> textured;
        for (const auto& [first, last] : runs) {
            const QBrush& shading = shadingOf(first);
            TexturedRun run;
            run.texture = shading.textureImage();
            run.texelsToPixels = shading.transform() * sliceTransform(rig, (first + last) / 2) *
                                 rig.transform * pixels;
            for (int n = first; n <= last; ++n) run.placements.push_back(sliceTransform(rig, n) * rig.transform * pixels);
            textured.push_back(std::move(run));
        }
        TexturedRun top;
        top.texture = st.texels;
        top.texelsToPixels = rasterToBox * cap16 * pixels;
        top.placements.push_back(cap16 * pixels);
        textured.push_back(std::move(top));
        if (strength > 0) {
            // The ramp's axis runs from the lit end to the far end; its other axis is any perpendicular.
            const QPointF d = rimTo - rimFrom;
            TexturedRun rim;
            rim.outline = &*st.rimOutline;
            rim.rampStart = strength;
            rim.texelsToPixels = QTransform(d.x(), d.y(), -d.y(), d.x(), rimFrom.x(), rimFrom.y()) * cap16 * pixels;
            rim.placements.push_back(cap16 * pixels);
            textured.push_back(std::move(rim));
        }
        if (drawTexturedOnGrid(p, path, textured, pixels, pixelSize, st.composite, st.compositeDraws)) {
            runs.clear();
            rimDrawn = true;
        }
    }
    const bool ownFills = !runs.empty();
    for (const auto& [first, last] : runs) fillSlices(p, path, rig, first, last, rig.transform, shadingOf(first));

    p.setWorldTransform(cap16);
    if (ownFills) {
        QBrush cap(st.texels);
        cap.setTransform(rasterToBox);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.fillPath(path, cap);
    }

    if (!rimDrawn) {
        QLinearGradient stroke(rimFrom, rimTo);
        stroke.setColorAt(0, QColor::fromRgbF(1, 1, 1, float(strength)));
        stroke.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
        p.fillPath(*st.rimOutline, QBrush(stroke));
    }
    p.restore();
    return true;
}

} // namespace Moppetry
