/*
 * Turns an outline into per-pixel lookup data for matcap shading, caches it by key, grid size and
 * rounded depth, and can do the work on a background thread. formFor is the way in: it returns a
 * cached form, bakes one on the calling thread, or queues a bake and returns null. A bake
 * rasterises the outline to a coverage mask, derives edge distances and an inflated height field
 * from it, then turns slopes into matcap positions and horizons into occlusion. The cache and the
 * queue have separate locks, and baking runs with neither held.
 */
#include "Moppetry/BotAvatarForm.h"

#include "Moppetry/BotAvatarShapes.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <numbers>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace Moppetry {

namespace {

// The depth is rounded to an integer, so half depths of 14.85 and 15 share one entry, whose form
// has the exact depth of the bake that stored it.
struct FormKey {
    std::string key;
    int N;
    int64_t halfDepth;
    bool operator==(const FormKey&) const = default;
};

struct FormKeyHash {
    std::size_t operator()(const FormKey& k) const {
        return std::hash<std::string>{}(k.key) ^ (std::hash<int>{}(k.N) * 31) ^ (std::hash<int64_t>{}(k.halfDepth) * 131);
    }
};

// Process-wide and never destroyed, so a bake still running at exit finds them.
struct FormStore {
    // Guards forms and pending. The submitted counter is atomic and is read without it.
    std::mutex lock;
    std::unordered_map<FormKey, BotAvatarFormRef, FormKeyHash> forms;
    // Keys queued or being baked, so that repeated requests for a form not yet ready queue one
    // bake.
    std::unordered_set<FormKey, FormKeyHash> pending;
    std::atomic<int> submitted{0};

    // The caller must hold the lock. The cache can reach 48 entries; the next store then empties
    // it and leaves one, even if its key was already present.
    void store(const FormKey& key, BotAvatarFormRef form) {
        if (forms.size() > 47) forms.clear();
        forms.insert_or_assign(key, std::move(form));
    }
};

FormStore& store() {
    static FormStore* instance = new FormStore;
    return *instance;
}

// The serial bake queue "bot-avatars.plastic.bake": one worker thread, first in, first out.
class BakeQueue {
public:
    static BakeQueue& shared() {
        static BakeQueue* queue = new BakeQueue;
        return *queue;
    }

    // The worker is created by the first submission, under the lock, so two callers cannot both
    // start one. It blocks on that lock until this block ends. Work arriving after stop is
    // dropped.
    void submit(std::function<void()> work) {
        {
            std::lock_guard guard(m_lock);
            if (m_stopped) return;
            m_work.push_back(std::move(work));
            if (!m_thread.joinable()) start();
        }
        m_wake.notify_one();
    }

    void waitIdle() {
        std::unique_lock guard(m_lock);
        // run takes an item off the queue before executing it, so an empty queue alone does not
        // mean the last bake has finished.
        m_idle.wait(guard, [this] { return m_work.empty() && !m_busy; });
    }

    void hold(bool held) {
        {
            std::lock_guard guard(m_lock);
            m_held = held;
        }
        m_wake.notify_one();
    }

private:
    // A bake still running when the process exits would paint on with what exit has torn down. So
    // exit stops the queue first: exit undoes in reverse order of registration, and one small fill
    // before registering makes every static a bake's painting uses older than the handler.
    void start() {
        QPainterPath round;
        round.addEllipse(0, 0, 8, 8);
        rasterizeBotAvatarOutline(round, 8);
        std::atexit([] { shared().stop(); });
        m_thread = std::thread([this] { run(); });
    }

    // Drops what has not started, lets a running bake finish and ends the worker.
    void stop() {
        {
            std::unique_lock guard(m_lock);
            m_stopped = true;
            // Emptying the queue before waiting matters: run signals m_idle only when no work is
            // left.
            m_work.clear();
            m_wake.notify_all();
            m_idle.wait(guard, [this] { return !m_busy; });
        }
        // Joined after the lock is released, because the worker must take it again to see
        // m_stopped and return.
        m_thread.join();
    }

