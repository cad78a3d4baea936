#pragma once

#include <QWidget>

#include <functional>

namespace Pemblit {

class AppModel;
class AddProjectList;

// The add-project list as the sidebar's popover shows it; any click closes the popover first.
class AddProjectMenu : public QWidget {
    Q_OBJECT
public:
    AddProjectMenu(AppModel& model, std::function<void()> close, QWidget* parent = nullptr);
    AddProjectList* list() const { return m_list; }

private:
    AddProjectList* m_list;
};

} // namespace Pemblit
