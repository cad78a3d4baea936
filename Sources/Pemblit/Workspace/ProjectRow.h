#pragma once

#include "Pemblit/State/PetState.h"
#include "Pemblit/Views/PaintCache.h"

#include <QPointer>
#include <QWidget>

class QMenu;

namespace Pemblit {

class AppModel;
class PaintedButton;
class WorkingMark;

// One project of the sidebar: selects it, marks the active one, shows its waiting or running
// edits, and offers "Clear edits" and "Remove project".
class ProjectRow : public QWidget {
    Q_OBJECT
public:
    ProjectRow(AppModel& model, Project project, QWidget* parent = nullptr);
    const Project& project() const { return m_project; }
    void setProject(Project project);

    struct Work {
        int count = 0;       // waiting or running edits of the project, not yet applied
        bool editing = false; // one of them is being edited
        bool operator==(const Work&) const = default;
    };
    static bool active(const PetState& state, const Project& project);
    static Work work(const PetState& state, const Project& project);
    static bool clearable(const PetState& state, const Project& project);

    PaintedButton* selectButton() const { return m_select; }
    PaintedButton* menuButton() const { return m_menuButton; }
    // The actions menu as it would open now.
    QMenu* buildMenu();
    bool showsWorkingMark() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void placeMark();
    QPointer<AppModel> m_model;
    Project m_project;
    PaintedButton* m_select;
    PaintCache m_selectCache;
    QString m_selectKey; // what the select button's drawing shows, made on each change
    PaintedButton* m_menuButton;
    PaintCache m_menuCache;
    PaintCache m_rowCache;
    WorkingMark* m_mark = nullptr;
};

} // namespace Pemblit