    void run() {
        std::unique_lock guard(m_lock);
        for (;;) {
            // Stopping wins over holding, so a held queue still lets its worker end.
            m_wake.wait(guard, [this] { return m_stopped || (!m_work.empty() && !m_held); });
            if (m_stopped) return;
            auto work = std::move(m_work.front());
            m_work.pop_front();
            m_busy = true;
            // Released while the bake runs, so submit does not block its caller for the length of
            // a bake.
            guard.unlock();
            work();
            guard.lock();
            m_busy = false;
            if (m_work.empty()) m_idle.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake, m_idle;
    std::deque<std::function<void()>> m_work;
    bool m_busy = false;
    bool m_held = false;
    bool m_stopped = false;
    std::thread m_thread;
};

// Aborts on NaN, infinity or a magnitude above 9.0e18, which is just inside the int64_t range, so
// the cast is defined.
int64_t roundedHalfDepth(double halfDepth) {
    const double r = std::round(halfDepth);
    if (!std::isfinite(r) || std::abs(r) > 9.0e18) std::abort(); // the model sanitises depth
    return int64_t(r);
}

// Blurs in place with weights 1 4 6 4 1 over 16, rows into tmp and then columns back into a. The
// weights sum to one, so flat areas keep their value; a lone 16 in a row spreads to 1, 4, 6, 4, 1.
// Indices past an edge repeat the edge sample.
void blur5(std::vector<float>& a, int n, std::vector<float>& tmp) {
    tmp.resize(a.size());
    auto at = [n](int i) { return std::clamp(i, 0, n - 1); };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float* row = &a[size_t(y * n)];
            tmp[size_t(y * n + x)] = (row[at(x - 2)] + 4 * row[at(x - 1)] + 6 * row[x] + 4 * row[at(x + 1)] + row[at(x + 2)]) / 16;
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            auto v = [&](int yy) { return tmp[size_t(at(yy) * n + x)]; };
            a[size_t(y * n + x)] = (v(y - 2) + 4 * v(y - 1) + 6 * v(y) + 4 * v(y + 1) + v(y + 2)) / 16;
        }
}

// One-dimensional squared distance transform (lower envelope of parabolas) of f over n samples;
// writes the distances to d and the index of the nearest site to arg.
void edt1(const double* f, int n, double* d, int* arg, int* v, double* z) {
    // v lists the positions whose parabolas form the envelope, and v[k] is lowest from z[k] to z[k
    // + 1]. That is why z needs n + 1 entries.
    int k = 0;
    v[0] = 0;
    z[0] = -1e300;
    z[1] = 1e300;
    // Where the parabolas rooted at q and p cross: with equal heights, q = 4 and p = 0 give 16 / 8
    // = 2, the midpoint. q is greater than p in each call, so the divisor is not zero.
    auto meet = [&](int q, int p) { return ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * q - 2.0 * p); };
    for (int q = 1; q < n; ++q) {
        double s = meet(q, v[k]);
        // A parabola overtaken before its own interval begins is nowhere lowest and is dropped.
        // The -1e300 in z[0] ends the loop before k can go below zero.
        while (s <= z[k]) {
            --k;
            s = meet(q, v[k]);
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = 1e300;
    }
    // The second pass reads the envelope from left to right; k only moves forward, so the whole
    // transform takes linear time.
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        const double dq = q - v[k];
        d[q] = dq * dq + f[v[k]];
        arg[q] = v[k];
    }
}

// Exact squared Euclidean distance from every pixel to the nearest pixel where `site` is true,
// with the index of that pixel (1e12 and -1 where none is reached).
void edt2(const std::vector<bool>& site, int n, std::vector<double>& dist, std::vector<int>& nearest) {
    // Finite on purpose: with infinities, two siteless samples would make the crossing in edt1 a
    // NaN.
    const double far = 1e12;
    std::vector<double> f(static_cast<size_t>(n)), d(static_cast<size_t>(n)), z(size_t(n) + 1);
    std::vector<int> arg(static_cast<size_t>(n)), v(static_cast<size_t>(n));
    std::vector<double> colDist(size_t(n * n));
    std::vector<int> colRow(size_t(n * n));
    // Columns first, giving each pixel its vertical squared distance and the row of that site. The
    // row pass adds the horizontal part: a site 4 rows and 3 columns away contributes 16, then 16
    // + 9 = 25.
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) f[size_t(y)] = site[size_t(y * n + x)] ? 0 : far;
        edt1(f.data(), n, d.data(), arg.data(), v.data(), z.data());
        for (int y = 0; y < n; ++y) {
            colDist[size_t(y * n + x)] = d[size_t(y)];
            colRow[size_t(y * n + x)] = arg[size_t(y)];
        }
    }
    dist.assign(size_t(n * n), far);
    nearest.assign(size_t(n * n), -1);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) f[size_t(x)] = std::min(colDist[size_t(y * n + x)], far);
        edt1(f.data(), n, d.data(), arg.data(), v.data(), z.data());
        for (int x = 0; x < n; ++x) {
            const size_t i = size_t(y * n + x);
            const int sx = arg[size_t(x)];
            const double value = d[size_t(x)];
            if (value >= far) continue;
            dist[i] = value;
            // The row pass yields the site's column, and the column pass recorded which row was
            // nearest in that column; together they give the pixel index.
            nearest[i] = colRow[size_t(y * n + sx)] * n + sx;
        }
    }
}

} // namespace

