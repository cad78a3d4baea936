#include "Glimmet/GlowBlur.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Glimmet {

namespace {

// The loops below work on the image as bytes, four channels a pixel, so the compiler can run them
// many channels at a time. A box sum of w pixels is divided as floor((sum + 0.5) / w) in float,
// which is exact for any sum of bytes: the fraction it adds is far above float's error.

// One box pass along a row of a narrow box: each output the sum of its 2 × radius + 1 neighbours,
// read from a copy of the row widened to 16 bits and padded with clear pixels, divided as whole
// numbers (the same floor). Loops of known length the compiler runs many channels at a time.
template <int radius>
void narrowBoxRow(std::uint8_t* row, int width, std::vector<std::uint16_t>& padded)
{
    const int pad = 4 * radius, n = 4 * width;
    padded.resize(static_cast<std::size_t>(n + 2 * pad));
    std::uint16_t* __restrict b = padded.data();
    std::fill(b, b + pad, std::uint16_t(0));
    std::fill(b + pad + n, b + n + 2 * pad, std::uint16_t(0));
    std::copy(row, row + n, b + pad);
    std::uint8_t* __restrict out = row;
    for (int j = 0; j < n; ++j) {
        std::uint16_t sum = 0;
        for (int k = 0; k <= 2 * radius; ++k)
            sum = static_cast<std::uint16_t>(sum + b[j + 4 * k]);
        out[j] = static_cast<std::uint8_t>(sum / (2 * radius + 1));
    }
}

// One box pass along a row: prefix sums over the row padded with `radius` clear pixels each side,
// then each output is the difference of two of them. Narrow boxes sum their neighbours instead:
// the prefix sums run one pixel after another.
void boxRow(std::uint8_t* row, int width, int radius, float inverse, std::vector<std::int32_t>& prefix,
            std::vector<std::uint16_t>& padded)
{
    switch (radius) {
    case 1:
        return narrowBoxRow<1>(row, width, padded);
    case 2:
        return narrowBoxRow<2>(row, width, padded);
    case 3:
        return narrowBoxRow<3>(row, width, padded);
    default:
        break;
    }
    const int n = width + 2 * radius + 1; // prefix entries, in pixels
    prefix.resize(static_cast<std::size_t>(4 * n));
    std::int32_t* __restrict s = prefix.data();
    const int lead = 4 * (radius + 1);
    std::fill(s, s + lead, 0);
    std::int32_t c[4] = {0, 0, 0, 0};
    for (int m = 0; m < width; ++m)
        for (int k = 0; k < 4; ++k)
            s[lead + 4 * m + k] = c[k] += row[4 * m + k];
    for (int j = lead + 4 * width; j < 4 * n; ++j)
        s[j] = s[j - 4];
    const int span = 4 * (2 * radius + 1);
    for (int j = 0; j < 4 * width; ++j)
        row[j] = static_cast<std::uint8_t>(static_cast<int>((static_cast<float>(s[j + span] - s[j]) + 0.5f) * inverse));
}

// The part of a row that is not clear, inclusive; empty when hi < lo. Clear pixels stay clear
// under a box pass unless ink lies within its radius, so only these parts (grown by the radius
// each pass) are worked on.
struct Extent {
    int lo = 0, hi = -1;
};

// One box pass down the columns of a narrow box over `copy`, the image's rows with `radius` clear
// rows above and below: each output the sum of the 2 × radius + 1 copied rows around it.
template <int radius>
void narrowBoxColumns(std::uint8_t* bits, int height, std::ptrdiff_t stride, int n, const std::vector<Extent>& extents,
                      const std::uint8_t* copy)
{
    for (int y = 0; y < height; ++y) {
        const int from = 4 * extents[static_cast<std::size_t>(y)].lo, to = 4 * extents[static_cast<std::size_t>(y)].hi + 4;
        const std::uint8_t* __restrict rows = copy + static_cast<std::ptrdiff_t>(y) * n;
        std::uint8_t* __restrict out = bits + y * stride;
        for (int i = from; i < to; ++i) {
            std::uint16_t sum = 0;
            for (int k = 0; k <= 2 * radius; ++k)
                sum = static_cast<std::uint16_t>(sum + rows[k * n + i]);
            out[i] = static_cast<std::uint8_t>(sum / (2 * radius + 1));
        }
    }
}

// One box pass down the columns, row by row so memory is read in order: running sums for every
// channel of a row over a copy of the image (narrow boxes: sums of the rows around). `extents` are
// the rows' inked parts, grown here.
void boxColumns(std::uint8_t* bits, int width, int height, std::ptrdiff_t stride, int radius, float inverse,
                std::vector<Extent>& extents, std::vector<std::uint8_t>& copy, std::vector<std::int32_t>& sums)
{
    const int n = 4 * width;
    const bool narrow = radius <= 3;
    // Narrow boxes read clear rows past the edges, so the copy carries them.
    const int pad = narrow ? radius : 0;
    copy.resize(static_cast<std::size_t>(height + 2 * pad) * static_cast<std::size_t>(n));
    std::fill(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(pad) * n, std::uint8_t(0));
    std::fill(copy.end() - static_cast<std::ptrdiff_t>(pad) * n, copy.end(), std::uint8_t(0));
    for (int y = 0; y < height; ++y)
        std::copy(bits + y * stride, bits + y * stride + n, copy.data() + static_cast<std::ptrdiff_t>(y + pad) * n);
    const std::vector<Extent> before = extents;
    for (int y = 0; y < height; ++y) {
        Extent e;
        for (int k = std::max(0, y - radius); k <= std::min(height - 1, y + radius); ++k) {
            const Extent& b = before[static_cast<std::size_t>(k)];
            if (b.hi < b.lo)
                continue;
            e = e.hi < e.lo ? b : Extent{std::min(e.lo, b.lo), std::max(e.hi, b.hi)};
        }
        extents[static_cast<std::size_t>(y)] = e;
    }
    switch (narrow ? radius : 0) {
    case 1:
        return narrowBoxColumns<1>(bits, height, stride, n, extents, copy.data());
    case 2:
        return narrowBoxColumns<2>(bits, height, stride, n, extents, copy.data());
    case 3:
        return narrowBoxColumns<3>(bits, height, stride, n, extents, copy.data());
    default:
        break;
    }
    sums.assign(static_cast<std::size_t>(n), 0);
    std::int32_t* __restrict s = sums.data();
    // Adds (sign 1) or removes (-1) a copied row over its inked part.
    auto apply = [&](int y, int sign) {
        const int from = 4 * before[static_cast<std::size_t>(y)].lo, to = 4 * before[static_cast<std::size_t>(y)].hi + 4;
        const std::uint8_t* __restrict r = copy.data() + static_cast<std::ptrdiff_t>(y) * n;
        for (int i = from; i < to; ++i)
            s[i] += sign * static_cast<std::int32_t>(r[i]);
    };
    for (int y = 0; y <= std::min(radius, height - 1); ++y)
        apply(y, 1);
    for (int y = 0; y < height; ++y) {
        // Bounds in locals: the byte stores could otherwise alias them, and the loop would not vectorise.
        const int from = 4 * extents[static_cast<std::size_t>(y)].lo, to = 4 * extents[static_cast<std::size_t>(y)].hi + 4;
        std::uint8_t* __restrict out = bits + y * stride;
        for (int i = from; i < to; ++i)
            out[i] = static_cast<std::uint8_t>(static_cast<int>((static_cast<float>(s[i]) + 0.5f) * inverse));
        if (y + radius + 1 < height)
            apply(y + radius + 1, 1);
        if (y - radius >= 0)
            apply(y - radius, -1);
    }
}

// Three boxes of 2 × radius + 1 pixels approximate a Gaussian of the given sigma (>= 0.5).
int boxRadius(double sigma)
{
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    return std::max(1, static_cast<int>(std::lround((ideal - 1) / 2)));
}

} // namespace

