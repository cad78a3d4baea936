// Redraws of one ink panel holding a 2000-point stroke, at device pixel ratio 2 (goal: 2 ms): the
// whole panel as a fading frame repaints it, and the newest segment as live drawing repaints it, and
// the panel's new shape at each point where no compositor runs.
#include "Pemblit/Ink/InkGeometry.h"
#include "Pemblit/Ink/InkOverlay.h"
#include "Pemblit/Ink/InkPanel.h"
#include "OffscreenBenchmarks.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

using namespace Pemblit;

namespace {

const QRectF display(0, 0, 1280, 800);

QPointF wave(int i) { return {100 + i * 0.5, 400 + 200 * std::sin(i / 40.0)}; }

void fill(InkOverlay& overlay, int points)
{
    overlay.clock = [] { return 1e12; };
    overlay.book.setPen(QStringLiteral("r1"), 1e12);
    overlay.book.begin(wave(0), 1, display, 1e12);
    for (int i = 1; overlay.book.strokes.back().points.size() < size_t(points); ++i)
        overlay.book.extend(wave(i));
}

void repaint(InkPanel& panel, QImage& canvas, const QRectF& area)
{
    QPainter painter(&canvas);
    painter.setClipRect(area);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    panel.drawInk(painter, area);
}

void BM_InkPanelRedraw2000Points(benchmark::State& state)
{
    InkOverlay overlay;
    fill(overlay, 2000);
    overlay.book.end(1e12 + 5000);
    InkPanel panel(&overlay, 1, display);
    QImage canvas(2560, 1600, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    repaint(panel, canvas, display); // the first paint renders the stroke once
    for (auto _ : state) {
        repaint(panel, canvas, display);
        benchmark::DoNotOptimize(canvas.constBits());
    }
    canvas.save(QStringLiteral(PEMBLIT_BINARY_DIR "/ink-redraw-bench.png"));
}
BENCHMARK(BM_InkPanelRedraw2000Points)->Unit(benchmark::kMillisecond);

void BM_InkPanelLiveTip2000Points(benchmark::State& state)
{
    InkOverlay overlay;
    fill(overlay, 2000);
    InkPanel panel(&overlay, 1, display);
    QImage canvas(2560, 1600, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    repaint(panel, canvas, display);
    int i = 4000;
    for (auto _ : state) {
        overlay.book.extend(wave(++i));
        const auto& points = overlay.book.strokes.back().points;
        const InkPoints tail(points.end() - 3, points.end());
        repaint(panel, canvas, InkGeometry::bounds(tail).adjusted(-4, -4, 4, 4));
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_InkPanelLiveTip2000Points)->Unit(benchmark::kMillisecond);

// Without a compositor the panel is shaped to its ink at every new point: the new shape of a panel
// holding a 2000-point stroke (here no compositor runs, so the panels are shaped).
void BM_InkPanelShapeLiveTip2000Points(benchmark::State& state)
{
    InkOverlay overlay;
    fill(overlay, 2000);
    InkPanel panel(&overlay, 1, display);
    panel.refreshShape();
    int i = 4000;
    for (auto _ : state) {
        overlay.book.extend(wave(++i));
        panel.refreshShape();
        benchmark::DoNotOptimize(panel.mask());
    }
    state.counters["rects"] = double(panel.mask().rectCount());
}
BENCHMARK(BM_InkPanelShapeLiveTip2000Points)->Unit(benchmark::kMillisecond);

// Without the tiles: the whole smoothed path stroked again, as a plain repaint would.
void BM_StrokePath2000Points(benchmark::State& state)
{
    InkPoints points;
    for (int i = 0; i < 2000; ++i)
        points.push_back(wave(i));
    QImage canvas(2560, 1600, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    for (auto _ : state) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(InkGeometry::color(), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(InkGeometry::path(points));
    }
}
BENCHMARK(BM_StrokePath2000Points)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
