#include "Pemblit/App/SingleInstance.h"

#include "AppSupport/EventLoopWait.h"
#include "AppSupport/TestApplication.h"
#include "Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(SingleInstance, AListenerOfAnotherUserIsNotTheRunningInstance)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    lastingApplication("PemblitAppShellTests");
    pemblit::testsupport::TemporaryFolder runtime("pemblit-shared-tmp");
    ASSERT_EQ(::chmod(runtime.path().c_str(), 01777), 0);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    SingleInstance mine("/tmp/pemblit-settings-squatted");
    const QByteArray path = QFile::encodeName(mine.socketPath());

    // Another user takes the name first, open to everyone.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t squatter = ::fork();
    ASSERT_GE(squatter, 0);
    if (squatter == 0) {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::umask(0);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0)
            ::_exit(1);
        (void)!::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char said = 0;
    const bool listening = ::read(ready[0], &said, 1) == 1;
    ::close(ready[0]);
    const bool forwarded = listening && mine.forwardToRunning();
    ::kill(squatter, SIGKILL);
    ::waitpid(squatter, nullptr, 0);
    ASSERT_TRUE(listening);
    EXPECT_FALSE(forwarded) << "a stranger's socket would have ended this launch";
}

} // namespace
