#include "Pemblit/App/AppDelegate.h"
#include "Pemblit/App/DeferredIconStyle.h"
#include "Pemblit/App/QuitSignals.h"
#include "Pemblit/App/SingleInstance.h"
#include "Pemblit/Core/LocalSettings.h"
#include "Pemblit/Previews/PreviewRenderer.h"
#include "Pemblit/Theme/AppFont.h"
#include "Pemblit/Views/PetOverlay.h"
#include "Pemblit/Workspace/PetIcons.h"
#include "Pemblit/Workspace/WorkspaceView.h"
#include "PemblitDockTile/DesktopEntryHost.h"
#include "PemblitDockTile/DockTileIcon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QStringList>
#include <QSystemTrayIcon>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

namespace {

bool namesPlatform(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0)
            return true;
    return false;
}

// Without a display the toolkit would abort; say what is missing instead.
bool hasDisplay(int argc, char** argv)
{
    if (namesPlatform(argc, argv))
        return true;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0)
        return true;
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

bool hasPlatform(int argc, char** argv)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return namesPlatform(argc, argv) || (platform && *platform);
}

// Whether the toolkit will run on X11: its own choice wherever no other platform is named.
bool runsOnX11(int argc, char** argv)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return !namesPlatform(argc, argv) && (!platform || !*platform || std::strncmp(platform, "xcb", 3) == 0);
}

// "--demo" with "--render FOLDER": the preview run, which needs no display and no other instance.
bool rendersPreviews(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments.contains(QStringLiteral("--demo")) && Pemblit::PreviewRenderer::folder(arguments).has_value();
}

} // namespace

int main(int argc, char** argv)
{
    // Writes to a helper that has gone must fail, not end the application.
    std::signal(SIGPIPE, SIG_IGN);
    const bool previews = rendersPreviews(argc, argv);
    if (previews && !hasPlatform(argc, argv))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!hasDisplay(argc, argv)) {
        std::fprintf(stderr, "Pemblit needs an X display: DISPLAY is not set.\n");
        return 1;
    }
    // While the application object is made, side threads that touch nothing of ours read the
    // system's font configuration (the font library keeps it as its current one, so the font
    // database's first use finds it read) and load the toolkit's X11 platform library and the
    // cursor library its screens load (the plug-in then finds them loaded and relocated).
    // From here on the environment stays as it is, but for the launcher's startup id, which the
    // application object takes out of it; the font library reads the environment as it goes, so the
    // configuration is read ahead only where the environment holds no such id.
    std::jthread fontSetup;
    if (!std::getenv("DESKTOP_STARTUP_ID"))
        fontSetup = std::jthread([] { FcInit(); });
    std::jthread platformPreload;
    if (runsOnX11(argc, argv))
        platformPreload = std::jthread([] {
            for (const char* library : {"libQt6XcbQpa.so.6", "libXcursor.so.1"})
                dlopen(library, RTLD_LAZY);
        });
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pemblit"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pemblit"));
    QApplication::setDesktopFileName(QStringLiteral("pemblit"));
    // Closing the workspace leaves the pet and the tray item running.
    QApplication::setQuitOnLastWindowClosed(false);
    // The menu bar asks the session bus whether the desktop shows menus itself: the bus is connected
    // meanwhile (the connection is the toolkit's, thread-safe; nothing comes back from this thread).
    std::jthread sessionBus;
    if (!previews)
        sessionBus = std::jthread([] { QDBusConnection::sessionBus(); });
    if (fontSetup.joinable())
        fontSetup.join();
    Pemblit::AppFont::install();
    // The style the desktop or the person chose, with the menu bar's overflow icon made only once it shows.
    QApplication::setStyle(new Pemblit::DeferredIconStyle(QApplication::style()->name()));

    Pemblit::SingleInstance instance(QString::fromStdString(Pemblit::LocalSettings::defaultDirectory()));
    if (!previews) {
        if (instance.forwardToRunning())
            return 0;
        instance.listen();
    }

    Pemblit::QuitSignals quitSignals;
    Pemblit::AppViews views;
    views.petOverlay = [](Pemblit::AppModel& model, QWidget* parent) -> QWidget* {
        return new Pemblit::PetOverlay(model, true, parent);
    };
    views.petPanelSize = [](Pemblit::AppModel& model, int lines) { return Pemblit::PetOverlay::panelSize(model, lines); };
    views.workspace = [](Pemblit::AppModel& model, QWidget* parent) -> QWidget* {
        return new Pemblit::WorkspaceView(model, parent);
    };
    // The icons go with the model; under "--demo" nothing is written for the desktop entry.
    views.petIcons = [](Pemblit::AppModel& model, QSystemTrayIcon* tray, bool demo) -> QObject* {
        std::optional<PemblitDockTile::DockTileIcon> dock;
        if (!demo) dock.emplace(PemblitDockTile::DockTileIcon::defaultFile());
        auto* icons = new Pemblit::PetIcons(model, tray, std::move(dock), Pemblit::PetIcons::defaultAppIcon(), &model);
        if (!demo) {
            // Launchers read the desktop entry, also once the program has ended.
            auto* entry = new PemblitDockTile::DesktopEntryHost(QCoreApplication::applicationFilePath(), icons);
            if (!entry->isLoaded())
                std::fprintf(stderr, "Pemblit: the desktop entry does not follow the pet: %s\n", qPrintable(entry->error()));
        }
        return icons;
    };
    views.renderFolder = [] { return Pemblit::PreviewRenderer::folder(QCoreApplication::arguments()); };
    views.render = [](Pemblit::AppModel& model, const QString& folder) { Pemblit::PreviewRenderer::run(model, folder); };
    Pemblit::AppDelegate delegate(std::move(views));
    QObject::connect(&instance, &Pemblit::SingleInstance::showRequested, &delegate, &Pemblit::AppDelegate::reopen);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &Pemblit::AppDelegate::applicationWillTerminate);
    if (!delegate.applicationDidFinishLaunching(Pemblit::AppDelegate::Launch::paintFirst))
        return 1;
    return app.exec();
}
