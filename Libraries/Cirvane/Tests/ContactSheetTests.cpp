/*
 * Draws every voice ring type through the real engine in each listed state, theme and mood, and
 * checks that enough pixels differ from the backdrop. Each cell is rendered on its own into a
 * small image by render(), counted by changedPixels(), then copied into one large sheet that is
 * saved as a PNG. The check catches empty pictures, not wrong ones; judging the look is left to
 * whoever opens the sheet.
 */
#include "Cirvane/VoiceRing.h"

#include "Vocarn/View/OrbEngine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cmath>

using namespace Cirvane;
using namespace Vocarn;

namespace {

// In logical units; with the ratio of 2 a cell covers 320 × 320 pixels.
constexpr double side = 160;
constexpr int ratio = 2;

struct Cell {
    VoiceRingType type;
    VoiceState state;
    bool dark;
    std::optional<VoiceMood> mood;
    std::optional<double> direction;
};

QColor background(bool dark)
{
    return dark ? QColor(18, 18, 22) : QColor(246, 246, 248);
}

// Half a second of a voice that swells and fades, then the frame at its end, over the theme's backdrop.
QImage render(const Cell& cell)
{
    QImage image(static_cast<int>(side) * ratio, static_cast<int>(side) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // One engine serves all thirty frames of a cell, and each cell gets a new one, so nothing
    // carries over between cells.
    OrbEngine engine;
    OrbEngine::Input input;
    input.resolve = [type = cell.type](double size) { return VoiceRing::preset(type, size, 1, 1); };
    input.state = cell.state;
    double now = 0;
    // The source reads now by reference, so the loop must set it before each render. The level
    // starts at 0.35, peaks at 0.7 after about 0.22 seconds and ends near 0.27.
    input.source = VoiceSource::level([&now] { return 0.35 + 0.35 * std::sin(now * 7); });
    input.mood = cell.mood;
    input.direction = cell.direction;
    input.bounds = {0, 0};
    input.size = side;
    input.dark = cell.dark;
    for (int frame = 0; frame < 30; ++frame) {
        now = frame / 60.0;
        // Wipes the previous frame, so the returned image shows the last one alone. The painter is
        // made inside the loop so that it has ended before the next fill and before the return.
        image.fill(background(cell.dark));
        QPainter painter(&image);
        engine.render(painter, now, input);
    }
    return image;
}

int changedPixels(const QImage& image, const QColor& backdrop)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are added up: 9 in each makes 27 and counts, 8 in each
            // makes 24 and does not. Faint edges are thus left out.
            if (std::abs(c.red() - backdrop.red()) + std::abs(c.green() - backdrop.green())
                    + std::abs(c.blue() - backdrop.blue()) > 24)
                ++count;
        }
    return count;
}

} // namespace

// Every preset in every state, theme and mood draws a figure; the sheet is written for people to look at.
TEST(ContactSheet, EveryPresetStateThemeAndMoodDraws)
{
    const std::optional<VoiceMood> moods[] = {std::nullopt, VoiceMood::happy, VoiceMood::angry, VoiceMood::calm};
    const std::pair<VoiceState, std::optional<double>> states[] = {{VoiceState::idle, std::nullopt},
                                                                   {VoiceState::listening, std::nullopt},
                                                                   {VoiceState::speaking, 1.0},
                                                                   {VoiceState::processing, std::nullopt}};
    // Columns are two themes by four states, and rows are types by four moods. Eight rows hold two
    // types; a third would be drawn below the sheet's edge.
    const int columns = 8, rows = 8;
    const int cellPixels = static_cast<int>(side) * ratio;
    QImage sheet(columns * cellPixels, rows * cellPixels, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    int row = 0;
    for (VoiceRingType type : allVoiceRingTypes) {
        for (const auto& mood : moods) {
            int column = 0;
            for (bool dark : {true, false}) {
                for (const auto& [state, direction] : states) {
                    const Cell cell{type, state, dark, mood, direction};
                    QImage image = render(cell);
                    // The limit is about 2% of the cell's 102400 pixels. In the message a mood of
                    // 9 means that none was set.
                    EXPECT_GT(changedPixels(image, background(dark)), 2000)
                        << rawValue(type) << " " << rawValue(state) << (dark ? " dark" : " light") << " mood "
                        << (mood ? mood->valence : 9);
                    image.setDevicePixelRatio(1); // the sheet is in pixels
                    painter.drawImage(QPoint(column * cellPixels, row * cellPixels), image);
                    ++column;
                }
            }
            ++row;
        }
    }
    // The painter has to finish with the sheet before it is saved.
    painter.end();
    const QString folder = QStringLiteral(PEMBLIT_BINARY_DIR "/contact-sheets");
    // Saving does not create folders, so the path is made first.
    QDir().mkpath(folder);
    EXPECT_TRUE(sheet.save(folder + "/voice-ring.png"));
}
