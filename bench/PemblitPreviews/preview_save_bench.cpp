// One preview image without the settling wait: building the view, laying it out, drawing it at
// two pixels per point, PNG encoding and writing. The demo model holds the demo edits.

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Permissions/AllowedPermissions.h"
#include "Pemblit/Previews/PngEncoder.h"
#include "Pemblit/Previews/PreviewRenderer.h"
#include "Pemblit/Views/PetOverlay.h"
#include "Pemblit/Workspace/WorkspaceView.h"
#include "AppSupport/QuietModel.h"
#include "AppSupport/WidgetRender.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>

#include <functional>

using namespace Pemblit;

namespace {

// Nothing in this file changes this value or reads the list below it. Both sit at namespace scope
// and so outlive the models that demoModel() makes.
double clockNow = 1'700'000'000'000.0;
std::vector<pemblit::JSObject> sent;

std::unique_ptr<AppModel> demoModel()
{
    return testsupport::quietModel(QDir::tempPath().toStdString() + "/pemblit-previews-bench",
                                   std::make_shared<AllowedPermissions>(), testsupport::quietOptions(true, clockNow, sent),
                                   true);
}

// Saves the view `make` builds as `name`, once each iteration.
void saveEach(benchmark::State& state, QSizeF size, const QString& name,
              const std::function<std::unique_ptr<QWidget>()>& make)
{
    // The folder is made before timing starts, and mkpath also succeeds when it already exists.
    // Later saves reuse the same file name.
    const QString folder = QDir::tempPath() + "/pemblit-previews-bench-out";
    QDir().mkpath(folder);
    // save takes ownership of the widget, so make() must build a new one each time, and that
    // building is part of the measured time.
    for (auto _ : state)
        benchmark::DoNotOptimize(PreviewRenderer::save(make(), size, name, folder, 0));
}

void BM_SaveWorkspace(benchmark::State& state)
{
    // The model is built once and shared by the iterations, so its cost stays out of the result.
    // The view factory refers to it, which is fine because saveEach finishes before the model goes
    // away.
    auto model = demoModel();
    saveEach(state, PreviewRenderer::canvas, "workspace.png", [&] { return std::make_unique<WorkspaceView>(*model); });
}
BENCHMARK(BM_SaveWorkspace)->Unit(benchmark::kMillisecond);

void BM_SaveWorkspaceWithDetails(benchmark::State& state)
{
    auto model = demoModel();
    // The selection is made before any view exists, so each view is built with it in place.
    // front() needs the demo model to hold at least one task.
    model->setSelectedTaskID(model->state().tasks.front().id);
    saveEach(state, PreviewRenderer::canvas, "details.png", [&] { return std::make_unique<WorkspaceView>(*model); });
}
BENCHMARK(BM_SaveWorkspaceWithDetails)->Unit(benchmark::kMillisecond);

void BM_SavePet(benchmark::State& state)
{
    auto model = demoModel();
    // The image is the panel size plus 28 points in each direction: a 200 by 100 panel would be
    // saved at 228 by 128 points.
    saveEach(state, PetOverlay::panelSize(*model, 3) + QSize(28, 28), "pet.png",
             [&] { return std::make_unique<PetOverlay>(*model, false); });
}
BENCHMARK(BM_SavePet)->Unit(benchmark::kMillisecond);

// The workspace shown off screen at the run's canvas, laid out and drawn once.
void showWorkspace(WorkspaceView& view)
{
    testsupport::showOffscreen(view, PreviewRenderer::canvas.toSize());
    // Handles the events that showing has queued, so callers go on with a view that has had its
    // first pass.
    QCoreApplication::processEvents();
}

void BM_BuildAndShowWorkspace(benchmark::State& state)
{
    auto model = demoModel();
    for (auto _ : state) {
        // The view lives for one iteration, so its destruction is timed along with building and
        // showing.
        WorkspaceView view(*model);
        showWorkspace(view);
    }
}
BENCHMARK(BM_BuildAndShowWorkspace)->Unit(benchmark::kMillisecond);

void BM_DrawWorkspace(benchmark::State& state)
{
    auto model = demoModel();
    WorkspaceView view(*model);
    // The first layout and paint happen here, outside the loop, which then measures repeated
    // drawing of a view already shown.
    showWorkspace(view);
    for (auto _ : state)
        benchmark::DoNotOptimize(testsupport::drawnAt2x(view).constBits());
}
BENCHMARK(BM_DrawWorkspace)->Unit(benchmark::kMillisecond);

void BM_EncodeWorkspace(benchmark::State& state)
{
    auto model = demoModel();
    WorkspaceView view(*model);
    showWorkspace(view);
    // One drawing serves all iterations, so neither layout nor painting enters the encoding time.
    const QImage image = testsupport::drawnAt2x(view);
    for (auto _ : state)
        benchmark::DoNotOptimize(PreviewRenderer::encodePng(image).data());
}
BENCHMARK(BM_EncodeWorkspace)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application must exist before the benchmarks run, since they create widgets and none of
    // them sets one up.
    testsupport::ensureOffscreenApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