// Limits are inclusive: 100 gives 64, 224 gives 96, and anything above gives 128. Each size can be
// halved twice, which lets botAvatarPoisson use three levels.
int botAvatarTier(double devicePx) {
    if (devicePx <= 100) return 64;
    if (devicePx <= 224) return 96;
    return 128;
}

std::vector<uint8_t> rasterizeBotAvatarOutline(const QPainterPath& path, int N) {
    std::vector<uint8_t> mask(size_t(N) * size_t(N), 0);
    QImage image(N, N, QImage::Format_ARGB32_Premultiplied);
    // An image that cannot be allocated gives an empty mask, which bakes to a form with nothing
    // drawn.
    if (image.isNull()) return mask;
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Points are translated first and scaled second, so unit 50 lands at 53 * N / 106, the
        // middle of the grid.
        p.scale(N / BOT_AVATAR_SPAN, N / BOT_AVATAR_SPAN);
        p.translate(BOT_AVATAR_PAD, BOT_AVATAR_PAD);
        // Under the winding rule, overlapping subpaths that turn the same way stay filled instead
        // of cutting holes.
        QPainterPath winding = path;
        winding.setFillRule(Qt::WindingFill);
        p.fillPath(winding, Qt::white);
    }
    for (int y = 0; y < N; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < N; ++x) mask[size_t(y) * size_t(N) + size_t(x)] = uint8_t(qAlpha(row[x]));
    }
    return mask;
}

