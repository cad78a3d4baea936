// The application icon of a pet: what the main thread still does (lay out the avatar and make its
// frame) and the drawing a worker does (the tile with its blurred shadow, the avatar), at 512 px.

#include "Pemblit/Theme/AppFont.h"
#include "Pemblit/Theme/Theme.h"
#include "Pemblit/Workspace/PetIcon.h"

#include <benchmark/benchmark.h>

#include <QApplication>

using namespace Pemblit;

namespace {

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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppFont::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
