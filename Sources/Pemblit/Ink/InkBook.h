#pragma once

#include "Pemblit/Ink/InkRequest.h"
#include "Pemblit/Ink/InkStroke.h"
#include "Pemblit/Ink/InkThought.h"

#include <QHash>

#include <optional>
#include <vector>

namespace Pemblit {

// The model behind the red ink: strokes grouped into numbered marks per request, the thoughts
// that claim free-pen ink, when a mark may be handed out and when ink fades. Times are ms since
// 1970, always passed in: the book never reads a clock.
class InkBook {
public:
    using Request = InkRequest;
    static inline const QString continuous = QStringLiteral("continuous");

    std::vector<InkStroke> strokes;
    std::optional<QString> pen;
    QHash<QString, Request> requests;
    std::vector<InkThought> thoughts;

    std::optional<InkStroke> setPen(const std::optional<QString>& key, double at);
    void begin(QPointF point, uint32_t displayID, const QRectF& display, double at);
    void extend(QPointF point);
    std::optional<InkStroke> end(double at);
    std::vector<std::vector<InkStroke>> takeReady(double now);
    void beginThought(const QString& key, double at);
    void endThought(const QString& key, double at, double now);
    void markCaptured(const QUuid& stroke, double at, const std::optional<QRectF>& badge);
    void settle(const QString& key, bool committed, double at);
    void hold(const QString& key, double at);
    void removeFaded(double now);

    static std::optional<QString> owner(double start, double end, const std::vector<InkThought>& thoughts);

    double holdsThoughtUntil() const;
    std::vector<InkStroke> liveStrokes(uint32_t displayID) const;
    int count(const QString& key) const;
    std::vector<InkStroke> strokesOf(const std::optional<QString>& key, uint32_t displayID) const;

    // 1 − (now − fade start) / 1000, unclamped; 1 while the stroke is not yet due to fade.
    double rawOpacity(const InkStroke& stroke, double now) const;
    double opacity(const InkStroke& stroke, double now) const;
    bool inProgress() const { return !strokes.empty() && !strokes.back().endedAt; }
};

} // namespace Pemblit
