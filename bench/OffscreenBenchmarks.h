#pragma once

// The main of a drawing library's benchmarks: a GUI application on the offscreen platform, so that
// painting works without a display, then the benchmarks the command line picks.

#include <QGuiApplication>

#include <benchmark/benchmark.h>

inline int runOffscreenBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
