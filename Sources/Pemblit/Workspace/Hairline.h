#pragma once

#include <QWidget>

namespace Pemblit {

// A 1-point line in the hairline colour between the parts of a view: across the middle of a
// strip `room` points high, or down a strip 1 point wide.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent, Qt::Orientation orientation = Qt::Horizontal, int room = 1);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
};

} // namespace Pemblit
