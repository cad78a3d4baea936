// Start of the application to its workspace window shown and the helper's first "state":
// in process (offscreen windows, the real helper, the state received by the model) and as a
// whole program on Xvfb (the window mapped, the state written to the program by the helper).
// And from exec to the window's first pixel on the screen.
#include "Pemblit/App/AppDelegate.h"

#include "AppSupport/SessionBus.h"
#include "AppSupport/TestApplication.h"
#include "AppSupport/XServer.h"
#include "AppSupport/XWindows.h"
#include "Support/FileContents.h"
#include "Support/SpawnWords.h"
#include "Support/TemporaryFolder.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using pemblit::testsupport::SessionBus;
using pemblit::testsupport::SpawnWords;
using pemblit::testsupport::TemporaryFolder;
using pemblit::testsupport::XServer;
using pemblit::testsupport::mappedWindowsNamed;

namespace {

const char* helperPath = PEMBLIT_BINARY_DIR "/bin/PemblitHelper";
const char* appPath = PEMBLIT_BINARY_DIR "/bin/Pemblit";

QApplication& app() { return lastingApplication("app_start_bench"); }

void InProcessStartToFirstState(benchmark::State& state)
{
    app();
    ::setenv("PEMBLIT_TELEMETRY", "0", 1);
    for (auto _ : state) {
        state.PauseTiming();
        TemporaryFolder data("pemblit-bench");
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        Pemblit::AppModel::Options options;
        options.arguments = QStringList{"Pemblit"};
        options.helperPath = helperPath;
        state.ResumeTiming();

        auto delegate = std::make_unique<Pemblit::AppDelegate>(Pemblit::AppViews{}, std::move(options));
        delegate->applicationDidFinishLaunching();
        // The helper's own status text marks its first state.
        auto received = [&] { return delegate->model().state().status == "Add a project to begin"; };
        QElapsedTimer limit;
        limit.start();
        while ((!received() || !delegate->window()->isVisible()) && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!received())
            state.SkipWithError("no state from the helper");

        state.PauseTiming();
        delegate->applicationWillTerminate();
        delegate.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(InProcessStartToFirstState)->Unit(benchmark::kMillisecond)->Iterations(10);

// A first start's environment: an empty home on the given display.
std::vector<std::string> programEnvironment(const TemporaryFolder& home, const std::string& display)
{
    ::mkdir((home.path() + "/run").c_str(), 0700);
    return {"HOME=" + home.path(), "XDG_DATA_HOME=" + home.path(), "XDG_RUNTIME_DIR=" + home.path() + "/run",
            "PEMBLIT_TELEMETRY=0", "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "PATH=/usr/bin:/bin",
            "PULSE_SERVER=unix:/nonexistent"};
}

// Starts the program with its output dropped.
pid_t startProgram(std::vector<std::string> environment)
{
    const SpawnWords envp(std::move(environment));
    const SpawnWords argv(std::vector<std::string>{appPath});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawn(&pid, appPath, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void ProgramStartToWindowAndFirstState(benchmark::State& state)
{
    XServer x;
    if (!x.running()) {
        state.SkipWithError(x.error().c_str());
        return;
    }
    Display* display = XOpenDisplay(x.display().c_str());
    for (auto _ : state) {
        state.PauseTiming();
        TemporaryFolder home("pemblit-bench");
        std::vector<std::string> env = programEnvironment(home, x.display());
        env.push_back("PEMBLIT_RECORD=" + home.path() + "/transcript");
        state.ResumeTiming();

        const pid_t pid = startProgram(std::move(env));
        QElapsedTimer limit;
        limit.start();
        // The helper's transcript shows its first "state" going out to the program.
        const std::string transcript = home.path() + "/transcript";
        auto stateSent = [&] {
            return pemblit::testsupport::FileContents::read(transcript).find(R"("k":"out","line":"{\"type\":\"state\")") !=
                   std::string::npos;
        };
        // The window is looked for only once the state is out: a walk of the window tree at every
        // turn would compete with the program for the X server.
        while ((!stateSent() || mappedWindowsNamed(display, "Pemblit").empty()) && limit.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!stateSent())
            state.SkipWithError("no state from the helper");

        state.PauseTiming();
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        state.ResumeTiming();
    }
    XCloseDisplay(display);
}
BENCHMARK(ProgramStartToWindowAndFirstState)->Unit(benchmark::kMillisecond)->Iterations(10);

// A pixel of the screen, as the server shows it.
unsigned long screenPixel(Display* display, int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

// From exec to the first painted pixel inside the workspace window (first start: an empty home), as a
// person sees it; the window is centred on the server's black screen.
void ProgramStartToFirstPaint(benchmark::State& state)
{
    XServer x({.width = 1920, .height = 1080});
    if (!x.running()) {
        state.SkipWithError(x.error().c_str());
        return;
    }
    // A desktop has a session bus; without one the program would wait for a bus to be launched.
    SessionBus bus;
    Display* display = XOpenDisplay(x.display().c_str());
    const int px = 1920 / 2 - 400, py = 1080 / 2 + 160;
    for (auto _ : state) {
        state.PauseTiming();
        TemporaryFolder home("pemblit-bench");
        std::vector<std::string> env = programEnvironment(home, x.display());
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + (bus.running() ? bus.address() : SessionBus::none()));
        state.ResumeTiming();

        const pid_t pid = startProgram(std::move(env));
        QElapsedTimer limit;
        limit.start();
        while (screenPixel(display, px, py) == 0 && limit.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        if (screenPixel(display, px, py) == 0)
            state.SkipWithError("no window painted");

        state.PauseTiming();
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        // The next start begins on a black screen again.
        while (screenPixel(display, px, py) != 0 && limit.elapsed() < 15000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.ResumeTiming();
    }
    XCloseDisplay(display);
}
BENCHMARK(ProgramStartToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
