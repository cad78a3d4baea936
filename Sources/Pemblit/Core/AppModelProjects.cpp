// Projects, agents and the screen-capture permission.

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Core/TerminalCommand.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QProcess>
#include <QTimer>

#include <unistd.h>

namespace Pemblit {

// Sends project, edit and agent choices out as messages, and keeps m_gate in step with the
// screen-capture permission. Outside demo mode, selecting a project or agent leaves m_state
// untouched here; demo mode changes a copy and stores it through setState. Adding a project needs
// an open gate. refreshPermissions moves the gate and ends listening when the permission is lost,
// and requestPermission asks before it refreshes.
void AppModel::addProject()
{
    if (!m_gate.isOpen)
        return;
    std::optional<QString> folder;
    if (m_options.chooseFolder) {
        folder = m_options.chooseFolder();
    } else {
        // The dialog runs its own event loop, so the model can be destroyed before it returns; the
        // guard is checked before a member is used again.
        QPointer<AppModel> self(this);
        QString chosen = QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Choose the project Pemblit should edit."));
        if (!self)
            return;
        // An empty string means the dialog was cancelled, which leaves folder unset and sends
        // nothing.
        if (!chosen.isEmpty())
            folder = chosen;
    }
    if (folder && !folder->isEmpty())
        send(pemblit::JSObject{{"type", "addProject"}, {"cwd", folder->toStdString()}});
}

void AppModel::addProject(const ProjectSuggestion& suggestion)
{
    if (!m_gate.isOpen)
        return;
    send(pemblit::JSObject{{"type", "addProject"}, {"cwd", suggestion.path}});
}

void AppModel::selectProject(const Project& project)
{
    if (m_demo) {
        PetState s = m_state;
        s.activeProjectId = project.id;
        setState(std::move(s));
        return;
    }
    send(pemblit::JSObject{{"type", "selectProject"}, {"id", project.id}});
}

void AppModel::clearEdits(const Project& project)
{
    // Counted before the message goes out, from this project's closed tasks only: two open and
    // three closed give 3.
    int count = 0;
    for (const PetTask& t : m_state.tasks)
        if (t.projectId == project.id && !t.isOpen())
            ++count;
    m_usage->capture("edits_cleared", {{"count", count}});
    send(pemblit::JSObject{{"type", "clearEdits"}, {"id", project.id}});
}

void AppModel::deleteEdit(const std::string& id)
{
    m_usage->capture("edit_deleted", {{"count", 1}});
    send(pemblit::JSObject{{"type", "deleteTask"}, {"id", id}});
}

void AppModel::reconnect()
{
    m_usage->capture("reconnect_clicked");
    send(pemblit::JSObject{{"type", "connect"}});
}

void AppModel::setAgent(const AgentChoice& choice, const Project& project)
{
    m_usage->agentChanged(choice, m_state.models);
    if (m_demo) {
        PetState s = m_state;
        for (Project& p : s.projects) {
            if (p.id == project.id) {
                p.agent = choice;
                setState(std::move(s));
                return;
            }
        }
    }
    send(pemblit::JSObject{{"type", "setProjectAgent"}, {"id", project.id}, {"agent", choice.toJSON()}});
}

void AppModel::suggestProjects()
{
    if (m_demo || m_helperStopped)
        return;
    // One ready agent is enough, and the return keeps the message from being sent once per agent.
    for (const auto& [name, readiness] : m_agents) {
        if (readiness.status == "ready") {
            send(pemblit::JSObject{{"type", "suggestProjects"}});
            return;
        }
    }
    // Agents are listed but none is ready, so earlier suggestions are cleared. With an empty list
    // they stay as they are.
    if (!m_agents.empty())
        setSuggestions({});
}

void AppModel::becameActive()
{
    if (setup() && !m_checkingAgents)
        checkAgents();
    if (m_state.projects.empty())
        suggestProjects();
}

void AppModel::openTerminal(const std::string& command)
{
    bool started = m_options.runInTerminal ? m_options.runInTerminal(command) : TerminalCommand::run(command);
    if (!started)
        setLocalError(TerminalCommand::failureText);
}

void AppModel::refreshPermissions()
{
    // Kept from before setGate, because the test below needs to see the change from open to
    // closed.
    bool wasOpen = m_gate.isOpen;
    bool granted = m_permissionStatus->isGranted();
    if (granted != m_gate.isOpen) {
        PermissionGate gate = m_gate;
        gate.isOpen = granted;
        setGate(gate);
    }
    // A request that is still connecting counts too, so losing the permission also stops a capture
    // that has not gone live.
    if (wasOpen && !granted && (m_voiceRequest || listeningState() != ListeningState::off))
        stopListening();
    finishOnboarding();
}

void AppModel::requestPermission()
{
    if (!m_gate.asked) {
        PermissionGate gate = m_gate;
        gate.asked = true;
        setGate(gate);
    }
    m_permissionStatus->request();
    // Read again at once, so a permission granted by now opens the gate without waiting for
    // another refresh.
    refreshPermissions();
}

void AppModel::relaunch()
{
    if (m_demo)
        return;
    std::string executable = QCoreApplication::applicationFilePath().toStdString();
    PermissionGate::Command command = PermissionGate::relaunchCommand(int32_t(::getpid()), executable);
    bool started;
    if (m_options.startProcess) {
        started = m_options.startProcess(command);
    } else {
        QStringList arguments;
        for (const std::string& a : command.arguments)
            arguments << QString::fromStdString(a);
        // Detached, so the started process can outlive this one when it quits.
        started = QProcess::startDetached(QString::fromStdString(command.executable), arguments);
    }
    // Quitting waits until the command has started; on failure the app stays open and shows the
    // error.
    if (!started) {
        setLocalError(relaunchFailedText);
        return;
    }
    if (m_options.quit)
        m_options.quit();
    else
        QCoreApplication::quit();
}

} // namespace Pemblit
