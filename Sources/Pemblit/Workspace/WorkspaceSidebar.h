#pragma once

#include "Pemblit/Workspace/Popover.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

class QVBoxLayout;

namespace Pemblit {

class AppModel;
class PaintedButton;

class ProjectRow;

// The workspace's left column: the title, the projects with the add button, the reconnect link
// and the settings button.
class WorkspaceSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 230;
    explicit WorkspaceSidebar(AppModel& model, QWidget* parent = nullptr);
    PaintedButton* addButton() const { return m_add; }
    PaintedButton* settingsButton() const { return m_settings; }
    PaintedButton* reconnectButton() const { return m_reconnect; }
    std::vector<ProjectRow*> rows() const { return m_rows; }
    // The add-project popover while it is open.
    Popover* addPopover() const { return m_popover; }
    bool adding() const { return m_popover != nullptr; }
    static bool showsReconnect(const AppModel& model);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void add();
    QPointer<AppModel> m_model;
    PaintedButton* m_add;
    PaintedButton* m_settings;
    PaintedButton* m_reconnect;
    QVBoxLayout* m_list;
    std::vector<ProjectRow*> m_rows;
    std::vector<std::string> m_shownIds;
    QPointer<Popover> m_popover;
};

} // namespace Pemblit