// Solves for a field whose Laplacian is -1 inside the mask and which is zero outside it, in
// squared outline units; u is the width of a pixel in those units. The coarsest grid is solved
// first and each result seeds the next finer one, so broad shapes settle cheaply.
std::vector<float> botAvatarPoisson(const std::vector<uint8_t>& mask, int n, double u) {
    struct Level {
        int size;
        std::vector<bool> inside;
        std::vector<float> phi;
    };
    std::vector<Level> levels;
    for (int f = 1;; f *= 2) {
        Level level;
        level.size = n / f;
        level.inside.assign(size_t(level.size * level.size), false);
        level.phi.assign(size_t(level.size * level.size), 0.f);
        for (int y = 0; y < level.size; ++y)
            for (int x = 0; x < level.size; ++x) {
                int sum = 0;
                for (int dy = 0; dy < f; ++dy)
                    for (int dx = 0; dx < f; ++dx) sum += mask[size_t((y * f + dy) * n + x * f + dx)];
                // A cell is inside when its pixels average at least 128. At f = 2 the sum must
                // reach 512, so two full pixels and two empty ones, 510, count as outside.
                level.inside[size_t(y * level.size + x)] = sum >= 128 * f * f;
            }
        levels.push_back(std::move(level));
        if (!(f < 4 && (levels.back().size / 2) % 2 == 0)) break;
    }
    for (int li = int(levels.size()) - 1; li >= 0; --li) {
        Level& L = levels[size_t(li)];
        const int size = L.size;
        if (li + 1 < int(levels.size())) {
            const Level& C = levels[size_t(li + 1)];
            const int cs = C.size;
            // Maps a fine cell's centre to coarse cell coordinates: cell 5 gives 5.5 * 0.5 - 0.5 =
            // 2.25, a quarter of the way from coarse cell 2 to 3. Cell 0 gives -0.25 and is
            // clamped.
            auto coarse = [&](int i) { return std::clamp((i + 0.5) * 0.5 - 0.5, 0.0, double(cs - 1)); };
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    if (!L.inside[size_t(y * size + x)]) continue;
                    const double cx = coarse(x), cy = coarse(y);
                    const int x0 = int(cx), y0 = int(cy), x1 = std::min(x0 + 1, cs - 1), y1 = std::min(y0 + 1, cs - 1);
                    const double fx = cx - x0, fy = cy - y0;
                    auto P = [&](int xx, int yy) { return double(C.phi[size_t(yy * cs + xx)]); };
                    L.phi[size_t(y * size + x)] = float((1 - fy) * ((1 - fx) * P(x0, y0) + fx * P(x1, y0)) +
                                                        fy * ((1 - fx) * P(x0, y1) + fx * P(x1, y1)));
                }
        }
        // Squared cell width at this level. Cells at level 2 are four pixels wide, so the source
        // term is 16 times that of level 0.
        const double s = std::pow(u * std::pow(2.0, li), 2);
        // Updates in place, so the left and upper neighbours already hold this sweep's values. The
        // outermost cells are skipped because they lack a neighbour; cells outside the mask stay
        // zero and act as the boundary.
        auto sweep = [&](double omega) {
            for (int y = 1; y <= size - 2; ++y)
                for (int x = 1; x <= size - 2; ++x) {
                    const size_t i = size_t(y * size + x);
                    if (!L.inside[i]) continue;
                    float& phi = L.phi[i];
                    const double avg = (s + L.phi[i - 1] + L.phi[i + 1] + L.phi[i - size_t(size)] + L.phi[i + size_t(size)]) / 4;
                    phi = float(phi + omega * (avg - phi));
                }
        };
        for (int k = 0; k < 4; ++k) sweep(1);
        const int counts[3] = {16, 30, 100};
        // Over-relaxation speeds up convergence but must stay below 2. Size 16 gives about 1.62,
        // while size 128 would give just over 1.9 and is capped. The plain sweeps before and after
        // smooth out local error.
        const double omega = std::min(2 / (1 + std::sin(std::numbers::pi / size)) - 0.05, 1.9);
        for (int k = 0; k < counts[std::min(li, 2)]; ++k) sweep(omega);
        for (int k = 0; k < 8; ++k) sweep(1);
    }
    return levels[0].phi;
}

