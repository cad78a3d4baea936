/*
 * Finds where text lies in a gray image and cuts that area into separate rectangles. The image is
 * first reduced to a mask of contrast edges, one byte per pixel, which later steps read instead of
 * the image. The cutting is recursive: an area shrinks to the bounds of its ink, ink is counted
 * per row and column, and a blank run in those counts splits the area in two. Areas that are small
 * enough or have no usable gap are appended to one shared output list.
 */
#include "Pemblit/ScreenCapture/TextRecognitionLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace Pemblit {

namespace {

class Cutter {
public:
    Cutter(const QImage& gray, long targetArea) : m_width(gray.width()), m_height(gray.height()), m_target(targetArea)
    {
        // The mask marks edges, not dark pixels, so light text on dark counts the same and the
        // inside of a flat fill stays blank. The mark sits on the left or upper pixel of a pair:
        // values 255, 255, 0, 0, 255 mark the second and the fourth.
        m_ink.assign(size_t(m_width) * size_t(m_height), 0);
        for (int y = 0; y < m_height; ++y) {
            const uchar* row = gray.constScanLine(y);
            // The last row and the last column are compared with themselves, which gives a
            // difference of 0 and keeps reads inside the image.
            const uchar* below = y + 1 < m_height ? gray.constScanLine(y + 1) : row;
            uint8_t* out = m_ink.data() + size_t(y) * size_t(m_width);
            for (int x = 0; x < m_width; ++x) {
                const int right = x + 1 < m_width ? row[x + 1] : row[x];
                out[x] = std::abs(row[x] - right) >= TextRecognitionLayout::inkContrast ||
                         std::abs(row[x] - below[x]) >= TextRecognitionLayout::inkContrast;
            }
        }
    }

    void cut(QRect allotted, int depth, std::vector<QRect>& out)
    {
        const std::optional<QRect> bounds = inkBounds(allotted);
        if (!bounds)
            return;
        const QRect b = *bounds;
        std::vector<int> rows(size_t(b.height()), 0), columns(size_t(b.width()), 0);
        for (int y = b.top(); y <= b.bottom(); ++y) {
            const uint8_t* row = m_ink.data() + size_t(y) * size_t(m_width);
            for (int x = b.left(); x <= b.right(); ++x)
                if (row[x]) {
                    ++rows[size_t(y - b.top())];
                    ++columns[size_t(x - b.left())];
                }
        }
        std::optional<Gap> gap;
        // The depth limit bounds the recursion however many gaps an area has; at the limit the
        // area goes out whole, even if larger than the target.
        if (long(b.width()) * b.height() > m_target && depth < 24) {
            // Columns first: a gutter between columns runs the whole height, while the rows across
            // columns seldom line up.
            gap = balancedGap(columns, TextRecognitionLayout::minColumnGap);
            if (gap)
                gap->vertical = true;
            else
                gap = balancedGap(rows, TextRecognitionLayout::minRowGap);
        }
        if (!gap) {
            // Clipping to the allotted area keeps the margin from reaching into the neighbouring
            // piece or past the image.
            out.push_back(b.adjusted(-TextRecognitionLayout::margin, -TextRecognitionLayout::margin,
                                     TextRecognitionLayout::margin, TextRecognitionLayout::margin)
                              .intersected(allotted));
            return;
        }
        // The two sides meet in the middle of the gap, so each side's margin stays blank.
        if (gap->vertical) {
            // The profile counts from the ink bounds, so their left edge is added back: bounds
            // starting at 100 with a gap [40, 70) split at 155. The bounds are tight, so a gap
            // never touches either end and both sides still hold ink.
            const int middle = b.left() + (gap->begin + gap->end) / 2;
            cut(QRect(QPoint(allotted.left(), allotted.top()), QPoint(middle - 1, allotted.bottom())), depth + 1, out);
            cut(QRect(QPoint(middle, allotted.top()), allotted.bottomRight()), depth + 1, out);
        } else {
            const int middle = b.top() + (gap->begin + gap->end) / 2;
            cut(QRect(allotted.topLeft(), QPoint(allotted.right(), middle - 1)), depth + 1, out);
            cut(QRect(QPoint(allotted.left(), middle), allotted.bottomRight()), depth + 1, out);
        }
    }

private:
    struct Gap {
        int begin; // blank run [begin, end) in the profile
        int end;
        bool vertical = false;
    };

    // Among the blank runs at least `minimum` long and at least half as long as the longest, the one
    // nearest the middle: halves of similar size keep the pieces balanced.
    static std::optional<Gap> balancedGap(const std::vector<int>& profile, int minimum)
    {
        // With runs [10, 40), [45, 60) and [80, 90) in a profile of 100, the longest is 30, so the
        // run of 10 drops out. The centres 25 and 52 remain, and [45, 60) wins as nearest to 50.
        // On a tie the earlier run stays.
        std::vector<Gap> gaps;
        int longest = 0;
        for (int i = 0, n = int(profile.size()); i < n;) {
            if (profile[size_t(i)]) {
                ++i;
                continue;
            }
            int j = i;
            while (j < n && !profile[size_t(j)])
                ++j;
            if (j - i >= minimum) {
                gaps.push_back({i, j});
                longest = std::max(longest, j - i);
            }
            i = j;
        }
        const int middle = int(profile.size()) / 2;
        std::optional<Gap> best;
        for (const Gap& g : gaps) {
            if (2 * (g.end - g.begin) < longest)
                continue;
            if (!best || std::abs((g.begin + g.end) / 2 - middle) < std::abs((best->begin + best->end) / 2 - middle))
                best = g;
        }
        return best;
    }

    std::optional<QRect> inkBounds(QRect r) const
    {
        // A right edge still at -1 after the scan means no ink was met.
        int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uint8_t* row = m_ink.data() + size_t(y) * size_t(m_width);
            for (int x = r.left(); x <= r.right(); ++x)
                if (row[x]) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = y;
                }
        }
        if (right < 0)
            return std::nullopt;
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }

    int m_width;
    int m_height;
    long m_target;
    std::vector<uint8_t> m_ink;
};

} // namespace

std::vector<QRect> TextRecognitionLayout::pieces(const QImage& gray, int pieces)
{
    std::vector<QRect> out;
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8)
        return out;
    // The size below which a piece is not cut further: 1920 x 1080 in 8 pieces gives 259200
    // pixels. Both lower limits of 1 matter, against division by zero and against a target of 0
    // for tiny images.
    const long target = std::max(1L, long(gray.width()) * gray.height() / std::max(1, pieces));
    Cutter(gray, target).cut(gray.rect(), 0, out);
    return out;
}

} // namespace Pemblit
