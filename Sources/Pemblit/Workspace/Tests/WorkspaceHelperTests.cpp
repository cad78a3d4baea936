// The workspace driving the real helper program: a project added through the folder chooser,
// the review setting changed in the settings sheet; the helper's state and files and the
// application's settings file show both.
#include "Pemblit/Audio/AudioCapture.h"
#include "Pemblit/Permissions/AllowedPermissions.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"
#include "Pemblit/Workspace/AddProjectList.h"
#include "Pemblit/Workspace/AddProjectRow.h"
#include "Pemblit/Workspace/PaintedButton.h"
#include "Pemblit/Workspace/SettingsView.h"
#include "Pemblit/Workspace/SwitchRow.h"
#include "Pemblit/Workspace/WorkspaceSidebar.h"
#include "Pemblit/Workspace/WorkspaceView.h"

#include "Support/TemporaryFolder.h"
#include "WorkspaceRig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

using namespace Pemblit;
using namespace Pemblit::workspacetests;

#ifdef PEMBLIT_HELPER_BINARY

namespace {

using testsupport::NoScreen;
using testsupport::SilentInput;

bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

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

void setVariable(const char* name, const std::string& value) { qputenv(name, QByteArray::fromStdString(value)); }

} // namespace

TEST(WorkspaceWithHelper, addProjectThroughTheChooserAndTurnReviewOff)
{
    pemblit::testsupport::TemporaryFolder data("pemblit-ws-data"), home("pemblit-ws-home"), project("pemblit-ws-project");
    const QByteArray oldData = qgetenv("PEMBLIT_DATA_DIR"), oldHome = qgetenv("HOME");
    setVariable("PEMBLIT_DATA_DIR", data.path());
    setVariable("HOME", home.path());
    const auto restore = qScopeGuard([&] {
        qputenv("PEMBLIT_DATA_DIR", oldData);
        qputenv("HOME", oldHome);
    });

    int choices = 0;
    AppModel::Options options;
    options.arguments = QStringList{"Pemblit"};
    options.helperPath = PEMBLIT_HELPER_BINARY;
    options.microphoneAuthorised = [] { return true; };
    options.shortcutHeld = [] { return false; };
    options.screen = std::make_unique<ScreenCapture>(std::make_shared<NoScreen>());
    options.audio = std::make_unique<AudioCapture>(std::make_unique<SilentInput>());
    options.runInTerminal = [](const std::string&) { return true; };
    options.chooseFolder = [&]() -> std::optional<QString> {
        ++choices;
        return QString::fromStdString(project.path());
    };
    AppModel model("", LocalSettings(data.path()), nullptr, std::make_shared<AllowedPermissions>(), std::move(options));
    model.start();
    ASSERT_TRUE(model.channel() && model.channel()->launched()) << model.localError();
    ASSERT_TRUE(waitFor([&] { return model.state().status != "Getting ready…"; })) << "no state from the helper";

    WorkspaceView view(model);
    showAt(view, QSize(940, 710));
    EXPECT_EQ(view.headerText(), WorkspaceView::tagline);

    // The add button: the chooser directly, or "Add project…" when folders are suggested.
    view.sidebar()->addButton()->click();
    if (view.sidebar()->adding()) {
        view.sidebar()->addPopover()->findChild<AddProjectList*>()->rows().back()->click();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitFor([&] { return choices == 1; }));
    const std::string name = QFileInfo(QString::fromStdString(project.path())).fileName().toStdString();
    ASSERT_TRUE(waitFor([&] {
        const auto active = model.state().activeProject();
        return active && active->cwd == project.path();
    })) << "the helper never listed the chosen folder";
    EXPECT_EQ(view.headerText().toStdString(), model.state().activeProject()->name);
    ASSERT_EQ(view.sidebar()->rows().size(), 1u);
    EXPECT_TRUE(waitFor([&] { return folderMentions(QString::fromStdString(data.path()), QByteArray::fromStdString(project.path())); }))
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

#endif
