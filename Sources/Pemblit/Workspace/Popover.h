#pragma once

#include <QPainterPath>
#include <QWidget>

namespace Pemblit {

// A popover: a popup window on the theme's surface that opens below its anchor, its arrow on the
// anchor's bottom edge, and closes on a click outside or Escape. It deletes itself once closed.
class Popover : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 10;
    static constexpr double arrowWidth = 22;
    static constexpr double arrowHeight = 10;
    // Room around the body for its shadow.
    static constexpr int shadowMargin = 14;

    // Takes ownership of `content`.
    explicit Popover(QWidget* content, QWidget* anchor);
    QWidget* content() const { return m_content; }
    // Opens below the anchor, centred under it and kept on screen; the arrow points at the
    // middle of the anchor's bottom edge.
    void open();
    // The arrow's tip, in the popover's coordinates.
    QPointF arrowTip() const;
    // The body and the arrow as one outline, in the popover's coordinates.
    QPainterPath shape() const;
    // The body's rectangle (without the arrow), in the popover's coordinates.
    QRectF body() const;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMask();
    QWidget* m_content;
    QWidget* m_anchor;
    double m_arrowX = -1; // from the body's left edge; below 0: centred
    bool m_composited;
};

} // namespace Pemblit
