#pragma once

// The main of a benchmark program whose code draws or builds widgets: an offscreen Qt application
// first, then the benchmarks.

#include <QByteArray>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <functional>

// `Application` is QGuiApplication or QApplication; `ready` runs once it exists (fonts to install …).
template <class Application> int runOffscreenBenchmarks(int argc, char** argv, const std::function<void()>& ready = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    if (ready)
        ready();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
