#pragma once

#include "Pemblit/Views/PaintCache.h"

#include <QAbstractButton>
#include <QColor>

namespace Pemblit {

// A round icon button: a symbol centred in a circle that is filled with the accent or outlined.
// The whole circle takes clicks.
class CircleButton : public QAbstractButton {
    Q_OBJECT
public:
    CircleButton(const QString& symbol, double diameter, double symbolPoints, bool filled, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, double symbolPoints);
    void setFilled(bool filled);
    // Help text and accessibility label at once.
    void setLabel(const QString& label);
    const QString& symbol() const { return m_symbol; }
    bool filled() const { return m_filled; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_symbol;
    double m_diameter;
    double m_points;
    bool m_filled;
    PaintCache m_cache; // dropped by the setters, so a frame formats no key
};

} // namespace Pemblit
