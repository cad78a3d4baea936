#include "Pemblit/Previews/PngEncoder.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

using Pemblit::PreviewRenderer::encodePng;
using Pemblit::PreviewRenderer::Pending;

namespace {

// A pattern with every channel varying, partly transparent, so that any byte out of place shows.
QImage pattern(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, (x + y) % 256, (x * y) % 3 == 0 ? 255 : (x * 31 + y) % 256));
    return image.convertToFormat(format);
}

// Rows whose pixels differ from the pattern's, after a round trip through PNG.
int wrongRows(const QByteArray& png, const QImage& expected)
{
    QImage decoded;
    if (!decoded.loadFromData(png, "PNG") || decoded.size() != expected.size())
        return -1;
    const QImage actual = decoded.convertToFormat(QImage::Format_ARGB32);
    int wrong = 0;
    for (int y = 0; y < expected.height(); ++y)
        wrong += std::memcmp(actual.constScanLine(y), expected.constScanLine(y), size_t(expected.width()) * 4) != 0;
    return wrong;
}

} // namespace

TEST(PngEncoder, DecodesToTheSamePixels)
{
    struct Case {
        int width, height;
        QImage::Format format;
    };
    // One strip, several strips with rows left over, and the premultiplied form the views draw in.
    const Case cases[] = {
        {1, 1, QImage::Format_ARGB32},
        {37, 63, QImage::Format_ARGB32},
        {301, 257, QImage::Format_ARGB32},
        {640, 1001, QImage::Format_ARGB32_Premultiplied},
    };
    for (const Case& c : cases) {
        const QImage image = pattern(c.width, c.height, c.format);
        const QByteArray png = encodePng(image);
        ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n")) << c.width << "x" << c.height;
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(png, "PNG")) << c.width << "x" << c.height;
        ASSERT_EQ(decoded.size(), image.size());
        // Straight colours come back exactly; premultiplied ones within the rounding of one division.
        const int tolerance = c.format == QImage::Format_ARGB32_Premultiplied ? 1 : 0;
        const QImage expected = image.convertToFormat(QImage::Format_ARGB32);
        const QImage actual = decoded.convertToFormat(QImage::Format_ARGB32);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            const QRgb* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            const QRgb* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
            for (int x = 0; x < c.width; ++x)
                wrong += std::abs(qRed(e[x]) - qRed(a[x])) > tolerance || std::abs(qGreen(e[x]) - qGreen(a[x])) > tolerance ||
                         std::abs(qBlue(e[x]) - qBlue(a[x])) > tolerance || qAlpha(e[x]) != qAlpha(a[x]);
        }
        EXPECT_EQ(wrong, 0) << "pixels differ in " << c.width << "x" << c.height;
    }
}

TEST(PngEncoder, NullImageGivesNothing) { EXPECT_TRUE(encodePng(QImage()).isEmpty()); }

// An image finished while it is compressed: the rows of the band start blank and are drawn by
// the callback, which narrows the band as it goes. Every row must come out as finally drawn,
// whichever strips were compressed first.
TEST(PngEncoder, RowsDrawnWhileCompressingComeOutAsDrawn)
{
    struct Case {
        int top, bottom;                        // the band still to draw, in rows
        std::vector<std::pair<int, int>> steps; // narrower bands reported after each part drawn
    };
    const Case cases[] = {
        {600, 1000, {{700, 1000}, {900, 1000}}}, // the middle, finished from the top down
        {0, 300, {{100, 300}}},                  // the top rows
        {0, 1120, {{0, 500}}},                   // everything, finished from the bottom up
        {0, 0, {}},                              // nothing left to draw
    };
    const QImage expected = pattern(900, 1120, QImage::Format_ARGB32);
    for (const Case& c : cases) {
        QImage image = expected.copy();
        for (int y = c.top; y < c.bottom; ++y)
            std::memset(image.scanLine(y), 0, size_t(image.bytesPerLine()));
        uchar* const bits = image.bits();
        const qsizetype line = image.bytesPerLine();
        auto draw = [&](int from, int to) {
            for (int y = from; y < to; ++y)
                std::memcpy(bits + y * line, expected.constScanLine(y), size_t(line));
        };
        int calls = 0;
        const QByteArray png = encodePng(image, c.top, c.bottom, [&](const Pending& stillPending) {
            ++calls;
            std::pair<int, int> band {c.top, c.bottom};
            for (const auto& next : c.steps) {
                // Draw what leaves the band, then report the narrower band.
                draw(band.first, next.first);
                draw(next.second, band.second);
                stillPending(next.first, next.second);
                band = next;
            }
            draw(band.first, band.second);
        });
        EXPECT_EQ(calls, 1) << c.top << "-" << c.bottom;
        EXPECT_EQ(wrongRows(png, expected), 0) << c.top << "-" << c.bottom;
    }
}

// A drawing that fails leaves no thread behind and no image: the failure reaches the caller.
TEST(PngEncoder, ADrawingThatThrowsEndsTheEncoding)
{
    const QImage image = pattern(300, 700, QImage::Format_ARGB32_Premultiplied);
    EXPECT_THROW(encodePng(image, 200, 500, [](const Pending&) { throw std::runtime_error("no paint"); }),
                 std::runtime_error);
}
