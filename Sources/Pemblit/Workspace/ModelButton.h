#pragma once

#include "Pemblit/State/Project.h"
#include "Pemblit/Workspace/PaintedButton.h"

#include "Pemblit/Workspace/Popover.h"

#include <QPointer>

namespace Pemblit {

class AppModel;


// The capsule that shows a project's agent and model; a click refreshes the model list and opens
// the picker below it.
class ModelButton : public PaintedButton {
    Q_OBJECT
public:
    ModelButton(AppModel& model, Project project, QWidget* parent = nullptr);
    void setProject(Project project);
    QString labelText() const;
    bool isOpen() const { return m_popover != nullptr; }
    Popover* popover() const { return m_popover; }

private:
    void refresh();
    void open();
    QPointer<AppModel> m_model;
    Project m_project;
    QPointer<Popover> m_popover;
};

} // namespace Pemblit
