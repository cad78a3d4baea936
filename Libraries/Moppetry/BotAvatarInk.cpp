/*
 * Draws an avatar's face and the swirl around it from one pose, in avatar units with y pointing
 * down. Eyes and mouth are laid on a sphere of radius 30, so that turning the head shifts,
 * squeezes and fades them, and their outlines come from caches keyed by rounded dimensions. The
 * swirl is sampled as an arc of an ellipse and split into runs in front of and behind the avatar.
 * One call draws one side, so a complete swirl takes a call with front false before the body and
 * one with front true after it.
 */
#include "Moppetry/BotAvatarInk.h"

#include "Moppetry/ClearingCache.h"
#include "Moppetry/SharedPath.h"

#include <QConicalGradient>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace Moppetry {

namespace {

constexpr double pi = std::numbers::pi;

double round3(double x) { return std::round(x * 1000) / 1000; }
// Rounds to steps of 1/50, so 0.127 becomes 6, which reads back as 0.12. Paths are built from the
// read-back value, so the shape does not depend on which input filled the cache entry. NaN becomes
// 0.
int64_t q50(double x) {
    const double v = std::round(x * 50);
    // Sanitised inputs never come near this; it keeps a wild value from overflowing the key.
    return int64_t(std::clamp(std::isnan(v) ? 0.0 : v, -1.0e9, 1.0e9));
}

struct MouthKey {
    std::array<int64_t, 6> q;
    bool operator==(const MouthKey&) const = default;
};
struct MouthKeyHash {
    std::size_t operator()(const MouthKey& key) const {
        std::size_t seed = 0;
        for (int64_t v : key.q) seed ^= std::hash<int64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};

ClearingCache<int64_t, std::shared_ptr<const QPainterPath>>& eyeCache() {
    static ClearingCache<int64_t, std::shared_ptr<const QPainterPath>> cache(256);
    return cache;
}

// Places a mark at face offset (mx, my) on the sphere of radius 30 and draws it there.
template <typename Draw>
void placeMark(QPainter& p, const BotAvatarPose& pose, double mx, double my, Draw&& draw) {
    // The offset becomes an angle on the sphere, to which the head's turn is added. With no turn,
    // mx = 12.5 and my = 0 give asin(12.5/30) = 24.6 degrees, and 30 * sin of that puts the mark
    // back at 12.5, squeezed to 0.91 of its width.
    const double alpha = pose.yaw + std::asin(std::clamp(mx / 30, -1.0, 1.0));
    const double beta = pose.pitch + std::asin(std::clamp(my / -30, -1.0, 1.0));
    const double v = std::cos(alpha) * std::cos(beta);
    // v is how squarely the mark faces the viewer. The negated test also rejects NaN. Opacity
    // ramps up until v = 0.2, so v = 0.1 gives half opacity and marks fade out at the rim instead
    // of popping.
    if (!(v > 0.02)) return;
    p.save();
    p.setOpacity(p.opacity() * std::min(5 * v, 1.0));
    const QTransform mark(std::max(std::cos(alpha), 0.02), 0, 0, std::max(std::cos(beta), 0.02),
                          30 * std::sin(alpha) * std::cos(beta), -30 * std::sin(beta));
    // Qt applies the left factor first: the mark is placed on the sphere, then the painter's
    // existing transform follows.
    p.setWorldTransform(mark * p.worldTransform());
    draw();
    p.restore();
}

// One point along the swirl: its angle on the ellipse, ribbon width, fade toward the tail, and six
// opacities. Indices 0 to 4 belong to the colour layers in paint order, 5 to the shadow.
struct Sample {
    double theta, width, fade;
    std::array<double, 6> alpha;
};

void fillRibbon(QPainter& p, const std::vector<Sample>& run, double rx, double ry, const QColor& color,
                int alphaIndex, double halfFactor, double yFactor, bool shadowRibbon, double whirlWidth) {
    const size_t count = run.size();
    if (count < 2) return;
    // The vertical shift varies with the width along the ribbon, but a conic gradient has a single
    // centre, so the middle sample's shift is used. The shadow ignores halfFactor and yFactor.
    const double cy = shadowRibbon ? 3.5 : yFactor * run[count / 2].width;
    std::vector<QPointF> centres(count), normals(count);
    std::vector<double> halves(count);
    for (size_t n = 0; n < count; ++n) {
        const Sample& s = run[n];
        const double shift = shadowRibbon ? 3.5 : yFactor * s.width;
        centres[n] = QPointF(rx * std::cos(s.theta), ry * std::sin(s.theta) + shift);
        // The normal of an ellipse is not its radius: it is proportional to (ry cos, rx sin). The
        // outline runs out along one side of the centre line and back along the other.
        QPointF normal(ry * std::cos(s.theta), rx * std::sin(s.theta));
        const double length = std::hypot(normal.x(), normal.y());
        if (length > 0) normal /= length;
        normals[n] = normal;
        halves[n] = shadowRibbon ? whirlWidth * (2 + 8 * s.fade) * 1.5 / 2 : halfFactor * s.width / 2;
    }
    QPainterPath ribbon;
    ribbon.moveTo(centres[0] + normals[0] * halves[0]);
    for (size_t n = 1; n < count; ++n) ribbon.lineTo(centres[n] + normals[n] * halves[n]);
    for (size_t n = count; n-- > 0;) ribbon.lineTo(centres[n] - normals[n] * halves[n]);
    ribbon.closeSubpath();

    // The swirl's conic gradient turns from +x toward +y; Qt's turns the other way, so the start
    // angle and the stop positions are mirrored.
    const double start = std::atan2(ry * std::sin(run[0].theta), rx * std::cos(run[0].theta));
    QConicalGradient gradient(QPointF(0, cy), -start * 180 / pi);
    double previous = -1;
    for (size_t n = 0; n < count; ++n) {
        double location = std::fmod(std::atan2(centres[n].y() - cy, centres[n].x()) - start, 2 * pi);
        if (location < 0) location += 2 * pi;
        location /= 2 * pi;
        // Stops have to keep advancing, since Qt replaces the colour of a stop set twice at the
        // same position. Starting previous at -1 lets location 0 through.
        if (!(location > previous)) location = std::min(previous + 0.0001, 1.0);
        previous = location;
        QColor c = color;
        c.setAlphaF(float(std::clamp(run[n].alpha[size_t(alphaIndex)], 0.0, 1.0)));
        gradient.setColorAt(1 - location, c);
    }
    p.fillPath(ribbon, gradient);
}

} // namespace

std::shared_ptr<const QPainterPath> eyePath(double t, double u, double v) {
    const int64_t A = q50(t), B = q50(u), C = q50(v);
    // Packs three steps into one integer. Keys are distinct while A and B stay under 1000 in
    // magnitude, that is t and u under 20.
    const int64_t key = A + 2000 * B + 4000000 * C;
    return eyeCache().get(key, [&] {
        const double tp = A / 50.0, up = B / 50.0, vp = C / 50.0;
        QPainterPath path;
        path.moveTo(-tp, up);
        // Eight chords of the quadratic curve from (-t, u) to (t, u) with control point (0, v).
        // Its middle lies at (u + v) / 2, so u = 1 and v = 5 give 3.
        for (int i = 1; i <= 8; ++i) {
            const double s = i / 8.0, r = 1 - s;
            path.lineTo(round3(tp * s * s - tp * r * r), round3(up * (s * s + r * r) + vp * 2 * s * r));
        }
        return sharedPath(std::move(path));
    });
}

std::size_t eyePathCacheSize() { return eyeCache().size(); }

std::shared_ptr<const QPainterPath> mouthPath(const Mouth& raw) {
    static ClearingCache<MouthKey, std::shared_ptr<const QPainterPath>, MouthKeyHash> cache(256);
    const MouthKey key{{q50(raw.hw), q50(raw.t0), q50(raw.a), q50(raw.yt), q50(raw.ab), q50(raw.yb)}};
    return cache.get(key, [&] {
        const double hw = key.q[0] / 50.0, t0 = key.q[1] / 50.0, a = key.q[2] / 50.0, yt = key.q[3] / 50.0,
                     ab = key.q[4] / 50.0, yb = key.q[5] / 50.0;
        // f and g locate the ends of the round corner caps, and e and e2 are their handles, 4/3 of
        // the radius t0 long, the usual cubic fit for a half circle. With t0 = 0 the caps shrink
        // to the points (-hw, 0) and (hw, 0).
        const double g = t0 * MOUTH_SIN, f = t0 * MOUTH_COS, e = 4.0 / 3 * t0 * MOUTH_COS,
                     e2 = 4.0 / 3 * t0 * MOUTH_SIN;
        auto P = [](double x, double y) { return QPointF(round3(x), round3(y)); };
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.moveTo(P(g - hw, -f));
        path.cubicTo(P(hw * a - hw, yt - t0), P(hw - hw * a, yt - t0), P(hw - g, -f));
        path.cubicTo(P(hw - g + e, -f - e2), P(hw + g + e, f - e2), P(hw + g, f));
        path.cubicTo(P(hw - hw * ab, t0 + yb), P(hw * ab - hw, t0 + yb), P(-hw - g, f));
        path.cubicTo(P(-hw - g - e, f - e2), P(g - hw - e, -f - e2), P(g - hw, -f));
        path.closeSubpath();
        return sharedPath(std::move(path));
    });
}

WhirlInk whirlInk(const BotColor& c) {
    static ClearingCache<BotColor, WhirlInk> cache(200);
    return cache.get(c, [&] {
        return WhirlInk{c.shade(0.1, 0.02), c.shade(0.3, 0.04), c.shade(-0.22, 0.08), c.shade(0.2, 0)};
    });
}

void drawFace(QPainter& p, const BotAvatarPose& pose, const BotAvatarDrawConfig& cfg) {
    const double wD = pose.w[0], wW = pose.w[1], wS = pose.w[2];
    const double J = pose.y <= 0 ? -pose.y : 0, j = J / 26;
    // The weight w[1] is split by laugh between open eyes and laughing arcs, so the two parts
    // still add up to it.
    const double ow = wD + (1 - pose.laugh) * wW, lw = pose.laugh * wW;
    const double e0 = cfg.face == BotAvatarFace::eyes ? 1 : -3.5;
    const QColor ink = cfg.ink.color();
    const double breath01 = 0.5 * pose.breath + 0.5;

    for (int side : {-1, 1}) {
        const double blink = side < 0 ? pose.blinkL : pose.blinkR;
        const double open = std::clamp(pose.eyeOpen * (1 - blink), 0.0, 1.0);
        const double Eo = ow * open, Ec = ow * (1 - open);
        // Open eyes follow the gaze fully, closed or laughing ones by half: lookX = 4 moves an
        // open right eye from 12.5 to 16.5, a closed one to 14.5.
        const double mx = 12.5 * side + pose.lookX * (Eo + (lw + Ec) * 0.5);
        const double my = e0 + pose.lookY * (Eo + Ec * 0.5);
        placeMark(p, pose, mx, my, [&] {
            const double halfWidth = 6 * wS + 6.2 * lw + 0.01 * Eo + 5.4 * Ec;
            const double end = (breath01 - 1.4) * wS + lw * (2.2 - 1.5 * j) + 1.1 * Eo + 0.6 * Ec;
            const double control = (2 * breath01 + 5.4) * wS + lw * (-11.4 - 4 * j) - 3.3 * Eo + 0.6 * Ec;
            const double width = 4 * wS + 4.4 * lw + 12.6 * Eo + 2.8 * Ec;
            if (!(width > 0)) return; // a zero-width pen would draw a hairline
            QPen pen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            pen.setMiterLimit(10);
            p.strokePath(*eyePath(halfWidth, end, control), pen);
        });
    }

    if (cfg.face != BotAvatarFace::mouth) return;
    const double Ad = (0.4 * wD + 0.6) * (0.06 * pose.breath + 1);
    const double Aw = (0.4 * wW + 0.6) * (0.25 * J / 26 + 1);
    const double As = 2.7 * wS * (0.25 * pose.breath + 1);
    // With breath and jump at 0, w[0] = 1 gives t0 = 1.9 and yt = yb = 3.53, a rounded band
    // bending down. w[1] = 1 gives t0 = 0, yt = 1.6 and yb = 17.3, an open mouth. w[2] = 1 gives
    // hw = 2.7 with yt and yb at -3.6 and 3.6, which is nearly a circle. Other weights mix these.
    Mouth m;
    m.hw = 6.5 * wD * Ad + 9.5 * wW * Aw + wS * As;
    m.t0 = 1.9 * wD;
    m.a = 2.0 / 3 * (wD + wW);
    m.yt = 3.53 * wD * Ad + 1.6 * wW * Aw - 4.0 / 3 * wS * As;
    m.ab = 2.0 / 3 * wD;
    m.yb = 3.53 * wD * Ad + 17.3 * wW * Aw + 4.0 / 3 * wS * As;
    placeMark(p, pose, 0.35 * pose.lookX, 12.5 * wD + 11.6 * wW + 15.5 * wS,
              [&] { p.fillPath(*mouthPath(m), ink); });
}

void drawWhirl(QPainter& p, const BotAvatarPose& pose, const BotColor& color, double lightX, double lightY,
               bool front, const BotAvatarWhirl& whirl, const QTransform& avatarTransform) {
    const double h = std::min(pose.whirl * whirl.strength, 1.0);
    if (!(h > 0.01)) return;
    const double rx = 57 * whirl.size;
    // The front half is drawn on a rounder ellipse than the back: with size and tilt 1, ry is
    // about 26 against 19.6.
    const double ry = (front ? 1.14 : 0.86) * whirl.tilt * rx * 0.4;
    // The ellipse is drawn in a frame rotated by -0.28, so the light angle is turned by 0.28 to
    // match.
    const double phi = std::atan2(lightY, lightX) + 0.28;
    const WhirlInk ink = whirlInk(color);

    p.save();
    p.setPen(Qt::NoPen);
    // This replaces the painter's transform rather than adding to it, so avatarTransform must
    // already include the painter's outer placement.
    p.setWorldTransform(QTransform::fromTranslate(0, 5) * QTransform().rotateRadians(-0.28) * avatarTransform);

    const double Lambda = 4.869468613064179 * whirl.length;
    const double step = Lambda / 34;
    // Half a segment plus half its 0.012 overlap: side and shading are judged at a segment's
    // middle. A positive sine is the lower half of the ellipse, which counts as front.
    const double p0 = (step + 0.012) / 2;
    auto inFront = [&](int j) { return std::sin(p0 + Lambda * j / 34 - pose.whirlAngle) > 0; };

    std::vector<Sample> run;
    int j = 0;
    while (j < 34) {
        if (inFront(j) != front) {
            ++j;
            continue;
        }
        int i = j;
        while (i + 1 < 34 && inFront(i + 1) == front) ++i;
        // Segments j to i need one extra closing point. It reuses segment i's shading but sits
        // 0.012 radians past that segment's end, so neighbouring runs overlap and leave no seam.
        // For j = 0 and i = 9 there are 11 samples, and the next run starts at 10.
        const int b = i + 1;
        run.clear();
        for (int n = j; n <= b; ++n) {
            const double u = std::min(n, i) / 34.0;
            const double theta0 = Lambda * u - pose.whirlAngle;
            Sample s;
            s.theta = n > i ? theta0 + step + 0.012 : theta0;
            // C runs from 0.2 at the far side to 1 at the near side, making the swirl thicker and
            // stronger in front. The fade falls from 1 at u = 0 to about 0.01 at the last segment.
            const double C = 0.6 + 0.4 * std::sin(p0 + theta0);
            s.fade = std::pow(1 - u, 1.3);
            const double M = std::sin(9 * u + 1.2);
            const double E = h * (0.3 + 0.7 * s.fade) * C;
            const double Lf = 0.5 + 0.5 * std::cos(p0 + theta0 - phi);
            s.width = (1 + 0.18 * M) * whirl.width * (2 + 8 * s.fade) * C;
            s.alpha = {0.2 * E, 0.45 * E, 0.72 * E, 0.78 * E * (0.4 + 0.6 * Lf), 0.9 * E * (0.15 + 0.85 * Lf * Lf),
                       0.2 * h * s.fade};
            run.push_back(s);
        }
        if (front) fillRibbon(p, run, rx, ry, QColor(0, 0, 0), 5, 0, 0, true, whirl.width);
        const QColor colours[5] = {ink.halo.color(), ink.dark.color(), ink.base.color(), ink.light.color(),
                                   QColor(255, 255, 255)};
        const double widthFactors[5] = {2.6, 0.8, 1.0, 0.62, 0.24};
        const double yFactors[5] = {0.0, 0.32, 0.0, -0.16, -0.3};
        // Layers go from widest to details on top: for a width of 10 the halo is 26 wide, and the
        // white glint is 2.4 wide and raised by 3. The shadow has to be painted before them.
        for (int layer = 0; layer < 5; ++layer) {
            fillRibbon(p, run, rx, ry, colours[layer], layer, widthFactors[layer], yFactors[layer], false, whirl.width);
        }
        j = b;
    }
    p.restore();
}

} // namespace Moppetry
