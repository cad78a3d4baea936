#include "Pemblit/ScreenCapture/TextRecognitionLayout.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "AppSupport/TestApplication.h"

#include <gtest/gtest.h>

using namespace Pemblit;

namespace {

// A screen-like fixture: a sidebar of a slightly darker shade, a title bar, and two columns of
// paragraphs. Reports each drawn word's ink box.
QImage screen(std::vector<QRect>& words)
{
    testApplication();
    QImage image(1000, 600, QImage::Format_RGB32);
    image.fill(QColor(248, 248, 248));
    QPainter p(&image);
    p.fillRect(0, 0, 180, 600, QColor(236, 238, 242));
    p.fillRect(180, 0, 820, 30, QColor(230, 230, 235));
    QFont font(QStringLiteral("DejaVu Sans"));
    p.setPen(QColor(40, 40, 40));
    auto draw = [&](int x, int y, int size, const QString& text) {
        font.setPixelSize(size);
        p.setFont(font);
        p.drawText(x, y, text);
        const QFontMetrics m(font);
        for (const QString& w : text.split(' ')) {
            words.push_back(m.tightBoundingRect(w).translated(x, y));
            x += m.horizontalAdvance(w + ' ');
        }
    };
    draw(200, 20, 13, "File Edit View Window Help");
    for (int y = 60; y < 580; y += 22)
        draw(12, y, 13, QStringLiteral("Item %1 here").arg(y));
    for (int column = 0; column < 2; ++column)
        for (int y = 70; y < 580; y += 21)
            draw(200 + column * 400, y, y % 3 ? 13 : 16, "quick brown foxes jump over lazy dogs");
    return image.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

TEST(TextRecognitionLayout, PiecesHoldEveryWordWholeAndNeverOverlap)
{
    std::vector<QRect> words;
    const QImage gray = screen(words);
    const std::vector<QRect> pieces = TextRecognitionLayout::pieces(gray, 24);

    QImage shown = gray.convertToFormat(QImage::Format_RGB32);
    QPainter p(&shown);
    p.setPen(Qt::red);
    for (const QRect& r : pieces)
        p.drawRect(r.adjusted(0, 0, -1, -1));
    p.end();
    shown.save(QStringLiteral(PEMBLIT_BINARY_DIR "/ocr-layout.png"));

    // The fixture has gutters and line gaps enough for many pieces.
    EXPECT_GE(pieces.size(), 12u);
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t j = i + 1; j < pieces.size(); ++j)
            EXPECT_FALSE(pieces[i].intersects(pieces[j])) << i << " and " << j;
    for (const QRect& w : words) {
        int holding = 0;
        for (const QRect& r : pieces) {
            EXPECT_TRUE(r.contains(w) || !r.intersects(w)) << "a word is cut by a piece's border";
            holding += r.contains(w);
        }
        EXPECT_EQ(holding, 1);
    }
}

TEST(TextRecognitionLayout, ReadingOrderAndWhatIsNotText)
{
    testApplication();
    QImage image(400, 400, QImage::Format_Grayscale8);
    image.fill(255);
    EXPECT_TRUE(TextRecognitionLayout::pieces(image, 8).empty()) << "nothing drawn";
    {
        // Panels of close shades only: no ink.
        QPainter p(&image);
        p.fillRect(0, 0, 200, 400, QColor(236, 236, 236));
        p.fillRect(0, 0, 400, 40, QColor(242, 242, 242));
    }
    EXPECT_TRUE(TextRecognitionLayout::pieces(image, 8).empty()) << "panel edges";
    {
        QPainter p(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        p.setFont(font);
        p.setPen(Qt::black);
        for (int y = 80; y < 400; y += 40)
            p.drawText(20, y, QStringLiteral("line %1").arg(y));
    }
    // Pieces are about the image's area over the count asked for: small enough to part the lines.
    const std::vector<QRect> pieces = TextRecognitionLayout::pieces(image, 40);
    ASSERT_GT(pieces.size(), 2u);
    for (size_t i = 1; i < pieces.size(); ++i)
        EXPECT_GT(pieces[i].top(), pieces[i - 1].bottom());
    // One piece asked for: the text's bounds and margin, in one pass.
    ASSERT_EQ(TextRecognitionLayout::pieces(image, 1).size(), 1u);
    EXPECT_TRUE(TextRecognitionLayout::pieces(image, 1)[0].contains(pieces.front().united(pieces.back())));
}
