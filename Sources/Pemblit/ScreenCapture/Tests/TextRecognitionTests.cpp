/*
 * Draws known text into images with Qt and checks what TextRecognition reads back: the text, the
 * word boxes, the line breaks and how many engines stay idle afterwards. render() both paints the
 * lines and measures each word, so the measured boxes serve as the expected values. The engine
 * pool is shared by the whole process, so a test that counts idle engines starts from whatever
 * earlier reads left there. The last two tests need no drawn text: one feeds empty images, the
 * other orders hand-made boxes.
 */
#include "Pemblit/ScreenCapture/TextRecognition.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "AppSupport/TestApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Pemblit;

namespace {

// A drawn word and where its ink lies, in image pixels. render() appends these line by line, left
// to right, and the tests rely on that order.
struct Placed {
    QString text;
    QRect box; // the ink's bounding box
};

// Renders lines of text in DejaVu Sans on white and reports where each word landed.
QImage render(QSize size, const std::vector<std::pair<QPoint, QString>>& lines, int pixelSize,
              std::vector<Placed>* words = nullptr)
{
    // QFont and text painting need a running QGuiApplication, so this comes before both.
    testApplication();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    const QFontMetrics metrics(font);
    for (const auto& [origin, text] : lines) {
        painter.drawText(origin, text);
        if (!words)
            continue;
        int x = origin.x();
        // tightBoundingRect() is relative to the pen position on the baseline, so each box is
        // moved to the word's own x and the line's y. The pen then advances by the word and its
        // space. Words must be parted by single spaces: a double one would add an empty word.
        for (const QString& w : text.split(' ')) {
            words->push_back({w, metrics.tightBoundingRect(w).translated(x, origin.y())});
            x += metrics.horizontalAdvance(w + ' ');
        }
    }
    return image;
}

} // namespace

