/*
 * Edits a copy of the model's state before handing it back whole, and saves a fresh workspace
 * view, whose ownership passes to save, returning that call's result unchanged.
 */
#include "Pemblit/Previews/PreviewSteps.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Previews/PreviewRenderer.h"
#include "Pemblit/Workspace/WorkspaceView.h"

#include <QWidget>

#include <memory>

namespace Pemblit::PreviewRenderer {

void stateStep(AppModel& model, const std::function<void(PetState&)>& change)
{
    PetState s = model.state();
    change(s);
    model.setState(std::move(s));
}

bool saveWorkspace(AppModel& model, QSizeF size, const QString& name, const QString& folder)
{
    return save(std::make_unique<WorkspaceView>(model), size, name, folder);
}

} // namespace Pemblit::PreviewRenderer
