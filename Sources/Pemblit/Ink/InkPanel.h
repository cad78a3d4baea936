#pragma once

#include "Pemblit/Ink/InkLayer.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <cstdint>

namespace Pemblit {

class InkOverlay;

// One screen's ink layer: a frameless translucent top-level that takes the pointer only while
// the pen is on. Screen capture recognises it as one of the application's overlays.
class InkPanel : public QWidget {
    Q_OBJECT
public:
    InkPanel(InkOverlay* overlay, uint32_t displayID, const QRectF& display);

    uint32_t displayID() const { return m_displayID; }
    QRectF display() const { return m_display; }
    // Pen off: pointer events pass through to the windows below.
    void setPassThrough(bool passThrough);
    // While hidden for a capture the panel draws nothing (it stays mapped mid-stroke).
    void setHiddenForCapture(bool hidden);
    bool hiddenForCapture() const { return m_hiddenForCapture; }
    // Takes every pointer event while the pen is on and the panel is shaped (no compositor).
    void setHoldsPointer(bool holds);
    void refreshShape();
    // Draws this display's ink within `clip` (panel coordinates; null: everywhere). Used by
    // paintEvent and the redraw benchmark.
    void drawInk(QPainter& painter, const QRectF& clip = QRectF());
    // Repaints only where ink changed (global coordinates).
    void inkChanged(const QRectF& area);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QPointF location(const QMouseEvent* event) const;
    // Brings the layers in line with this display's strokes.
    void followInk(double ratio);
    QPointer<InkOverlay> m_overlay;
    uint32_t m_displayID;
    QRectF m_display;
    bool m_hiddenForCapture = false;
    bool m_passThrough = true;
    bool m_composited = false;
    bool m_holdsPointer = false;
    QHash<QUuid, InkLayer> m_layers;
};

} // namespace Pemblit
