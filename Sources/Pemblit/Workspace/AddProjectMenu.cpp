/*
 * Wraps the project list in a widget of fixed width with an even margin, and passes the close
 * callback on as the list's chosen callback.
 */
#include "Pemblit/Workspace/AddProjectMenu.h"

#include "Pemblit/Workspace/AddProjectList.h"

#include <QVBoxLayout>

namespace Pemblit {

AddProjectMenu::AddProjectMenu(AppModel& model, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_list(new AddProjectList(model, std::move(close), this))
{
    setFixedWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_list);
}

} // namespace Pemblit
