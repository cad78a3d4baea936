// The tile host: loads libPemblitDockTile and gives it the user's desktop entry as its tile,
// so launchers and task bars show the chosen pet, also while the application is not running.
// With --once it shows the current icon and ends; otherwise it follows every change until it
// is told to stop (SIGTERM, SIGINT).

#include "PemblitDockTile/DesktopEntryHost.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};

void requestStop(int)
{
    char byte = 1;
    (void)!::write(stopPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool once = app.arguments().contains("--once");

    PemblitDockTile::DesktopEntryHost host(QCoreApplication::applicationDirPath() + "/Pemblit");
    if (!host.isLoaded()) {
        std::fprintf(stderr, "Pemblit dock tile: %s\n", qPrintable(host.error()));
        return 1;
    }
    if (once)
        return 0;

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe) != 0) return 1;
    QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    return app.exec();
}
