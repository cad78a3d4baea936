// The workspace window with 20 projects and 200 edits of the active one, drawn at device pixel
// ratio 2: building and first paint, and a paint after scrolling the edits; and the pet's icon. The edits
// list alone with thousands of edits: building its rows, and a state that adds one edit in front of
// them or takes it away again; both should grow with the number of edits, not with its square.

#include "AppSupport/QuietModel.h"
#include "AppSupport/WidgetRender.h"
#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/AppFont.h"
#include "Pemblit/Workspace/EditsList.h"
#include "Pemblit/Workspace/PetIcon.h"
#include "Pemblit/Workspace/WorkspaceView.h"
#include "OffscreenBenchmarks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QScrollBar>

using namespace Pemblit;

namespace {

double clockNow = 1'700'000'000'000.0;

PetTask edit(int i)
{
    const char* statuses[] = {"done", "failed", "queued", "editing", "interrupted"};
    PetTask t;
    t.id = "t" + std::to_string(i);
    t.title = "Edit number " + std::to_string(i) + " that changes something on the page";
    t.status = statuses[i % 5];
    t.projectId = "p0";
    t.createdAt = 1000.0 + i;
    t.references = i % 4;
    return t;
}

std::unique_ptr<AppModel> makeModel(int edits = 200)
{
    auto model = testsupport::benchModel(QDir::tempPath().toStdString() + "/pemblit-workspace-bench", false, clockNow);
    PetState s = model->state();
    s.connected = true;
    for (int i = 0; i < 20; ++i)
        s.projects.push_back(Project{"p" + std::to_string(i), "/work/project-" + std::to_string(i),
                                     "project-" + std::to_string(i), std::nullopt});
    s.activeProjectId = "p0";
    for (int i = 0; i < edits; ++i)
        s.tasks.push_back(edit(i));
    model->setState(std::move(s));
    return model;
}

void BM_WorkspaceFirstPaint(benchmark::State& state)
{
    auto model = makeModel();
    for (auto _ : state) {
        WorkspaceView view(*model);
        testsupport::showOffscreen(view, QSize(940, 710));
        QImage image = testsupport::drawnAt2x(view);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_WorkspaceFirstPaint)->Unit(benchmark::kMillisecond);

void BM_WorkspaceScrollPaint(benchmark::State& state)
{
    auto model = makeModel();
    WorkspaceView view(*model);
    testsupport::showOffscreen(view, QSize(940, 710));
    testsupport::drawnAt2x(view);
    QScrollBar* bar = view.edits()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((step++ * 37) % std::max(1, bar->maximum()));
        QImage image = testsupport::drawnAt2x(*view.edits());
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_WorkspaceScrollPaint)->Unit(benchmark::kMillisecond);

void BM_EditsListBuild(benchmark::State& state)
{
    auto model = makeModel(int(state.range(0)));
    for (auto _ : state) {
        auto list = std::make_unique<EditsList>(*model);
        benchmark::DoNotOptimize(list->entry("t0"));
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditsListBuild)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_EditsListNewEdit(benchmark::State& state)
{
    const int edits = int(state.range(0));
    auto model = makeModel(edits);
    EditsList list(*model);
    PetState without = model->state(), with = without;
    with.tasks.push_back(edit(edits));
    bool added = false;
    for (auto _ : state) {
        added = !added;
        model->setState(added ? with : without);
        benchmark::DoNotOptimize(list.entry("t0"));
    }
}
BENCHMARK(BM_EditsListNewEdit)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The application icon of a pet at 512 px: what the main thread still does (lay out the avatar
// and make its frame) and the drawing a worker does (the tile with its shadow, the avatar).
void BM_PetIconMainThreadPart(benchmark::State& state)
{
    const Theme theme = Theme::of(Moppetry::BotAvatarType::hexagon);
    for (auto _ : state)
        benchmark::DoNotOptimize(PetIcon::imageDrawing(theme));
}
BENCHMARK(BM_PetIconMainThreadPart)->Unit(benchmark::kMillisecond);

void BM_PetIconWorkerPart(benchmark::State& state)
{
    // The shadow's blur is made once per process and then reused.
    const Theme theme = Theme::of(Moppetry::BotAvatarType::hexagon);
    const auto drawing = PetIcon::imageDrawing(theme);
    for (auto _ : state)
        benchmark::DoNotOptimize(drawing());
}
BENCHMARK(BM_PetIconWorkerPart)->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv, &AppFont::install);
}
