#include "Glimmet/ContinuousCorners.h"

#include <algorithm>
#include <cmath>

namespace Glimmet {

QPainterPath continuousRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    const double r = std::isfinite(radius) ? std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2) : 0;
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // The curve starts a little before the circular tangent point and its handles reach past it,
    // which gives the smoother (continuous curvature-like) look.
    const double e = std::min(r * 1.28, std::min(rect.width(), rect.height()) / 2);
    const double k = e * 0.64;
    const double l = rect.left(), t = rect.top(), rr = rect.right(), b = rect.bottom();
    path.moveTo(l + e, t);
    path.lineTo(rr - e, t);
    path.cubicTo(rr - e + k, t, rr, t + e - k, rr, t + e);
    path.lineTo(rr, b - e);
    path.cubicTo(rr, b - e + k, rr - e + k, b, rr - e, b);
    path.lineTo(l + e, b);
    path.cubicTo(l + e - k, b, l, b - e + k, l, b - e);
    path.lineTo(l, t + e);
    path.cubicTo(l, t + e - k, l + e - k, t, l + e, t);
    path.closeSubpath();
    return path;
}

} // namespace Glimmet
