#include "Cadence/RectClips.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

namespace Cadence {

void inRectClips(QPainter& painter, const std::function<void()>& draw) {
    const QPaintEngine* engine = painter.paintEngine();
    const QRegion clip = engine ? engine->systemClip() : QRegion();
    if (clip.rectCount() < 2 || painter.hasClipping() || !painter.deviceTransform().isInvertible()) {
        draw();
        return;
    }
    // The system clip is in device pixels; the painter clips in its own points.
    const QTransform toPoints = painter.deviceTransform().inverted();
    for (const QRect& rect : clip) {
        painter.save();
        painter.setClipRect(toPoints.mapRect(QRectF(rect)));
        draw();
        painter.restore();
    }
}

} // namespace Cadence
