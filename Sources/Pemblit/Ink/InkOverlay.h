#pragma once

#include "Pemblit/Ink/InkBook.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class QScreen;

namespace Pemblit {

class InkPanel;

// The red ink layer: one click-through translucent panel per screen, pointer input into the book
// while the pen is on, live and fading ink, a 30 Hz tick while ink exists. Main thread only.
class InkOverlay : public QObject {
    Q_OBJECT
public:
    explicit InkOverlay(QObject* parent = nullptr);
    ~InkOverlay() override;

    InkBook book;
    std::function<void(const std::vector<InkStroke>&)> onMarkEnded;
    std::function<void(double)> onPenActivity;
    // While true a request-bound pen draws only with Alt and Super (option + command) held.
    bool requiresChord = true;

    void setPen(const std::optional<QString>& key);
    void captured(const std::vector<InkStroke>& mark, const std::optional<QRectF>& badge);
    void endThoughts(bool answered);
    void update();
    void release();

    // Pointer input from the panels (global coordinates).
    void begin(QPointF point, uint32_t displayID, const QRectF& display);
    void extend(QPointF point);
    void finish();
    // The panel's modifier test: Alt and Super held, or no chord needed.
    bool penUsable(Qt::KeyboardModifiers modifiers) const;

    const std::vector<QPointer<InkPanel>>& windows() const { return m_windows; }
    bool timerRunning() const { return m_timer != nullptr; }
    // Overrides the wall clock (ms since 1970); tests drive time through it.
    std::function<double()> clock;
    double now() const;
    void tick();

private:
    void buildPanels();
    void closePanels();
    void screensChanged();
    void redrawPanels();

    std::vector<QPointer<InkPanel>> m_windows;
    QTimer* m_timer = nullptr;
    bool m_observing = false;
};

} // namespace Pemblit
