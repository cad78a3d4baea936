#pragma once

#include "Moppetry/PlasticRig.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace Moppetry {

// Where slice k of 17 (0 the back, 16 the front as seen) of an extruded outline lies in the
// avatar's box: set back or forward by the rig's depth, narrowed toward both ends by its rim scale.
inline QTransform sliceTransform(const PlasticRig& rig, int k) {
    const int i = rig.facing >= 0 ? k : 16 - k;
    const double z = 2.0 * i / 16 - 1;
    const double r = rig.rimScale + (1 - rig.rimScale) * std::sqrt(std::max(0.0, 1 - z * z));
    const double a = rig.cosYaw * r, b = rig.sinYaw * rig.sinPitch * r, d = rig.cosPitch * r;
    const double D = rig.depthUnits;
    return QTransform(a, b, 0, d, D * rig.sinYaw * z - 50 * a, -D * rig.sinPitch * rig.cosYaw * z - 50 * b - 50 * d);
}

// Fills slices `first` to `last` of one shading with the painter: one slice in its place, several
// as one path in the frame of the middle one, under the winding rule, so they fill as their union.
// `base` places the avatar's box; the painter's world transform is left as the fill's.
void fillSlices(QPainter& p, const QPainterPath& outline, const PlasticRig& rig, int first, int last,
                const QTransform& base, const QBrush& shading);

} // namespace Moppetry
