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

static void WholeFrame(benchmark::State& state, VoiceRingType type)
{
    VoiceMeter meter;
    meter.beginInput(48000, 1);
    std::vector<float> speech(48000);
    for (size_t i = 0; i < speech.size(); ++i)
        speech[i] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 180 * i / 48000.0)
                                       + 0.08 * std::sin(2 * std::numbers::pi * 2300 * i / 48000.0));
    meter.receive(speech.data(), static_cast<long long>(speech.size()), 1);

    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    OrbEngine engine;
    OrbEngine::Input input;
    input.resolve = [type](double size) { return VoiceRing::preset(type, size, 1, 1); };
    input.state = VoiceState::speaking;
    input.source = VoiceSource::meter(&meter);
    input.mood = VoiceMood::happy;
    input.size = 200;
    input.dark = true;
    double now = 0;
    for (auto _ : state) {
        now += 1.0 / 60;
        image.fill(Qt::transparent);
        QPainter painter(&image);
        engine.render(painter, now, input);
    }
}
BENCHMARK_CAPTURE(WholeFrame, ring, VoiceRingType::ring)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeFrame, mono, VoiceRingType::mono)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
