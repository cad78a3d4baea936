// The copied setup command on a real X server: another X client reads it back from the
// clipboard while this program owns the selection.
#include "Pemblit/Theme/AppFont.h"
#include "Pemblit/Workspace/PaintedButton.h"
#include "Pemblit/Workspace/SetupCard.h"
#include "AppSupport/OnlyProject.h"
#include "AppSupport/XServer.h"

#include "../WorkspaceRig.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

#include <iostream>

using namespace Pemblit;
using namespace Pemblit::workspacetests;

namespace {

std::string xError;
QString self;

// Another process on the same display asks the clipboard's owner for its text.
QString readClipboardFromAnotherClient()
{
    QProcess reader;
    reader.start(self, {"--read-clipboard"});
    QElapsedTimer clock;
    clock.start();
    // This process owns the selection: it must keep serving it while the reader waits.
    while (reader.state() != QProcess::NotRunning && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        reader.waitForFinished(20);
    }
    return QString::fromUtf8(reader.readAllStandardOutput());
}

} // namespace

TEST(ClipboardOnX, copiedCommandIsReadableByOtherClients)
{
    if (!xError.empty())
        GTEST_SKIP() << xError;
    WorkspaceRig rig;
    rig.state([](PetState& s) {
        testsupport::onlyProject(s, Project{"p1", "/work/p1", "p1", std::nullopt});
    });
    rig.model->setAgents({{"codex", AgentReadiness{"not_found", std::nullopt}}});
    ASSERT_TRUE(rig.model->setup());
    SetupCard card(*rig.model, *rig.model->setup());
    card.resize(600, 200);
    card.show();
    QCoreApplication::processEvents();
    card.copyButton()->click();
    EXPECT_EQ(readClipboardFromAnotherClient(), card.commandText());
    EXPECT_TRUE(card.commandText().startsWith("curl -fsSL https://"));
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--read-clipboard") {
        qputenv("QT_QPA_PLATFORM", "xcb");
        QGuiApplication app(argc, argv);
        std::cout << QGuiApplication::clipboard()->text().toStdString() << std::flush;
        return 0;
    }
    pemblit::testsupport::XServer x;
    if (!x.running())
        xError = x.error();
    qputenv("QT_QPA_PLATFORM", x.running() ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    self = QCoreApplication::applicationFilePath();
    AppFont::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
