/*
 * Paints a run of extrusion slices with one fill, so pixels where its slices overlap are blended
 * only once.
 */
#include "Moppetry/ExtrusionSlices.h"

namespace Moppetry {

void fillSlices(QPainter& p, const QPainterPath& outline, const PlasticRig& rig, int first, int last,
                const QTransform& base, const QBrush& shading) {
    if (first == last) {
        p.setWorldTransform(sliceTransform(rig, first) * base);
        p.fillPath(outline, shading);
        return;
    }
    const QTransform middle = sliceTransform(rig, (first + last) / 2);
    const QTransform inverse = middle.inverted();
    QPainterPath run;
    run.setFillRule(Qt::WindingFill);
    // QTransform products apply left to right: the slice is placed, then taken back through the
    // middle one.
    for (int n = first; n <= last; ++n) run.addPath((sliceTransform(rig, n) * inverse).map(outline));
    p.setWorldTransform(middle * base);
    p.fillPath(run, shading);
}

} // namespace Moppetry
