// Recognising all the text of a dense 1280 × 800 screenshot (goal: 350 ms), beside the JPEG encoding
// as a capture runs it, and the tesseract command on the same image for comparison.
#include "Pemblit/ScreenCapture/ScreenCapture.h"
#include "Pemblit/ScreenCapture/TextRecognition.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <future>
#include <unistd.h>

using namespace Pemblit;

namespace {

// Every text drawn on the dense screen, in drawing order.
std::vector<QString>& drawnTexts()
{
    static std::vector<QString> texts;
    return texts;
}

// A busy screen: a sidebar, a toolbar, two columns of paragraphs in three text sizes.
const QImage& denseScreen()
{
    static const QImage image = [] {
        QImage img(1280, 800, QImage::Format_RGB32);
        img.fill(QColor(248, 248, 248));
        QPainter p(&img);
        QFont font(QStringLiteral("DejaVu Sans"));
        const char* words[] = {"project", "settings", "window", "review", "commit", "branch", "select", "editor",
                               "preview", "button", "title", "layout", "change", "update", "search", "report"};
        int seed = 7;
        auto next = [&] { return (seed = seed * 1103515245 + 12345) >> 16 & 0x7fff; };
        p.fillRect(0, 0, 1280, 36, QColor(230, 230, 235));
        font.setPixelSize(14);
        p.setFont(font);
        p.setPen(QColor(40, 40, 40));
        auto draw = [&](int x, int y, const QString& text) {
            p.drawText(x, y, text);
            drawnTexts().push_back(text);
        };
        for (int x = 12; x < 1200; x += 110)
            draw(x, 24, QString::fromLatin1(words[next() % 16]));
        p.fillRect(0, 36, 200, 764, QColor(236, 238, 242));
        for (int y = 64; y < 790; y += 24)
            draw(16, y, QStringLiteral("%1 %2").arg(words[next() % 16], words[next() % 16]));
        for (int column = 0; column < 2; ++column) {
            int y = 70;
            for (int block = 0; y < 780; ++block) {
                const int size = block % 3 == 0 ? 18 : (block % 3 == 1 ? 13 : 15);
                font.setPixelSize(size);
                font.setBold(block % 3 == 0);
                p.setFont(font);
                const int lines = block % 3 == 0 ? 1 : 4;
                for (int l = 0; l < lines && y < 780; ++l) {
                    QString line;
                    while (line.size() < (size < 15 ? 58 : 48))
                        line += QString::fromLatin1(words[next() % 16]) + ' ';
                    draw(230 + column * 530, y, line.trimmed());
                    y += size + 8;
                }
                y += 12;
            }
        }
        return img;
    }();
    return image;
}

long residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// CPU time of every thread of the process, in milliseconds.
double processCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// What the first capture's recognition adds to the resident memory (goal: at most 40 MB): right after
// it, while its engines wait for the next capture, and once they are released. Runs first, before any
// engine exists.
void BM_FirstCaptureResident(benchmark::State& state)
{
    const QImage& image = denseScreen();
    ScreenCapture::screenshot(image, {}, QRectF(0, 0, 1280, 800)); // the encoder's own first use
    const long before = residentKilobytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextRecognition::textLines(image, false));
    const long after = residentKilobytes();
    TextRecognition::releaseIdleEngines(std::chrono::steady_clock::now() + std::chrono::hours(1));
    const long released = residentKilobytes();
    state.counters["addedMB"] = double(after - before) / 1024;
    state.counters["releasedMB"] = double(released - before) / 1024;
}
BENCHMARK(BM_FirstCaptureResident)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_RecogniseDenseScreen(benchmark::State& state)
{
    const QImage& image = denseScreen();
    TextRecognition::textLines(image, false); // loads the engines once
    size_t lines = 0;
    const double cpuBefore = processCpuMilliseconds();
    for (auto _ : state) {
        auto recognised = std::async(std::launch::async, [&] { return TextRecognition::textLines(image, false); });
        auto jpeg = ScreenCapture::screenshot(image, {}, QRectF(0, 0, 1280, 800));
        lines = recognised.get().size();
        benchmark::DoNotOptimize(jpeg);
    }
    // Recognition and encoding together, on all threads.
    state.counters["cpuMs"] = (processCpuMilliseconds() - cpuBefore) / double(state.iterations());
    state.counters["lines"] = double(lines);
    state.counters["engines"] = TextRecognition::stripCount(image);
}
BENCHMARK(BM_RecogniseDenseScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_TesseractCommand(benchmark::State& state)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (program.isEmpty()) {
        state.SkipWithError("the tesseract command is not installed");
        return;
    }
    const QString path = QDir::temp().filePath(QStringLiteral("pemblit-dense-screen.png"));
    denseScreen().save(path);
    for (auto _ : state) {
        QProcess run;
        run.start(program, {path, QStringLiteral("stdout")});
        run.waitForFinished(60000);
        benchmark::DoNotOptimize(run.readAllStandardOutput());
    }
    QFile::remove(path);
}
BENCHMARK(BM_TesseractCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    if (argc > 1 && QString::fromLocal8Bit(argv[argc - 1]) == QLatin1String("--save-image")) {
        denseScreen().save(QStringLiteral(PEMBLIT_BINARY_DIR "/dense-screen.png"));
        --argc;
    }
    // --words FILE: the recognised lines, one a line, for comparing the words of two builds, and
    // the drawn ones in FILE.drawn.
    if (argc > 2 && QString::fromLocal8Bit(argv[argc - 2]) == QLatin1String("--words")) {
        const QString path = QString::fromLocal8Bit(argv[argc - 1]);
        QFile out(path), drawn(path + QStringLiteral(".drawn"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            for (const TextLine& line : TextRecognition::textLines(denseScreen(), false))
                out.write(line.text.toUtf8() + '\n');
        if (drawn.open(QIODevice::WriteOnly | QIODevice::Truncate))
            for (const QString& text : drawnTexts())
                drawn.write(text.toUtf8() + '\n');
        argc -= 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
