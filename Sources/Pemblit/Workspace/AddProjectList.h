#pragma once

#include "Pemblit/State/ProjectSuggestion.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace Pemblit {

class AppModel;
class AddProjectRow;

// The suggested folders, a divider and "Add project…". `chosen` runs on every click, before the
// row's own action.
class AddProjectList : public QWidget {
    Q_OBJECT
public:
    explicit AddProjectList(AppModel& model, std::function<void()> chosen = {}, QWidget* parent = nullptr);
    std::vector<AddProjectRow*> rows() const;
    bool hasDivider() const { return m_divider != nullptr; }
    // The home folder that paths are shortened against ($HOME).
    static QString home();

private:
    void refresh();
    QPointer<AppModel> m_model;
    std::function<void()> m_chosen;
    std::vector<ProjectSuggestion> m_shown;
    bool m_built = false;
    QVBoxLayout* m_layout;
    QWidget* m_divider = nullptr;
};

} // namespace Pemblit
