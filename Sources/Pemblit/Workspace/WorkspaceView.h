#pragma once

#include "Pemblit/Workspace/Fade.h"
#include "Pemblit/Workspace/InertPane.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

namespace Pemblit {

class AppModel;
class CanceledToast;
class DismissibleModal;
class EditsList;
class ErrorBanner;
class FrameTimer;
class ModelButton;
class PermissionsView;
class SetupCard;
class TalkCard;
class WorkspaceSidebar;

// The main window's content: the permission screen until the gate opens, then the projects,
// the talk or setup card, errors and the active project's edits, with the edit details or the
// settings laid over it. Everything shown follows the model; nothing is copied.
class WorkspaceView : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceView(AppModel& model, QWidget* parent = nullptr);

    // The tagline without an active project.
    static constexpr const char* tagline = "Mark, talk, and keep your train of thought.";
    QString headerText() const;
    bool showsPermissions() const { return m_permissions != nullptr; }
    WorkspaceSidebar* sidebar() const { return m_sidebar; }
    TalkCard* talkCard() const { return m_talk; }
    SetupCard* setupCard() const { return m_setup; }
    ErrorBanner* banner() const { return m_banner; }
    EditsList* edits() const { return m_edits; }
    ModelButton* modelButton() const { return m_modelButton; }
    CanceledToast* canceledToast() const { return m_toast; }
    // The undo strip fades in and out over this long (ease-out).
    static constexpr double toastFadeSeconds = 0.2;
    // The strip's opacity now; it stays shown until it has faded out.
    double toastOpacity() const;
    // One frame of the fades: applies the opacity of now (the frame timer calls it).
    bool stepFades();
    // The sheet over the workspace, if any: a TaskDetail or a SettingsView.
    DismissibleModal* modal() const { return m_modal; }
    InertPane* workspace() const { return m_workspace; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void refreshModal();
    QPointer<AppModel> m_model;
    PermissionsView* m_permissions = nullptr;
    InertPane* m_workspace = nullptr;
    WorkspaceSidebar* m_sidebar = nullptr;
    QWidget* m_title = nullptr;
    QWidget* m_header = nullptr;
    ModelButton* m_modelButton = nullptr;
    std::optional<std::string> m_modelButtonProject;
    TalkCard* m_talk = nullptr;
    SetupCard* m_setup = nullptr;
    QWidget* m_cardSlot = nullptr;
    ErrorBanner* m_banner = nullptr;
    QWidget* m_bannerSpace = nullptr;
    CanceledToast* m_toast = nullptr;
    Fade m_toastFade{toastFadeSeconds, EaseCurve::easeOut(), 0};
    FrameTimer* m_frames = nullptr;
    EditsList* m_edits = nullptr;
    DismissibleModal* m_modal = nullptr;
    std::string m_modalKey;
};

} // namespace Pemblit
