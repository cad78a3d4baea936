#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace Pemblit {

// One drawn stroke. Strokes with equal `request` and `number` form one mark.
struct InkStroke {
    QUuid id;
    QString request;                 // owner key: a request id, a thought id or "continuous"
    int number = 1;                  // mark number within the request, from 1
    uint32_t displayID = 0;          // the screen it was drawn on
    QRectF display;                  // that screen's frame in global coordinates
    std::vector<QPointF> points;     // never empty
    double startedAt = 0;            // ms since 1970
    std::optional<double> endedAt;   // nil while the pen is down
    std::optional<double> capturedAt;
    bool released = false;           // handed out (or discarded); never handed out again
    std::optional<QRectF> badge;     // where the mark's number badge sits

    bool operator==(const InkStroke&) const = default;
};

} // namespace Pemblit
