#pragma once

// Small steps the preview scenes share.

#include "Pemblit/State/PetState.h"

#include <QSizeF>
#include <QString>

#include <functional>

namespace Pemblit {

class AppModel;

namespace PreviewRenderer {

// One whole state assignment (the model's state observer runs once, as for a helper event).
void stateStep(AppModel& model, const std::function<void(PetState&)>& change);
// A new workspace window for the model, saved at `size`.
bool saveWorkspace(AppModel& model, QSizeF size, const QString& name, const QString& folder);

} // namespace PreviewRenderer

} // namespace Pemblit
