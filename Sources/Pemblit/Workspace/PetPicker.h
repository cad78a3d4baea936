#pragma once

#include "Pemblit/Workspace/PetTile.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace Pemblit {

class AppModel;

// The row of pet tiles of the settings: one per themed pet, in the theme table's order.
class PetPicker : public QWidget {
    Q_OBJECT
public:
    PetPicker(AppModel& model, double size, QWidget* parent = nullptr);
    const std::vector<PetTile*>& tiles() const { return m_tiles; }

private:
    void refresh();
    QPointer<AppModel> m_model;
    std::vector<PetTile*> m_tiles;
};

} // namespace Pemblit
