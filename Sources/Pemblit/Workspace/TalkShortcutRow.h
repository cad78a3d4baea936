#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace Pemblit {

class AppModel;
class StyledButton;

// The push-to-talk row of the settings: shows the shortcut, records a new one, resets it.
class TalkShortcutRow : public QWidget {
    Q_OBJECT
public:
    explicit TalkShortcutRow(AppModel& model, QWidget* parent = nullptr);
    StyledButton* shortcutButton() const { return m_shortcut; }
    StyledButton* resetButton() const { return m_reset; }
    QString noteText() const;
    bool showsReset() const;
    QString accessibleValue() const;

private:
    void refresh();
    QPointer<AppModel> m_model;
    StyledButton* m_shortcut;
    StyledButton* m_reset;
    QLabel* m_note;
    QLabel* m_caption;
};

} // namespace Pemblit
