/*
 * Builds one tile per theme and leaves the selection to the model: a click only calls setPet, and
 * the tiles change once petChanged leads back to refresh.
 */
#include "Pemblit/Workspace/PetPicker.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QHBoxLayout>

namespace Pemblit {

PetPicker::PetPicker(AppModel& model, double size, QWidget* parent) : QWidget(parent), m_model(&model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QPointer<AppModel> guarded(&model);
    for (const Theme& theme : Theme::all()) {
        auto* tile = new PetTile(theme, size, this);
        // The pet is copied into the handler, so a click relies on neither the loop's theme nor
        // the tile.
        connect(tile, &QAbstractButton::clicked, this, [guarded, pet = theme.pet] {
            if (guarded)
                guarded->setPet(pet);
        });
        row->addWidget(tile, 1);
        m_tiles.push_back(tile);
    }
    connect(&model, &AppModel::petChanged, this, &PetPicker::refresh);
    connect(&Palette::store(), &ThemeStore::themeChanged, this, &PetPicker::refresh);
    // No signal has come yet: this marks the model's current pet from the start.
    refresh();
}

void PetPicker::refresh()
{
    if (!m_model)
        return;
    for (PetTile* tile : m_tiles)
        tile->setSelected(tile->theme().pet == m_model->pet());
    update();
}

} // namespace Pemblit