TEST(TextRecognition, ReadsRenderedWordsWithTheirBoxes)
{
    std::vector<Placed> placed;
    const QImage image = render({900, 260},
                                {{{20, 40}, "Open the settings panel"},
                                 {{20, 100}, "Rename this button to Continue"},
                                 {{420, 200}, "Deadline tomorrow"}},
                                15, &placed);
    image.save(QStringLiteral(PEMBLIT_BINARY_DIR "/ocr-words.png"));
    const std::vector<TextLine> lines = TextRecognition::textLines(image, true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Open the settings panel");
    EXPECT_EQ(lines[1].text, "Rename this button to Continue");
    EXPECT_EQ(lines[2].text, "Deadline tomorrow");
    std::vector<TextLine::Word> words;
    for (const TextLine& l : lines)
        words.insert(words.end(), l.words.begin(), l.words.end());
    // Four, five and two words make eleven. The loop indexes both lists with one counter, so a
    // differing count must stop the test here.
    ASSERT_EQ(words.size(), placed.size());
    for (size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(placed[i].text.toStdString());
        EXPECT_EQ(words[i].text, placed[i].text);
        // As a QRectF, right() means left + width, as it does in the recognised boxes;
        // QRect::right() is one pixel less.
        const QRectF expected(placed[i].box);
        EXPECT_NEAR(words[i].rect.left(), expected.left(), 3);
        EXPECT_NEAR(words[i].rect.right(), expected.right(), 3);
        EXPECT_NEAR(words[i].rect.center().y(), expected.center().y(), 4);
    }
    EXPECT_TRUE(lines[0].rect.contains(words[0].rect.center()));
    // Without words asked for, the lines come alone.
    EXPECT_TRUE(TextRecognition::textLines(image, false)[0].words.empty());
}

// A line that starts with something the recogniser cannot read (a smudge, a small icon) is still a
// line of its own, not the tail of the line above.
TEST(TextRecognition, ALineStartingWithAWeakWordStaysItsOwnLine)
{
    struct Case {
        const char* name;
        std::function<void(QPainter&, QPoint)> lead; // drawn just left of the second line
    };
    const std::vector<Case> cases = {
        {"smudge",
         [](QPainter& p, QPoint at) {
             // With `at` at (20, 70) the strokes span x 20 to 35, just short of the text at x 40,
             // and y 58 to 72, level with the second line.
             p.setPen(QPen(QColor(70, 70, 70), 1.5));
             p.drawLine(at + QPoint(0, -12), at + QPoint(14, 2));
             p.drawLine(at + QPoint(3, 1), at + QPoint(12, -11));
             p.drawLine(at + QPoint(0, -5), at + QPoint(15, -6));
         }},
        {"icon",
         [](QPainter& p, QPoint at) {
             QImage icon(16, 14, QImage::Format_RGB32);
             for (int y = 0; y < icon.height(); ++y)
                 for (int x = 0; x < icon.width(); ++x) {
                     // A fixed pattern of grays from 30 to 229, the same on every run: pixel (0,
                     // 0) gives 30, (1, 0) gives 103 and (1, 1) gives 83.
                     const int v = ((x * 73 + y * 151) ^ (x * y * 29)) % 200 + 30;
                     icon.setPixel(x, y, qRgb(v, v, v));
                 }
             p.drawImage(at + QPoint(0, -12), icon);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = render({620, 140},
                              {{{40, 40}, "Open the settings panel"}, {{40, 70}, "Rename this button"},
                               {{40, 100}, "Deadline tomorrow"}},
                              15);
        {
            // The inner scope ends this painter before the image is saved and read.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            c.lead(painter, {20, 70});
        }
        image.save(QStringLiteral(PEMBLIT_BINARY_DIR "/ocr-weak-%1.png").arg(c.name));
        const std::vector<TextLine> lines = TextRecognition::textLines(image, true);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].text, "Open the settings panel");
        EXPECT_EQ(lines[1].text.toStdString(), "Rename this button");
        EXPECT_EQ(lines[2].text, "Deadline tomorrow");
        // Each line's box is its own: the first ends above the second's words.
        EXPECT_LT(lines[0].rect.bottom(), lines[1].words.front().rect.top());
        EXPECT_LT(lines[1].rect.bottom(), lines[2].words.front().rect.top());
    }
}

TEST(TextRecognition, KeepsWordsWholeAcrossStripBorders)
{
    // Tall enough to be read in strips; one line sits across every border between them.
    std::vector<std::pair<QPoint, QString>> lines;
    // Baselines run from 30 to 992, which makes 27 lines. Each carries its own y, so a lost,
    // repeated or misplaced line shows up in the comparison by index.
    for (int y = 30; y < 1000; y += 37)
        lines.push_back({{30, y}, QStringLiteral("Line %1 says quick brown foxes jump").arg(y)});
    const QImage image = render({700, 1000}, lines, 14);
    // At 700,000 pixels the image is over minLayoutArea, so it goes through the layout pass. That
    // also takes more than one engine, hence at least three cores, as engineCount() leaves one
    // free.
    ASSERT_GT(TextRecognition::stripCount(image), 1);
    const std::vector<TextLine> found = TextRecognition::textLines(image, true);
    ASSERT_EQ(found.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(found[i].text, lines[i].second);
}

TEST(TextRecognition, LargeImagesAreReadInPiecesWithBoxesInTheImage)
{
    // Two columns and a footer: cut into pieces, each read on its own, boxes mapped back.
    std::vector<Placed> placed;
    std::vector<std::pair<QPoint, QString>> lines;
    for (int y = 40; y < 560; y += 40) {
        lines.push_back({{30, y}, QStringLiteral("Left %1 brown foxes").arg(y)});
        // The right column sits 13 pixels lower, so the baselines of the two columns never line
        // up.
        lines.push_back({{560, y + 13}, QStringLiteral("Right %1 lazy dogs").arg(y)});
    }
    lines.push_back({{300, 620}, "Footer stays whole"});
    const QImage image = render({1000, 660}, lines, 15, &placed);
    ASSERT_GT(TextRecognition::stripCount(image), 1);
    const std::vector<TextLine> found = TextRecognition::textLines(image, true);

    // Lines come back piece by piece, so their order across the columns depends on the layout;
    // they are looked up by text instead. The pointers stay valid because `found` does not change.
    std::map<QString, const TextLine*> byText;
    for (const TextLine& l : found)
        byText[l.text] = &l;
    // Walks `placed` in drawing order across all lines. The word count asserted for each line
    // keeps it in step: "Left 40 brown foxes" has three spaces and so uses four entries.
    size_t w = 0;
    for (const auto& [origin, text] : lines) {
        SCOPED_TRACE(text.toStdString());
        auto it = byText.find(text);
        ASSERT_NE(it, byText.end());
        const TextLine& line = *it->second;
        ASSERT_EQ(line.words.size(), size_t(text.count(' ') + 1));
        for (const TextLine::Word& word : line.words) {
            const QRectF expected(placed[w++].box);
            EXPECT_NEAR(word.rect.left(), expected.left(), 3);
            EXPECT_NEAR(word.rect.right(), expected.right(), 3);
            EXPECT_NEAR(word.rect.center().y(), expected.center().y(), 4);
        }
    }
    // The map folds lines of equal text into one, so only this count reveals duplicates or extra
    // lines.
    EXPECT_EQ(found.size(), lines.size());
}

// Engines stay for the captures that follow each other while the person speaks, and go once unused for
// a few seconds; the next recognition loads one again.
TEST(TextRecognition, IdleEnginesAreReleasedAfterAFewSeconds)
{
    const QImage image = render({400, 60}, {{{20, 40}, "Open the settings panel"}}, 15);
    ASSERT_EQ(TextRecognition::textLines(image, false).size(), 1u);
    // Taken after the read has returned, so no engine's idle time starts later than this. Passing
    // later times to releaseIdleEngines() then stands in for waiting: one second is under the
    // pool's limit of five, six is over it.
    const auto now = std::chrono::steady_clock::now();
    const int idle = TextRecognition::idleEngines();
    EXPECT_GE(idle, 1);
    TextRecognition::releaseIdleEngines(now + std::chrono::seconds(1));
    EXPECT_EQ(TextRecognition::idleEngines(), idle);
    TextRecognition::releaseIdleEngines(now + std::chrono::seconds(6));
    EXPECT_EQ(TextRecognition::idleEngines(), 0);
    // The pool is empty now, so take() has to create and set up a new engine.
    const std::vector<TextLine> again = TextRecognition::textLines(image, false);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].text, "Open the settings panel");
}

