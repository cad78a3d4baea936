// The workspace driving the real helper program: a project added through the folder chooser,
// the review setting changed in the settings sheet, and models picked from the lists of fake
// agents; the helper's state and files and the application's settings file show them.
#include "Pemblit/Audio/AudioCapture.h"
#include "Pemblit/Core/HelperEnvironment.h"
#include "Pemblit/Permissions/AllowedPermissions.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"
#include "Pemblit/Workspace/AddProjectList.h"
#include "Pemblit/Workspace/AddProjectRow.h"
#include "Pemblit/Workspace/ModelButton.h"
#include "Pemblit/Workspace/ModelPicker.h"
#include "Pemblit/Workspace/PaintedButton.h"
#include "Pemblit/Workspace/SettingsView.h"
#include "Pemblit/Workspace/SwitchRow.h"
#include "Pemblit/Workspace/WorkspaceSidebar.h"
#include "Pemblit/Workspace/WorkspaceView.h"

#include "AppSupport/EventLoopWait.h"
#include "Support/TemporaryFolder.h"
#include "WorkspaceRig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>

using namespace Pemblit;
using namespace Pemblit::workspacetests;

#ifdef PEMBLIT_HELPER_BINARY

namespace {

using testsupport::NoScreen;
using testsupport::SilentInput;
using pemblit::testsupport::pumpUntil;

// Whether any file the helper wrote under `folder` mentions `text`.
bool folderMentions(const QString& folder, const QByteArray& text)
{
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
            return true;
    }
    return false;
}

// Environment variables set for one test; the earlier values come back after it.
class ScopedVariables {
public:
    void set(const char* name, const std::string& value)
    {
        m_earlier.emplace_back(name, qgetenv(name));
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~ScopedVariables()
    {
        for (const auto& [name, value] : m_earlier)
            qputenv(name, value);
    }

private:
    std::vector<std::pair<const char*, QByteArray>> m_earlier;
};

// The seams of a model around the real helper; the folder chooser answers with `chooseFolder`.
AppModel::Options helperOptions(std::function<std::optional<QString>()> chooseFolder)
{
    AppModel::Options options;
    options.arguments = QStringList{"Pemblit"};
    options.helperPath = PEMBLIT_HELPER_BINARY;
    options.microphoneAuthorised = [] { return true; };
    options.shortcutHeld = [] { return false; };
    options.screen = std::make_unique<ScreenCapture>(std::make_shared<NoScreen>());
    options.audio = std::make_unique<AudioCapture>(std::make_unique<SilentInput>());
    options.runInTerminal = [](const std::string&) { return true; };
    options.chooseFolder = std::move(chooseFolder);
    return options;
}

// A Codex that is signed in and whose app server lists three models, one of them hidden; every
// method it is sent is logged to FAKE_AGENT_LOG.
const char* const fakeCodex = R"(#!/usr/bin/env node
'use strict';
const fs = require('fs');
const log = (line) => process.env.FAKE_AGENT_LOG && fs.appendFileSync(process.env.FAKE_AGENT_LOG, line + '\n');
const args = process.argv.slice(2);
log('codex ' + args.join(' '));
if (args[0] !== 'app-server') process.exit(0);
const send = (message) => process.stdout.write(JSON.stringify(message) + '\n');
const models = [
  { model: 'fake-swift', displayName: 'Fake Swift', description: 'Quick and light.',
    supportedReasoningEfforts: [{ reasoningEffort: 'low' }, { reasoningEffort: 'high' }],
    defaultReasoningEffort: 'low', isDefault: true },
  { model: 'fake-deep', displayName: 'Fake Deep', description: 'Slow and thorough.',
    supportedReasoningEfforts: ['medium', 'high', 'xhigh'], defaultReasoningEffort: 'high',
    serviceTiers: [{ id: 'priority', description: 'Faster for more.' }] },
  { model: 'fake-hidden', displayName: 'Fake Hidden', hidden: true },
];
require('readline').createInterface({ input: process.stdin }).on('line', (line) => {
  const message = JSON.parse(line);
  log(message.method || 'answer');
  if (message.id === undefined || message.method === undefined) return;
  if (message.method === 'model/list') send({ id: message.id, result: { data: models } });
  else if (message.method === 'thread/start') send({ id: message.id, result: { thread: { id: 'thread-1' } } });
  else send({ id: message.id, result: {} });
}).on('close', () => process.exit(0));
)";

