#include "Glimmet/BandRaster.h"
#include "Glimmet/GlowBlur.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace Glimmet;

namespace {

// Three box passes each way, channel by channel, with clear pixels beyond the edges: the plain
// arithmetic the blur must keep to the last bit.
QImage referenceBlur(const QImage& source, int radius)
{
    const int w = source.width(), h = source.height(), box = 2 * radius + 1;
    std::vector<int> v(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                v[static_cast<std::size_t>((y * w + x) * 4 + c)] = (source.pixel(x, y) >> (8 * c)) & 0xff;
    auto pass = [&](bool horizontal) {
        std::vector<int> out(v.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int k = -radius; k <= radius; ++k) {
                        const int xx = horizontal ? x + k : x, yy = horizontal ? y : y + k;
                        if (xx >= 0 && xx < w && yy >= 0 && yy < h)
                            sum += v[static_cast<std::size_t>((yy * w + xx) * 4 + c)];
                    }
                    out[static_cast<std::size_t>((y * w + x) * 4 + c)] = sum / box;
                }
        v = out;
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QRgb p = 0;
            for (int c = 0; c < 4; ++c)
                p |= static_cast<QRgb>(v[static_cast<std::size_t>((y * w + x) * 4 + c)]) << (8 * c);
            out.setPixel(x, y, p);
        }
    return out;
}

int radiusFor(double sigma)
{
    return std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
}

} // namespace

// Ink at the edges, single pixels, saturated sums and radii wider than the image: the blur equals the
// plain box arithmetic everywhere, including clear rows and columns it skips.
TEST(GlowBlur, MatchesPlainBoxPassesToTheBit)
{
    struct Case {
        int w, h;
        double sigma;
        const char* ink;
    };
    const Case cases[] = {{37, 23, 2, "noise"}, {40, 30, 2, "sparse"}, {9, 7, 6, "sparse"},  {1, 12, 1.5, "noise"},
                          {25, 1, 3, "noise"},  {30, 20, 1, "white"},  {64, 18, 2.4, "strip"}};
    std::mt19937 random(7);
    for (const Case& c : cases) {
        QImage image(c.w, c.h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const std::string ink = c.ink;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const bool inked = ink == "noise" || ink == "white" || (ink == "sparse" && random() % 29 == 0)
                                   || (ink == "strip" && std::abs(y - 9 - static_cast<int>(6 * std::sin(x * 0.2))) < 3);
                if (!inked)
                    continue;
                const int a = ink == "white" ? 255 : static_cast<int>(random() % 256);
                image.setPixel(x, y, qRgba(static_cast<int>(random() % (a + 1)), static_cast<int>(random() % (a + 1)),
                                           static_cast<int>(random() % (a + 1)), a));
            }
        const QImage expected = referenceBlur(image, radiusFor(c.sigma));
        blurImage(image, c.sigma);
        EXPECT_EQ(image, expected) << c.w << "x" << c.h << " sigma " << c.sigma << " " << c.ink;
    }
}

TEST(GlowBlur, BelowHalfAPixelNothingChanges)
{
    QImage image(5, 5, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(2, 2, qRgba(10, 20, 30, 255));
    const QImage before = image;
    blurImage(image, 0.49);
    EXPECT_EQ(image, before);
}

// The band's layers keep only the pixels whose blurred ink can land in the view: no pixel's ink may
// land further away than the blur says (and for the narrowest box, it lands just that far).
TEST(GlowBlur, InkSpreadsAsFarAsTheBlurSays)
{
    EXPECT_EQ(blurSpread(0.49), 0);
    for (double sigma : {0.5, 1.0, 1.5, 2.4, 6.0}) {
        const int size = 61, centre = 30;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setPixel(centre, centre, qRgba(255, 255, 255, 255));
        blurImage(image, sigma);
        int reach = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    reach = std::max({reach, std::abs(x - centre), std::abs(y - centre)});
        EXPECT_LE(reach, blurSpread(sigma)) << sigma;
        if (sigma == 1.0) {
            EXPECT_EQ(reach, blurSpread(sigma));
        }
    }
}

// The band's strokes: aliased round-capped, round-joined lines laid over one another like a
// painter's with antialiasing off, to within a pixel along their edges; also along a line of points
// far closer than a pixel, as the band's are on its coarse layers, with a sharp turn among them.
TEST(BandRaster, StrokesLikeAnAliasedPainter)
{
    std::vector<QPointF> dense;
    for (int i = 0; i <= 56; ++i) {
        const double x = 2 + 52.0 * i / 56;
        dense.emplace_back(x, x < 30 ? 30 - 0.02 * (x - 2) * (x - 2) : 14.3 + 0.5 * (x - 30));
    }
    const std::vector<QPointF> lines[] = {{{4, 30}, {20, 12}, {40, 14}, {52, 34}}, dense};
    for (const std::vector<QPointF>& line : lines) {
        SCOPED_TRACE(line.size());
        const QPointF offset(1.5, -2);
        const std::vector<BandRaster::Pass> passes{{14, QColor(255, 70, 80, 90)}, {6, QColor(80, 140, 255, 200)}};
        const double ppp = 1.5;
        BandRaster raster(QSize(96, 72), QPointF(-4, -6), ppp);
        raster.stroke(line, offset, passes);
        const QImage ours = raster.image();

        QImage painted(96, 72, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        QPainter p(&painted);
        p.scale(ppp, ppp);
        p.translate(4, 6);
        QPolygonF polygon;
        for (const QPointF& point : line)
            polygon << point + offset;
        for (const auto& pass : passes) {
            p.setPen(QPen(pass.colour, pass.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(polygon);
        }
        p.end();

        int differing = 0, inked = 0;
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 96; ++x) {
                const QRgb a = ours.pixel(x, y), b = painted.pixel(x, y);
                inked += qAlpha(b) > 0;
                if (std::abs(qAlpha(a) - qAlpha(b)) > 2 || std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qBlue(a) - qBlue(b)) > 2)
                    ++differing;
            }
        ASSERT_GT(inked, 1500);
        // Only pixels whose centres sit on an outline may fall the other way.
        EXPECT_LT(differing, inked / 25);
    }
}

// The fade at the band's ends: clear outside the band, rising over the first and last part.
TEST(BandRaster, EndsFadeAlongTheBand)
{
    BandRaster raster(QSize(100, 4), QPointF(0, 0), 1);
    raster.stroke({{0, 2}, {100, 2}}, {}, {{8, QColor(255, 255, 255)}});
    raster.fadeEnds(10, 90, 0.25);
    const QImage image = raster.image();
    EXPECT_EQ(qAlpha(image.pixel(5, 2)), 0);
    EXPECT_EQ(qAlpha(image.pixel(95, 2)), 0);
    EXPECT_EQ(qAlpha(image.pixel(50, 2)), 255);
    EXPECT_NEAR(qAlpha(image.pixel(19, 2)), 255 * 9.5 / 20, 1.5);
    EXPECT_NEAR(qAlpha(image.pixel(80, 2)), 255 * 9.5 / 20, 1.5);
}
