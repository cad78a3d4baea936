#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;

namespace Pemblit {

class AppModel;
class StyledButton;

// The first screen of the main window until screen capture may be used: it asks for the
// permission, offers the system's settings and a quit-and-reopen, and during onboarding the
// usage-data switch. Under Wayland it explains how to start an X11 session instead.
class PermissionsView : public QWidget {
    Q_OBJECT
public:
    explicit PermissionsView(AppModel& model, QWidget* parent = nullptr);

    // Asked in this run ("Allow" marks the model's gate).
    bool asked() const;
    StyledButton* actionButton() const { return m_action; }
    StyledButton* reopenButton() const { return m_reopen; }
    QCheckBox* usageSwitch() const { return m_usage; }
    QLabel* sessionHelp() const { return m_session; }
    void refresh();
    // Opens the desktop's privacy settings; replaceable for tests.
    static void setSettingsOpener(std::function<void()> opener);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<AppModel> m_model;
    QWidget* m_column = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_session = nullptr;
    QWidget* m_card = nullptr;
    QWidget* m_presence = nullptr;
    QLabel* m_state = nullptr;
    QWidget* m_icon = nullptr;
    StyledButton* m_action = nullptr;
    QWidget* m_reopenLine = nullptr;
    StyledButton* m_reopen = nullptr;
    QCheckBox* m_usage = nullptr;
};

} // namespace Pemblit
