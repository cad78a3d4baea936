#include "Pemblit/App/SingleInstance.h"

#include "AppSupport/EventLoopWait.h"
#include "Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

using namespace Pemblit;

namespace {

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "PemblitAppShellTests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

TEST(SingleInstance, ASecondLaunchWakesTheFirstAndAStaleSocketIsReplaced)
{
    ensureApplication();
    pemblit::testsupport::TemporaryFolder runtime("pemblit-runtime");
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

    SingleInstance first("/tmp/pemblit-settings-a");
    // What a crashed run leaves behind must not count as a running instance.
    QFile stale(first.socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_FALSE(first.forwardToRunning());
    ASSERT_TRUE(first.listen());
    int shows = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shows; });

    SingleInstance other("/tmp/pemblit-settings-b");
    EXPECT_NE(other.socketPath(), first.socketPath()) << "another settings folder is another instance";
    EXPECT_FALSE(other.forwardToRunning());

    SingleInstance second("/tmp/pemblit-settings-a");
    EXPECT_TRUE(second.forwardToRunning());
    pemblit::testsupport::pumpUntil([&] { return shows != 0; }, 5000);
    EXPECT_EQ(shows, 1);
}

} // namespace