// A Claude Code that is signed in.
const char* const fakeClaude = "#!/bin/sh\necho \"claude $*\" >> \"${FAKE_AGENT_LOG:-/dev/null}\"\nexit 0\n";

PaintedButton* rowFor(ModelPicker& picker, const QString& id)
{
    for (PaintedButton* row : picker.modelRows())
        if (row->objectName() == id)
            return row;
    return nullptr;
}

} // namespace

TEST(WorkspaceWithHelper, addProjectThroughTheChooserAndTurnReviewOff)
{
    pemblit::testsupport::TemporaryFolder data("pemblit-ws-data"), home("pemblit-ws-home"), project("pemblit-ws-project");
    ScopedVariables variables;
    variables.set("PEMBLIT_DATA_DIR", data.path());
    variables.set("HOME", home.path());

    int choices = 0;
    AppModel model("", LocalSettings(data.path()), nullptr, std::make_shared<AllowedPermissions>(),
                   helperOptions([&]() -> std::optional<QString> {
                       ++choices;
                       return QString::fromStdString(project.path());
                   }));
    model.start();
    ASSERT_TRUE(model.channel() && model.channel()->launched()) << model.localError();
    ASSERT_TRUE(pumpUntil([&] { return model.state().status != "Getting ready…"; })) << "no state from the helper";

    WorkspaceView view(model);
    showAt(view, QSize(940, 710));
    EXPECT_EQ(view.headerText(), WorkspaceView::tagline);

    // The add button: the chooser directly, or "Add project…" when folders are suggested.
    view.sidebar()->addButton()->click();
    if (view.sidebar()->adding()) {
        view.sidebar()->addPopover()->findChild<AddProjectList*>()->rows().back()->click();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(pumpUntil([&] { return choices == 1; }));
    const std::string name = QFileInfo(QString::fromStdString(project.path())).fileName().toStdString();
    ASSERT_TRUE(pumpUntil([&] {
        const auto active = model.state().activeProject();
        return active && active->cwd == project.path();
    })) << "the helper never listed the chosen folder";
    EXPECT_EQ(view.headerText().toStdString(), model.state().activeProject()->name);
    ASSERT_EQ(view.sidebar()->rows().size(), 1u);
    EXPECT_TRUE(pumpUntil([&] { return folderMentions(QString::fromStdString(data.path()), QByteArray::fromStdString(project.path())); }))
        << "the helper saved no file with the project";

    // Review off in the settings sheet: the model and the settings file keep it.
    view.sidebar()->settingsButton()->click();
    auto* sheet = dynamic_cast<SettingsView*>(view.modal());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->reviewSwitch()->isOn());
    sheet->reviewSwitch()->click();
    EXPECT_FALSE(model.reviewEdits());
    EXPECT_EQ(LocalSettings(data.path()).load().reviewEdits, std::optional<bool>(false));
    model.close();
}

