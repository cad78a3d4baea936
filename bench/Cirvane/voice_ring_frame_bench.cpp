// One whole orb frame as the application draws it: a meter window analysed, the follower stepped, the
// ring or mono preset's frame built, leaned and painted at 2× on a 200-point canvas.
#include "Cirvane/VoiceRing.h"

#include "Vocarn/Audio/VoiceMeter.h"
#include "Vocarn/View/OrbEngine.h"
#include "OffscreenBenchmarks.h"

#include <QGuiApplication>


#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

using namespace Cirvane;
using namespace Vocarn;

// Frames 1/60 s apart into a cleared `side`-point image at `ratio` (2× unless given), the canvas `inset` points in.
static void renderFrames(benchmark::State& state, const OrbEngine::Input& input, int side, double inset = 0, int ratio = 2)
{
    QImage image(ratio * side, ratio * side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    OrbEngine engine;
    double now = 0;
    for (auto _ : state) {
        now += 1.0 / 60;
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(inset, inset);
        engine.render(painter, now, input);
    }
}

static void WholeFrame(benchmark::State& state, VoiceRingType type)
{
    VoiceMeter meter;
    meter.beginInput(48000, 1);
    std::vector<float> speech(48000);
    for (size_t i = 0; i < speech.size(); ++i)
        speech[i] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 180 * i / 48000.0)
                                       + 0.08 * std::sin(2 * std::numbers::pi * 2300 * i / 48000.0));
    meter.receive(speech.data(), static_cast<long long>(speech.size()), 1);

    OrbEngine::Input input;
    input.resolve = [type](double size) { return VoiceRing::preset(type, size, 1, 1); };
    input.state = VoiceState::speaking;
    input.source = VoiceSource::meter(&meter);
    input.mood = VoiceMood::happy;
    input.size = 200;
    input.dark = true;
    renderFrames(state, input, 200);
}
BENCHMARK_CAPTURE(WholeFrame, ring, VoiceRingType::ring)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeFrame, mono, VoiceRingType::mono)->Unit(benchmark::kMillisecond);

// The working mark of a task row as the application shows it: the ring processing silence, light
// look, 15 points drawn 1.7 times as large on a canvas with room for its glow, at 2× (and at 1×, as
// on a plain screen, where the work per point outweighs the work per pixel).
static void WorkingMarkFrame(benchmark::State& state)
{
    const double ring = 15 * 1.7, side = std::ceil(ring + 12);
    OrbEngine::Input input;
    input.resolve = [](double size) { return VoiceRing::preset(VoiceRingType::ring, size, 1, 1); };
    input.state = VoiceState::processing;
    input.source = VoiceSource::silence();
    input.style.theme = VoiceTheme::light;
    input.size = ring;
    input.dark = false;
    renderFrames(state, input, int(side), (side - ring) / 2, static_cast<int>(state.range(0)));
}
BENCHMARK(WorkingMarkFrame)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
