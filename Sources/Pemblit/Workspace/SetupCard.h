#pragma once

#include "Pemblit/State/AgentSetup.h"
#include "Pemblit/Workspace/CardSurface.h"

#include <QPointer>

class QLabel;
class QLineEdit;

namespace Pemblit {

class AppModel;
class AgentLogo;
class CommandField;
class PaintedButton;
class StyledButton;

// In place of the talk card while the active project's agent is missing, signed out or failing:
// the problem, the one command that fixes it (copy, or run in a terminal), a new check, and a
// switch to the other agent when that one is ready.
class SetupCard : public CardSurface {
    Q_OBJECT
public:
    SetupCard(AppModel& model, AgentSetup setup, QWidget* parent = nullptr);
    const AgentSetup& setup() const { return m_setup; }
    // A different setup shows its texts and forgets an earlier copy.
    void setSetup(AgentSetup setup);
    bool copied() const { return m_copied; }
    QString titleText() const;
    QString commandText() const;
    CommandField* commandField() const { return m_command; }
    PaintedButton* copyButton() const { return m_copy; }
    StyledButton* terminalButton() const { return m_terminal; }
    StyledButton* checkButton() const { return m_check; }
    // Present while the other agent is ready.
    StyledButton* alternativeButton() const { return m_alternative; }

private:
    void refresh();
    void copy();
    void useAlternative();
    QPointer<AppModel> m_model;
    AgentSetup m_setup;
    bool m_copied = false;
    AgentLogo* m_logo = nullptr;
    QLabel* m_title;
    QLabel* m_detail;
    CommandField* m_command;
    PaintedButton* m_copy;
    StyledButton* m_terminal;
    StyledButton* m_check;
    StyledButton* m_alternative;
    QWidget* m_logoSlot;
};

} // namespace Pemblit