BotAvatarForm bakeBotAvatarForm(const std::vector<uint8_t>& m, int N, double halfDepth) {
    const double u = BOT_AVATAR_SPAN / N;
    const size_t count = size_t(N) * size_t(N);
    BotAvatarForm form;
    form.N = N;
    form.i00.assign(count, 0);
    form.wx.assign(count, 0);
    form.wy.assign(count, 0);
    form.ao.assign(count, 0);

    std::vector<bool> inside(count), outside(count);
    for (size_t i = 0; i < count; ++i) {
        inside[i] = m[i] >= 128;
        outside[i] = !inside[i];
    }
    std::vector<double> dIn, dOut;
    std::vector<int> unusedNearest, nearestInside;
    edt2(outside, N, dIn, unusedNearest); // inside pixels: distance to the nearest outside pixel
    edt2(inside, N, dOut, nearestInside); // outside pixels: distance to the nearest inside pixel

    std::vector<float> sd(count), tmp;
    for (size_t i = 0; i < count; ++i) {
        const double c = m[i] / 255.0;
        double e;
        // Signed distance in pixels, positive inside. A partly covered pixel takes it from its
        // coverage; for others the edge lies half a pixel short of the nearest opposite centre, so
        // a squared distance of 1 gives 0.5 inside and -0.5 outside.
        if (c > 0 && c < 1) e = c - 0.5;
        else e = inside[i] ? std::sqrt(dIn[i]) - 0.5 : 0.5 - std::sqrt(dOut[i]);
        sd[i] = float(u * e);
    }
    blur5(sd, N, tmp);
    blur5(sd, N, tmp);

    std::vector<float> h = botAvatarPoisson(m, N, u);
    float G = 0;
    for (float v : h) G = std::max(G, v);
    // The root of the field gives a rounded dome, and k sets its peak. With G = 100 and halfDepth
    // = 15 the peak is min(24, 13.5 + 2.4) = 15.9, so k is 1.59. An empty mask has G = 0 and must
    // not divide by it.
    const double k = G > 0 ? std::min(2.4 * std::sqrt(G), 0.9 * halfDepth + 0.24 * std::sqrt(G)) / std::sqrt(G) : 0;
    for (float& v : h) v = v > 0 ? float(k * std::sqrt(v)) : 0.f;
    blur5(h, N, tmp);

    auto H = [&](int x, int y) { return double(h[size_t(std::clamp(y, 0, N - 1) * N + std::clamp(x, 0, N - 1))]); };
    auto SD = [&](int x, int y) { return double(sd[size_t(std::clamp(y, 0, N - 1) * N + std::clamp(x, 0, N - 1))]); };
    static const int radii64[] = {1, 2, 3, 5, 8};
    static const int radii96[] = {1, 2, 4, 7, 11};
    static const int radii128[] = {1, 2, 4, 7, 11, 15};
    // Radii are in pixels and grow with the grid, so the farthest sample stays about 12 to 13
    // outline units away at each tier.
    const int* radii = N <= 64 ? radii64 : N <= 96 ? radii96 : radii128;
    const int radiusCount = N <= 96 ? 5 : 6;
    // The third value is the step's length in pixels, needed to make diagonal slopes comparable
    // with straight ones.
    static const double dirs[8][3] = {{1, 0, 1}, {1, 1, std::numbers::sqrt2}, {0, 1, 1}, {-1, 1, std::numbers::sqrt2},
                                      {-1, 0, 1}, {-1, -1, std::numbers::sqrt2}, {0, -1, 1}, {1, -1, std::numbers::sqrt2}};

    for (size_t p = 0; p < count; ++p) {
        int s;
        // Pixels up to three pixels outside the outline copy the shading of their nearest inside
        // pixel, giving the form a margin around its edge. Those farther out keep occlusion 0.
        if (inside[p]) s = int(p);
        else if (dOut[p] <= 9 && nearestInside[p] >= 0) s = nearestInside[p];
        else continue;
        const int x = s % N, y = s / N;
        // Central differences over two pixels, negated because a height field's normal leans
        // downhill.
        const double gx = -(H(x + 1, y) - H(x - 1, y)) / (2 * u);
        const double gy = -(H(x, y + 1) - H(x, y - 1)) / (2 * u);
        double len = std::sqrt(gx * gx + gy * gy + 1);
        double n[3] = {gx / len, gy / len, 1 / len};

        double d = sd[size_t(s)];
        if (!(d >= 0)) d = 0;
        // Within two units of the edge the normal is bent outwards, against the distance gradient:
        // by 0.7 at the edge, 0.35 at one unit and 0 at two, so the bend fades in without a seam.
        if (d < 2) {
            const double a = 0.7 * (1 - 0.5 * d);
            const double qx = (SD(x + 1, y) - SD(x - 1, y)) / (2 * u), qy = (SD(x, y + 1) - SD(x, y - 1)) / (2 * u);
            double ql = std::hypot(qx, qy);
            // A flat distance field has no direction; dividing by 1 keeps the outward vector zero
            // instead of NaN.
            if (ql == 0) ql = 1;
            const double ox = -qx / ql, oy = -qy / ql;
            n[0] += a * (ox - n[0]);
            n[1] += a * (oy - n[1]);
            n[2] = (1 - a) * n[2];
            double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (nl == 0) nl = 1;
            for (double& c : n) c /= nl;
        }

        double sum = 0;
        const double h0 = H(x, y);
        for (const auto& dir : dirs) {
            // Starting at 0 means falling ground does not count. The steepest rise becomes the
            // sine of its horizon angle, so a slope of 0.75 adds 0.6 to the sum.
            double P = 0;
            for (int r = 0; r < radiusCount; ++r) {
                const int R = radii[r];
                const double rise = (H(x + int(dir[0]) * R, y + int(dir[1]) * R) - h0) / (dir[2] * u * R);
                P = std::max(P, rise);
            }
            sum += P / std::sqrt(P * P + 1);
        }
        const double E = std::pow(1 - 0.9 * sum / 8, 1.5);
        const double f = 1 - std::min(d / 3, 1.0);
        // Kept at 1 or more, since 0 marks a pixel that is not drawn. Closeness to the edge, from
        // three units inwards, darkens by up to a further 20 percent.
        const double aoValue = std::max(std::round(255 * std::pow((1 - 0.2 * f * f) * E, 0.45454544)), 1.0);

        // Maps a normal component from -1..1 to 0..63. The cell stops at 62 so its right and lower
        // neighbours exist: 0 gives 31.5, cell 31 with weight 128, and 1 gives cell 62 with weight
        // 255.
        const double X = (n[0] * 0.5 + 0.5) * 63, Y = (n[1] * 0.5 + 0.5) * 63;
        const int col = std::clamp(int(std::trunc(X)), 0, 62), row = std::clamp(int(std::trunc(Y)), 0, 62);
        form.i00[p] = uint16_t(row * 64 + col);
        form.wx[p] = uint8_t(std::max(0.0, std::round(std::min(X - col, 1.0) * 255)));
        form.wy[p] = uint8_t(std::max(0.0, std::round(std::min(Y - row, 1.0) * 255)));
        form.ao[p] = uint8_t(std::min(aoValue, 255.0));
    }
    return form;
}

