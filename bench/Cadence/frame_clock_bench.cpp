// One tick of a window's frame clock with seven animated views (the pet, the glow, the orb and
// the working rings of the two windows), each nested as deep as the workspace's pet lies, whose
// ticks do nothing: what the clock itself costs a frame, before any view draws.

#include "Cadence/FrameClock.h"
#include "Cadence/FrameClockLink.h"

#include "OffscreenBenchmarks.h"

#include <QApplication>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

void Tick(benchmark::State& state) {
    const int depth = int(state.range(0));
    QWidget window;
    std::vector<std::unique_ptr<Cadence::FrameClockLink>> links;
    int ticks = 0;
    for (int v = 0; v < 7; ++v) {
        QWidget* view = &window;
        for (int d = 0; d < depth; ++d) view = new QWidget(view);
        links.push_back(std::make_unique<Cadence::FrameClockLink>(view, [&ticks](double) { ++ticks; }));
        links.back()->setRunning(true);
    }
    Cadence::FrameClock* clock = Cadence::FrameClock::of(&window);
    double seconds = 1;
    for (auto _ : state) clock->tick(seconds += 1.0 / 60);
    benchmark::DoNotOptimize(ticks);
    links.clear(); // before the views they are children of
}
BENCHMARK(Tick)->ArgName("depth")->Arg(3)->Arg(12)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarks<QApplication>(argc, argv); }
