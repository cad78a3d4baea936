#pragma once

#include <QWidget>

namespace Pemblit {

// The rounded card that the talk card and the setup card, which stands in its place, are drawn on.
class CardSurface : public QWidget {
public:
    explicit CardSurface(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Pemblit