BotAvatarFormRef formFor(const std::string& key, const QPainterPath& path, int N, double halfDepth, bool sync) {
    // The path is not part of the key, so callers must use a different key string for each
    // outline.
    const FormKey fk{key, N, roundedHalfDepth(halfDepth)};
    FormStore& st = store();
    std::unique_lock guard(st.lock);
    if (auto found = st.forms.find(fk); found != st.forms.end()) return found->second;
    // A synchronous request does not look at pending, so it may bake a form that is also queued;
    // the later store replaces the earlier one, and both callers' forms stay valid.
    if (sync) {
        guard.unlock();
        auto form = std::make_shared<const BotAvatarForm>(bakeBotAvatarForm(rasterizeBotAvatarOutline(path, N), N, halfDepth));
        guard.lock();
        st.store(fk, form);
        return form;
    }
    if (st.pending.count(fk)) return nullptr;
    st.pending.insert(fk);
    ++st.submitted;
    // Released before submit, so the store's lock and the queue's lock are not held together.
    guard.unlock();
    // Captured by value because the caller's key and path may be gone when the worker gets here.
    BakeQueue::shared().submit([fk, path, N, halfDepth] {
        auto form = std::make_shared<const BotAvatarForm>(bakeBotAvatarForm(rasterizeBotAvatarOutline(path, N), N, halfDepth));
        FormStore& s = store();
        std::lock_guard lock(s.lock);
        // Stored and removed from pending under one lock, so no request can find the key in
        // neither and queue it again.
        s.store(fk, std::move(form));
        s.pending.erase(fk);
    });
    return nullptr;
}

void warmBotAvatarPlastic(BotAvatarType type, double devicePx, double depth) {
    const int N = botAvatarTier(devicePx);
    const std::string key(rawValue(type));
    // The results are ignored; the calls matter for the bakes they queue. A depth of 1 gives half
    // depths of 15 for the body and 6 for the parts.
    formFor(key, *shapePath(type), N, depth * 15, false);
    if (BotAvatarPath parts = partsPath(type)) formFor(key + ":parts", *parts, N, depth * 15 * 0.4, false);
}

std::size_t botAvatarFormCacheSize() {
    std::lock_guard guard(store().lock);
    return store().forms.size();
}

int botAvatarBakesSubmitted() { return store().submitted.load(); }

void waitForBotAvatarBakes() { BakeQueue::shared().waitIdle(); }

void holdBotAvatarBakes(bool held) { BakeQueue::shared().hold(held); }

// Leaves pending alone, so bakes already queued still store their forms afterwards.
void clearBotAvatarForms() {
    std::lock_guard guard(store().lock);
    store().forms.clear();
}

} // namespace Moppetry
