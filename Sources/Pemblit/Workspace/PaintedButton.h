#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace Pemblit {

// A plain-styled button that draws itself with a closure; the whole rectangle takes clicks and
// the pointer over it counts as hovering.
class PaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter& painter, const QRectF& rect, bool hovering)>;

    PaintedButton(Painter paint, QSize size, QWidget* parent = nullptr);
    // A picture only: clicks pass through it and it takes no focus.
    static PaintedButton* decoration(Painter paint, QSize size, QWidget* parent);
    // Draws the workspace symbol `name` at `points` in the colour `color` gives for the theme in force.
    static Painter symbol(const QString& name, double points, QColor (*color)(), bool bold = false);
    void setPainter(Painter paint);
    void setHint(QSize size);
    bool hovering() const { return m_hovering; }
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    Painter m_paint;
    QSize m_size;
    bool m_hovering = false;
};

} // namespace Pemblit
