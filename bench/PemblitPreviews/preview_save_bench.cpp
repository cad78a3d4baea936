// One preview image without the settling wait: building the view, laying it out, drawing it at
// two pixels per point, PNG encoding and writing. The demo model holds the demo edits.

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Permissions/AllowedPermissions.h"
#include "Pemblit/Previews/PngEncoder.h"
#include "Pemblit/Previews/PreviewRenderer.h"
#include "Pemblit/Views/PetOverlay.h"
#include "Pemblit/Workspace/WorkspaceView.h"
#include "AppSupport/QuietModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

using namespace Pemblit;

namespace {

double clockNow = 1'700'000'000'000.0;
std::vector<pemblit::JSObject> sent;

std::unique_ptr<AppModel> demoModel()
{
    auto model = std::make_unique<AppModel>("", LocalSettings(QDir::tempPath().toStdString() + "/pemblit-previews-bench"),
                                            nullptr, std::make_shared<AllowedPermissions>(),
                                            testsupport::quietOptions(true, clockNow, sent));
    model->start();
    return model;
}

QString outputFolder()
{
    const QString folder = QDir::tempPath() + "/pemblit-previews-bench-out";
    QDir().mkpath(folder);
    return folder;
}

void BM_SaveWorkspace(benchmark::State& state)
{
    auto model = demoModel();
    const QString folder = outputFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(PreviewRenderer::save(std::make_unique<WorkspaceView>(*model), PreviewRenderer::canvas,
                                                       "workspace.png", folder, 0));
}
BENCHMARK(BM_SaveWorkspace)->Unit(benchmark::kMillisecond);

void BM_SaveWorkspaceWithDetails(benchmark::State& state)
{
    auto model = demoModel();
    model->setSelectedTaskID(model->state().tasks.front().id);
    const QString folder = outputFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(PreviewRenderer::save(std::make_unique<WorkspaceView>(*model), PreviewRenderer::canvas,
                                                       "details.png", folder, 0));
}
BENCHMARK(BM_SaveWorkspaceWithDetails)->Unit(benchmark::kMillisecond);

void BM_SavePet(benchmark::State& state)
{
    auto model = demoModel();
    const QString folder = outputFolder();
    const QSize size = PetOverlay::panelSize(*model, 3) + QSize(28, 28);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            PreviewRenderer::save(std::make_unique<PetOverlay>(*model, false), size, "pet.png", folder, 0));
}
BENCHMARK(BM_SavePet)->Unit(benchmark::kMillisecond);

QImage drawn(QWidget& view)
{
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter p(&image);
    view.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void BM_BuildAndShowWorkspace(benchmark::State& state)
{
    auto model = demoModel();
    for (auto _ : state) {
        WorkspaceView view(*model);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(1040, 760);
        view.show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BuildAndShowWorkspace)->Unit(benchmark::kMillisecond);

void BM_DrawWorkspace(benchmark::State& state)
{
    auto model = demoModel();
    WorkspaceView view(*model);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1040, 760);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        benchmark::DoNotOptimize(drawn(view).constBits());
}
BENCHMARK(BM_DrawWorkspace)->Unit(benchmark::kMillisecond);

void BM_EncodeWorkspace(benchmark::State& state)
{
    auto model = demoModel();
    WorkspaceView view(*model);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1040, 760);
    view.show();
    QCoreApplication::processEvents();
    const QImage image = drawn(view);
    for (auto _ : state)
        benchmark::DoNotOptimize(PreviewRenderer::encodePng(image).data());
}
BENCHMARK(BM_EncodeWorkspace)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    testsupport::ensureOffscreenApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
