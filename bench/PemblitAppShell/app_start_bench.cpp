// Start of the application to its workspace window shown and the helper's first "state":
// in process (offscreen windows, the real helper, the state received by the model) and as a
// whole program on Xvfb (the window mapped, the state written to the program by the helper).
#include "Pemblit/App/AppDelegate.h"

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

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
        ::mkdir((home.path() + "/run").c_str(), 0700);
        const SpawnWords envp(std::vector<std::string>{
            "HOME=" + home.path(), "XDG_DATA_HOME=" + home.path(), "XDG_RUNTIME_DIR=" + home.path() + "/run",
            "PEMBLIT_TELEMETRY=0", "DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb", "PATH=/usr/bin:/bin",
            "PULSE_SERVER=unix:/nonexistent", "PEMBLIT_RECORD=" + home.path() + "/transcript"});
        const SpawnWords argv(std::vector<std::string>{appPath});
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        state.ResumeTiming();

        posix_spawn(&pid, appPath, &actions, nullptr, argv.data(), envp.data());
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
        posix_spawn_file_actions_destroy(&actions);
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        state.ResumeTiming();
    }
    XCloseDisplay(display);
}
BENCHMARK(ProgramStartToWindowAndFirstState)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