int blurSpread(double sigma) { return sigma >= 0.5 ? 3 * boxRadius(sigma) : 0; }

void blurImage(QImage& image, double sigma)
{
    if (!(sigma >= 0.5) || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int radius = boxRadius(sigma);
    const int w = image.width(), h = image.height();
    std::uint8_t* bits = image.bits();
    const std::ptrdiff_t stride = image.bytesPerLine();
    const float inverse = 1.0f / static_cast<float>(2 * radius + 1);
    std::vector<Extent> extents(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bits + y * stride);
        Extent& e = extents[static_cast<std::size_t>(y)];
        int lo = 0, hi = w - 1;
        while (lo < w && row[lo] == 0)
            ++lo;
        while (hi >= lo && row[hi] == 0)
            --hi;
        e = {lo, hi};
    }
    std::vector<std::int32_t> prefix, sums;
    std::vector<std::uint8_t> copy;
    std::vector<std::uint16_t> padded;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            Extent& e = extents[static_cast<std::size_t>(y)];
            if (e.hi < e.lo)
                continue;
            e = {std::max(0, e.lo - radius), std::min(w - 1, e.hi + radius)};
            boxRow(bits + y * stride + 4 * e.lo, e.hi - e.lo + 1, radius, inverse, prefix, padded);
        }
        boxColumns(bits, w, h, stride, radius, inverse, extents, copy, sums);
    }
}

} // namespace Glimmet
