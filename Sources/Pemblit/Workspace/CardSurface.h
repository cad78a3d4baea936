#pragma once

#include "Pemblit/Views/PaintCache.h"

#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace Pemblit {

class AppModel;

// The rounded card with the pet at its left that the talk card, and the setup card standing in
// its place, are built on.
class CardSurface : public QWidget {
public:
    explicit CardSurface(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    // The card's row, with the pet in its place; the card adds its content after it.
    QHBoxLayout* petRow(AppModel& model);
    // A column for the content, spaced as both cards space theirs.
    static QVBoxLayout* contentColumn();
    void paintEvent(QPaintEvent* event) override;

private:
    PaintCache m_cache{true}; // taller than the painter fills in place: drawn on the pool
};

} // namespace Pemblit
