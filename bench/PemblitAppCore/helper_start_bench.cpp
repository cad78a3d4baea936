// From AppModel::start() to the helper's first "state" mirrored, with the real helper program
// (PEMBLIT_HELPER_PATH, else the one built beside this benchmark).

#include "AppSupport/QuietModel.h"
#include "Pemblit/Audio/AudioCapture.h"
#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Core/HelperEnvironment.h"
#include "Pemblit/Permissions/AllowedPermissions.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"
#include "Pemblit/Telemetry/NoTelemetry.h"
#include "OffscreenBenchmarks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

using Pemblit::testsupport::NoScreen;
using Pemblit::testsupport::SilentInput;

std::string helperPath()
{
    // A variable that is set but empty counts as unset, because the first character is tested too.
    if (const char* path = std::getenv("PEMBLIT_HELPER_PATH"); path && *path)
        return path;
    return std::string(PEMBLIT_BINARY_DIR) + "/bin/PemblitHelper";
}

// Each iteration builds a new model and reports only the stretch from start() to the change of
// status.
void BM_StartToFirstState(benchmark::State& bench)
{
    std::string helper = helperPath();
    // Checked before the loop, so a missing helper ends in a message instead of a full wait in
    // each iteration. SkipWithError does not leave the function, hence the return.
    if (!Pemblit::HelperEnvironment::isExecutableFile(helper)) {
        bench.SkipWithError(("no helper at " + helper).c_str());
        return;
    }
    // The twenty iterations share this folder, and it is not emptied between them.
    std::filesystem::path data = std::filesystem::temp_directory_path() / "pemblit-start-bench";
    std::filesystem::create_directories(data);
    ::setenv("PEMBLIT_DATA_DIR", data.c_str(), 1);
    for (auto _ : bench) {
        Pemblit::AppModel::Options options;
        options.arguments = QStringList{"Pemblit"};
        options.helperPath = helper;
        options.audio = std::make_unique<Pemblit::AudioCapture>(std::make_unique<SilentInput>());
        options.screen = std::make_unique<Pemblit::ScreenCapture>(std::make_shared<NoScreen>());
        Pemblit::AppModel model("", Pemblit::LocalSettings(data.string()), std::make_shared<Pemblit::NoTelemetry>(),
                                std::make_shared<Pemblit::AllowedPermissions>(), std::move(options));
        // The timer starts after the model is built, which keeps construction out of the figure.
        QElapsedTimer timer;
        timer.start();
        model.start();
        // The wait ends when the status differs from this exact text, so the two must stay in step
        // with the model's wording. Events are handled in slices of at most 5 ms, and the 10000 ms
        // limit keeps a silent helper from hanging the run.
        while (model.state().status == "Getting ready…" && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Manual timing takes seconds: 250,000,000 ns becomes 0.25, printed as 250 ms.
        bench.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        bench.PauseTiming();
        model.close();
        bench.ResumeTiming();
    }
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_StartToFirstState)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
