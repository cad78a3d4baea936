#include "Pemblit/Previews/PngEncoder.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>

using Pemblit::PreviewRenderer::encodePng;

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
