// One kit-sheet image without the settling wait, and the marks scene's capture work: the page
// drawn, five marks captured with text recognition, the two screenshots encoded.

#include "AppSupport/QuietModel.h"
#include "Pemblit/Previews/KitSheet.h"
#include "Pemblit/Previews/MarkFixture.h"
#include "Pemblit/Previews/PngEncoder.h"
#include "Pemblit/Previews/PreviewRenderer.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

namespace {

using namespace Pemblit;
using PreviewRenderer::MarkFixture;

void KitSheetImage(benchmark::State& state)
{
    // BENCHMARK_MAIN makes no Qt application, so each benchmark asks for one before it touches a
    // widget.
    testsupport::ensureOffscreenApplication();
    QTemporaryDir folder;
    for (auto _ : state) {
        // The sheet is built inside the timed loop because save takes ownership of it. The same
        // file name is used each time, and the folder goes away with QTemporaryDir.
        const bool saved = PreviewRenderer::save(std::make_unique<PreviewRenderer::KitSheet>(), PreviewRenderer::kitSize,
                                                 QStringLiteral("kits.png"), folder.path(), 0);
        if (!saved)
            state.SkipWithError("the kit sheet was not saved");
    }
}
BENCHMARK(KitSheetImage)->Unit(benchmark::kMillisecond);

// The same image split in its two halves: drawing the sheet (painted once, as the save without
// settling paints it), and encoding it as PNG. The save overlaps the two.
QImage drawnKitSheet()
{
    QWidget frame;
    // Lets show() run the usual polish and layout without a window appearing.
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.setFixedSize(PreviewRenderer::kitSize.toSize());
    // The frame is the parent and deletes the sheet when it goes out of scope.
    auto* sheet = new PreviewRenderer::KitSheet(&frame);
    sheet->resize(frame.size());
    // With updates off, the events handled after show() settle the layout without painting, so the
    // render below is the one paint that is measured.
    frame.setUpdatesEnabled(false);
    frame.show();
    QCoreApplication::processEvents();
    frame.setUpdatesEnabled(true);
    // Twice the pixels with a ratio of 2 keeps drawing in the frame's own units: a 400 by 300
    // frame gives an 800 by 600 image.
    QImage image(frame.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage has undefined contents, so it must be cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // DrawChildren alone leaves out the frame's own background, so parts the sheet does not cover
    // stay transparent.
    frame.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void KitSheetDrawing(benchmark::State& state)
{
    testsupport::ensureOffscreenApplication();
    for (auto _ : state)
        benchmark::DoNotOptimize(drawnKitSheet());
}
BENCHMARK(KitSheetDrawing)->Unit(benchmark::kMillisecond);

void KitSheetEncoding(benchmark::State& state)
{
    testsupport::ensureOffscreenApplication();
    // Drawn once ahead of the loop, so that the loop times encoding alone.
    const QImage image = drawnKitSheet();
    for (auto _ : state)
        benchmark::DoNotOptimize(PreviewRenderer::encodePng(image));
}
BENCHMARK(KitSheetEncoding)->Unit(benchmark::kMillisecond);

void MarksCapture(benchmark::State& state)
{
    testsupport::ensureOffscreenApplication();
    for (auto _ : state) {
        QImage screen = MarkFixture::screen();
        screen.setDevicePixelRatio(1);
        std::vector<InkStroke> all;
        int captured = 0;
        for (int n = 1; n <= MarkFixture::markCount; ++n) {
            const std::vector<InkStroke> mark = MarkFixture::strokes(n);
            // A mark joins the full list before its own capture, so the capture of mark 3 is given
            // the strokes of marks 1 to 3.
            all.insert(all.end(), mark.begin(), mark.end());
            if (auto fields = ScreenCapture::markCapture(screen, MarkFixture::display(), mark, all)) {
                ++captured;
                // The badge is written back to the strokes of this mark in the full list, where
                // later captures and the second screenshot find it.
                for (InkStroke& s : all)
                    if (s.number == n)
                        s.badge = fields->badge;
            }
        }
        benchmark::DoNotOptimize(ScreenCapture::screenshot(screen, {}, MarkFixture::display()));
        benchmark::DoNotOptimize(ScreenCapture::screenshot(screen, all, MarkFixture::display()));
        // A capture that gives no fields is not counted, so a run that did less work is reported
        // as an error.
        if (captured != MarkFixture::markCount)
            state.SkipWithError("a mark was not captured");
    }
}
BENCHMARK(MarksCapture)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