TEST(WorkspaceWithHelper, pickModelsFromTheListsOfFakeAgents)
{
    if (!HelperEnvironment::isExecutableFile("/usr/bin/node") && !HelperEnvironment::isExecutableFile("/usr/local/bin/node"))
        GTEST_SKIP() << "the fake Codex needs Node.js";
    pemblit::testsupport::TemporaryFolder data("pemblit-ws-data"), home("pemblit-ws-home"), project("pemblit-ws-project");
    // The helper puts the home folder's .local/bin first on the agents' PATH.
    home.write(".local/bin/codex", fakeCodex, true);
    home.write(".local/bin/claude", fakeClaude, true);
    const std::string agentLog = home / "agents.log";
    ScopedVariables variables;
    variables.set("PEMBLIT_DATA_DIR", data.path());
    variables.set("HOME", home.path());
    variables.set("FAKE_AGENT_LOG", agentLog);

    AppModel model("", LocalSettings(data.path()), nullptr, std::make_shared<AllowedPermissions>(),
                   helperOptions([&]() -> std::optional<QString> { return QString::fromStdString(project.path()); }));
    model.start();
    ASSERT_TRUE(model.channel() && model.channel()->launched()) << model.localError();
    const auto ready = [&](const char* agent) {
        auto it = model.agents().find(agent);
        return it != model.agents().end() && it->second.status == "ready";
    };
    ASSERT_TRUE(pumpUntil([&] { return ready("codex") && ready("claude"); }))
        << "the fake agents were not found ready:\n" << home.read("agents.log");

    model.addProject();
    ASSERT_TRUE(pumpUntil([&] { return model.state().activeProject().has_value(); })) << "the helper never added the project";
    // Codex's app server starts once a project exists.
    if (!model.state().connected)
        model.checkAgents();
    ASSERT_TRUE(pumpUntil([&] { return model.state().connected; })) << home.read("agents.log");

    WorkspaceView view(model);
    showAt(view, QSize(940, 710));
    ModelButton* button = view.modelButton();
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(button->isOpen());
    auto* picker = button->popover()->findChild<ModelPicker*>();
    ASSERT_NE(picker, nullptr);

    // The picker lists what the fakes publish: Codex's visible models, then Claude Code's.
    ASSERT_TRUE(pumpUntil([&] { return rowFor(*picker, "fake-deep") && rowFor(*picker, "claude-haiku-4-5-20251001"); }))
        << "the helper never listed the fake models";
    EXPECT_EQ(rowFor(*picker, "fake-hidden"), nullptr);
    EXPECT_EQ(picker->modelRows().front()->objectName(), "fake-swift");
    EXPECT_EQ(rowFor(*picker, "fake-deep")->accessibleName(), "Fake Deep");
    EXPECT_TRUE(rowFor(*picker, "fake-swift")->isChecked()) << "Codex's default model is the project's choice";
    render(*button->popover(), "model-picker-fake-agents");

    // A Codex model: the helper applies the whole choice (the default effort: the current one is not offered).
    const std::string id = model.state().activeProject()->id;
    const auto agentOf = [&]() -> std::optional<AgentChoice> {
        const Project* p = model.state().findProject(id);
        return p ? p->agent : std::nullopt;
    };
    rowFor(*picker, "fake-deep")->click();
    ASSERT_TRUE(pumpUntil([&] { return agentOf() && agentOf()->model == std::optional<std::string>("fake-deep"); }))
        << "the helper did not apply the chosen model";
    EXPECT_EQ(agentOf()->agent, "codex");
    EXPECT_EQ(agentOf()->effort, std::optional<std::string>("high"));
    EXPECT_TRUE(pumpUntil([&] { return rowFor(*picker, "fake-deep") && rowFor(*picker, "fake-deep")->isChecked(); }));
    EXPECT_TRUE(button->labelText().startsWith("Fake Deep")) << button->labelText().toStdString();
    EXPECT_TRUE(pumpUntil([&] { return folderMentions(QString::fromStdString(data.path()), "fake-deep"); }))
        << "the helper saved no file with the choice";

    // A Claude Code model switches the project's agent; the effort it offers too stays.
    rowFor(*picker, "claude-haiku-4-5-20251001")->click();
    ASSERT_TRUE(pumpUntil([&] { return agentOf() && agentOf()->agent == "claude"; }));
    EXPECT_EQ(agentOf()->model, std::optional<std::string>("claude-haiku-4-5-20251001"));
    EXPECT_EQ(agentOf()->effort, std::optional<std::string>("high"));
    EXPECT_NE(home.read("agents.log").find("model/list"), std::string::npos);
    model.close();
}

#endif
