#include "Pemblit/App/SingleInstance.h"

#include "AppSupport/EventLoopWait.h"
#include "AppSupport/TestApplication.h"
#include "Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Pemblit;

namespace {

TEST(SingleInstance, ASecondLaunchWakesTheFirstAndAStaleSocketIsReplaced)
{
    lastingApplication("PemblitAppShellTests");
    pemblit::testsupport::TemporaryFolder runtime("pemblit-runtime");
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

    SingleInstance first("/tmp/pemblit-settings-a");
    // What a crashed run leaves behind must not count as a running instance.
    QFile stale(first.socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_FALSE(first.forwardToRunning());
    ASSERT_TRUE(first.listen());
    struct stat socketFile {};
    ASSERT_EQ(::stat(first.socketPath().toLocal8Bit().constData(), &socketFile), 0);
    EXPECT_EQ(socketFile.st_mode & 077, 0u) << "only the owner may ask the running instance";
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
