#pragma once

#include <QPainterPath>
#include <QRectF>

namespace Glimmet {

// A rounded rectangle whose corners ease into the sides (a superellipse-like curve) instead of
// meeting them as circular arcs. The radius is limited to half the smaller side.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

} // namespace Glimmet
