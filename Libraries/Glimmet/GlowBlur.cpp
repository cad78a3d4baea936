#include "Glimmet/GlowBlur.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Glimmet {

namespace {

// One running-sum box pass over `count` pixels spaced `stride` apart. `scratch` holds the line
// with `radius` transparent pixels on each side, so the sums need no bounds checks.
void boxLine(std::uint32_t* line, int count, int stride, int radius, std::vector<std::uint32_t>& scratch)
{
    scratch.assign(static_cast<std::size_t>(count + 2 * radius + 1), 0u);
    std::uint32_t* padded = scratch.data() + radius;
    for (int i = 0; i < count; ++i)
        padded[i] = line[i * stride];
    const std::uint32_t width = static_cast<std::uint32_t>(2 * radius + 1);
    // Division by the box width as a fixed-point multiply.
    const std::uint64_t scale = (std::uint64_t(1) << 32) / width + 1;
    std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int i = -radius; i <= radius; ++i) {
        const std::uint32_t p = padded[i];
        s0 += p & 0xff;
        s1 += (p >> 8) & 0xff;
        s2 += (p >> 16) & 0xff;
        s3 += p >> 24;
    }
    for (int i = 0; i < count; ++i) {
        const auto div = [scale](std::uint32_t v) { return static_cast<std::uint32_t>((v * scale) >> 32); };
        line[i * stride] = div(s0) | (div(s1) << 8) | (div(s2) << 16) | (div(s3) << 24);
        const std::uint32_t add = padded[i + radius + 1], remove = padded[i - radius];
        s0 += (add & 0xff) - (remove & 0xff);
        s1 += ((add >> 8) & 0xff) - ((remove >> 8) & 0xff);
        s2 += ((add >> 16) & 0xff) - ((remove >> 16) & 0xff);
        s3 += (add >> 24) - (remove >> 24);
    }
}

// The vertical pass, row by row so memory is read in order: running sums for every column of
// a copy of the image.
void boxColumns(std::uint32_t* bits, int w, int h, int stride, int radius, std::vector<std::uint32_t>& copy,
                std::vector<std::uint32_t>& sums)
{
    copy.assign(bits, bits + static_cast<std::ptrdiff_t>(h) * stride);
    sums.assign(static_cast<std::size_t>(4 * w), 0u);
    const std::uint64_t scale = (std::uint64_t(1) << 32) / static_cast<std::uint32_t>(2 * radius + 1) + 1;
    auto row = [&](int y) -> const std::uint32_t* { return copy.data() + static_cast<std::ptrdiff_t>(y) * stride; };
    auto add = [&](int y, int sign) {
        if (y < 0 || y >= h)
            return;
        const std::uint32_t* r = row(y);
        std::uint32_t* s = sums.data();
        for (int x = 0; x < w; ++x, s += 4) {
            const std::uint32_t p = r[x];
            const std::uint32_t v[4] = {p & 0xff, (p >> 8) & 0xff, (p >> 16) & 0xff, p >> 24};
            for (int c = 0; c < 4; ++c)
                s[c] += sign > 0 ? v[c] : 0u - v[c];
        }
    };
    for (int y = -radius; y <= radius; ++y)
        add(y, 1);
    for (int y = 0; y < h; ++y) {
        std::uint32_t* out = bits + static_cast<std::ptrdiff_t>(y) * stride;
        const std::uint32_t* s = sums.data();
        for (int x = 0; x < w; ++x, s += 4) {
            const auto div = [scale](std::uint32_t v) { return static_cast<std::uint32_t>((v * scale) >> 32); };
            out[x] = div(s[0]) | (div(s[1]) << 8) | (div(s[2]) << 16) | (div(s[3]) << 24);
        }
        add(y + radius + 1, 1);
        add(y - radius, -1);
    }
}

} // namespace

void blurImage(QImage& image, double sigma)
{
    if (!(sigma >= 0.5) || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three boxes of this width approximate a Gaussian of the given sigma.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    const int radius = std::max(1, static_cast<int>(std::lround((ideal - 1) / 2)));
    const int w = image.width(), h = image.height();
    auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    std::vector<std::uint32_t> scratch, sums;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxLine(bits + y * stride, w, 1, radius, scratch);
        boxColumns(bits, w, h, stride, radius, scratch, sums);
    }
}

} // namespace Glimmet