// A large image is read by several engines, but only a few stay loaded afterwards (each holds about
// 13 MB); the next large image is read as well with the engines loaded again.
TEST(TextRecognition, FewEnginesStayAfterALargeImage)
{
    std::vector<std::pair<QPoint, QString>> lines;
    for (int y = 30; y < 1000; y += 37)
        lines.push_back({{30, y}, QStringLiteral("Row %1 holds seven plain words here").arg(y)});
    const QImage image = render({700, 1000}, lines, 14);
    // The pool keeps two engines, so only a read by three or more has any to drop.
    if (TextRecognition::stripCount(image) <= 2)
        GTEST_SKIP() << "too few cores to read in more than two pieces";
    // An hour ahead, every idle engine is overdue: the first round starts with an empty pool, the
    // second with what the first left warm.
    TextRecognition::releaseIdleEngines(std::chrono::steady_clock::now() + std::chrono::hours(1));
    for (int round = 0; round < 2; ++round) {
        const std::vector<TextLine> found = TextRecognition::textLines(image, false);
        ASSERT_EQ(found.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(found[i].text, lines[i].second);
        // The workers are joined before textLines() returns, so the engines have been given back
        // by now. A range is checked because one that finished early may already have been
        // released as idle.
        EXPECT_GE(TextRecognition::idleEngines(), 1);
        EXPECT_LE(TextRecognition::idleEngines(), 2);
    }
}

TEST(TextRecognition, NothingToReadGivesNoLines)
{
    // A null image returns before an engine is taken; the blank one below is really read, in one
    // pass.
    EXPECT_TRUE(TextRecognition::textLines(QImage(), true).empty());
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(TextRecognition::textLines(blank, true).empty());
}

TEST(TextRecognition, CentralOrdersByDistanceFromTheCentreStably)
{
    // Distance runs from the centre (50, 50) to the nearest point of a box, and is 0 inside it.
    // "left tie" ends at x 40 and "right tie" starts at 60, so both are 10 away and keep their
    // input order; "far" is 40 off on both axes, about 56.6.
    const std::vector<TextLine> lines = {
        {"far", QRectF(0, 0, 10, 10), {}},
        {"left tie", QRectF(30, 45, 10, 10), {}},
        {"centre", QRectF(45, 45, 10, 10), {}},
        {"right tie", QRectF(60, 45, 10, 10), {}},
    };
    QStringList order;
    for (const TextLine& l : TextRecognition::central(lines, QSizeF(100, 100)))
        order << l.text;
    EXPECT_EQ(order, (QStringList{"centre", "left tie", "right tie", "far"}));
}
