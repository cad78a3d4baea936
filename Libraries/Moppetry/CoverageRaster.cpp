#include "Moppetry/CoverageRaster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Moppetry {

void CoverageRaster::reset(int width, int height) {
    // Rows are left empty by takeRow; rows a previous use left untaken are emptied here, in the
    // old layout, so the kept cells never need clearing as a whole.
    for (int y = m_firstRow; y <= m_lastRow; ++y) {
        if (m_rowTo[size_t(y)] < 0) continue;
        std::fill_n(m_cells.begin() + std::ptrdiff_t(y) * m_stride, m_stride, 0.0f);
        std::fill_n(m_blocks.begin() + std::ptrdiff_t(y) * m_words, m_words, uint64_t(0));
        m_rowFrom[size_t(y)] = std::numeric_limits<int>::max();
        m_rowTo[size_t(y)] = -1;
    }
    m_firstRow = 0;
    m_lastRow = -1;
    m_width = std::clamp(width, 0, maximumWidth);
    m_height = std::max(0, height);
    // Two cells past the width take the shares clamped onto the right border; rows are whole
    // blocks so the sums can run four cells at a time.
    m_stride = (m_width + 2 + (1 << blockShift) - 1) >> blockShift << blockShift;
    m_words = ((m_stride + (1 << blockShift) - 1) >> blockShift) / 64 + 1;
    const size_t cells = size_t(m_stride) * size_t(m_height);
    if (m_cells.size() < cells) m_cells.resize(cells, 0.0f);
    if (m_blocks.size() < size_t(m_words) * size_t(m_height)) m_blocks.resize(size_t(m_words) * size_t(m_height), 0);
    if (m_rowFrom.size() < size_t(m_height)) {
        m_rowFrom.resize(size_t(m_height), std::numeric_limits<int>::max());
        m_rowTo.resize(size_t(m_height), -1);
    }
}

void CoverageRaster::addEdge(double x0, double y0, double x1, double y1) {
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return;
    if (y0 == y1) return;
    const double right = m_width;
    if (std::min(y0, y1) >= 0 && std::max(y0, y1) <= m_height && std::min(x0, x1) >= 0 && std::max(x0, x1) <= right) {
        addClipped(float(x0), float(y0), float(x1), float(y1));
        return;
    }
    // Clip vertically to the grid; horizontally, the cells hold the share at column 0 for anything
    // to the left and drop anything right of the grid, so x is clamped after splitting at the borders.
    const double top = 0, bottom = m_height;
    if ((y0 <= top && y1 <= top) || (y0 >= bottom && y1 >= bottom)) return;
    auto xAt = [&](double y) { return x0 + (x1 - x0) * (y - y0) / (y1 - y0); };
    double ax = x0, ay = y0, bx = x1, by = y1;
    if (ay < top) { ax = xAt(top); ay = top; } else if (ay > bottom) { ax = xAt(bottom); ay = bottom; }
    if (by < top) { bx = xAt(top); by = top; } else if (by > bottom) { bx = xAt(bottom); by = bottom; }
    if (!(std::isfinite(ax) && std::isfinite(bx))) return; // a crossing beyond what doubles hold
    // Split at x = 0 and x = width so that clamping keeps each piece straight.
    double splits[2];
    int count = 0;
    for (const double edge : {0.0, right}) {
        if ((ax < edge) != (bx < edge) && ax != bx) {
            const double t = (edge - ax) / (bx - ax);
            if (t > 0 && t < 1) splits[count++] = t;
        }
    }
    if (count == 2 && splits[0] > splits[1]) std::swap(splits[0], splits[1]);
    double px = ax, py = ay;
    for (int i = 0; i <= count; ++i) {
        const double t = i < count ? splits[i] : 1.0;
        const double qx = i < count ? ax + (bx - ax) * t : bx, qy = i < count ? ay + (by - ay) * t : by;
        addClipped(float(std::clamp(px, 0.0, right)), float(py), float(std::clamp(qx, 0.0, right)), float(qy));
        px = qx;
        py = qy;
    }
}

void CoverageRaster::addPolygon(const double* xy, int count) {
    if (count < 2) return;
    // Inside the grid as a whole (which no NaN or infinity is), every edge is: none needs its own clipping.
    bool inside = true;
    for (int i = 0; i < count && inside; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        inside = x >= 0 && x <= m_width && y >= 0 && y <= m_height;
    }
    for (int i = 0; i < count; ++i) {
        const int j = i + 1 < count ? i + 1 : 0;
        const double x0 = xy[2 * i], y0 = xy[2 * i + 1], x1 = xy[2 * j], y1 = xy[2 * j + 1];
        if (inside) addClipped(float(x0), float(y0), float(x1), float(y1));
        else addEdge(x0, y0, x1, y1);
    }
}

// One edge inside the grid vertically and within [0, width] horizontally.
void CoverageRaster::addClipped(float x0, float y0, float x1, float y1) {
    if (y0 == y1) return;
    float dir = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    const float dxdy = (x1 - x0) / (y1 - y0);
    const int rowFirst = std::max(0, int(y0));
    const int y1Trunc = int(y1); // y1 lies in [0, height]: truncation and one step up are its ceiling
    const int rowLast = std::min(m_height - 1, y1Trunc + (float(y1Trunc) < y1 ? 1 : 0) - 1);
    m_firstRow = m_lastRow < m_firstRow ? rowFirst : std::min(m_firstRow, rowFirst);
    m_lastRow = std::max(m_lastRow, rowLast);
    float x = x0;
    for (int y = rowFirst; y <= rowLast; ++y) {
        const float dy = std::min(float(y + 1), y1) - std::max(float(y), y0);
        // Stepping along the edge must not drift off the grid's columns.
        const float xNext = std::clamp(x + dxdy * dy, 0.0f, float(m_width));
        const float d = dy * dir;
        const float left = std::min(x, xNext), rightX = std::max(x, xNext);
        // Both lie in [0, width], where truncation is the floor: cheaper than floor and ceil.
        const int li = int(left);
        const float leftFloor = float(li);
        const int rightTrunc = int(rightX);
        const int ri = rightTrunc + (float(rightTrunc) < rightX ? 1 : 0);
        int& from = m_rowFrom[size_t(y)];
        int& to = m_rowTo[size_t(y)];
        float* row = m_cells.data() + size_t(y) * size_t(m_stride);
        uint64_t* blocks = m_blocks.data() + size_t(y) * size_t(m_words);
        from = std::min(from, li);
        // The blocks this step writes into; the last cell written is ri, or li + 1 within one cell.
        const int lastCell = std::max(ri, li + 1);
        const int firstBlock = li >> blockShift, lastBlock = lastCell >> blockShift;
        if (firstBlock >> 6 == lastBlock >> 6) {
            // Mostly one or two blocks, in one word: set them at once.
            const int span = lastBlock - firstBlock;
            const uint64_t run = span >= 63 ? ~uint64_t(0) : (uint64_t(2) << span) - 1;
            blocks[firstBlock >> 6] |= run << (firstBlock & 63);
        } else {
            for (int b = firstBlock; b <= lastBlock; ++b) blocks[b >> 6] |= uint64_t(1) << (b & 63);
        }
        if (ri <= li + 1) {
            // Within one cell: the share left of the crossing stays in the cell, the rest moves on.
            const float mid = 0.5f * (x + xNext) - leftFloor;
            cell(row, li, d * (1 - mid));
            cell(row, li + 1, d * mid);
            to = std::max(to, li + 1);
        } else {
            // Across cells: the covered area grows quadratically in the first and last cells and
            // linearly between them.
            const float slope = 1 / (rightX - left);
            const float lf = left - leftFloor;
            const float a0 = 0.5f * slope * (1 - lf) * (1 - lf);
            const float rf = rightX - float(ri) + 1;
            const float aEnd = 0.5f * slope * rf * rf;
            cell(row, li, d * a0);
            if (ri == li + 2) {
                cell(row, li + 1, d * (1 - a0 - aEnd));
            } else {
                const float a1 = slope * (1.5f - lf);
                cell(row, li + 1, d * (a1 - a0));
                for (int xi = li + 2; xi < ri - 1; ++xi) cell(row, xi, d * slope);
                const float a2 = a1 + float(ri - li - 3) * slope;
                cell(row, ri - 1, d * (1 - a2 - aEnd));
            }
            cell(row, ri, d * aEnd);
            to = std::max(to, ri);
        }
        x = xNext;
    }
}

float CoverageRaster::sumLevels(float* cells, uint8_t* levels, int start, int stop, float sum) {
#if defined(__SSE2__)
    static_assert(blockShift == 2, "blocks of four cells, one vector each");
    const __m128 signMask = _mm_set1_ps(-0.0f), scale = _mm_set1_ps(256), floor = _mm_set1_ps(0.01f),
                 offset = _mm_set1_ps(0.9f), full = _mm_set1_ps(255);
    __m128 carry = _mm_set1_ps(sum);
    for (int x = start; x < stop; x += 4) {
        __m128 v = _mm_loadu_ps(cells + x);
        _mm_storeu_ps(cells + x, _mm_setzero_ps());
        // Running sum within the four, then everything before them.
        v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)));
        v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8)));
        v = _mm_add_ps(v, carry);
        carry = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 a = _mm_mul_ps(_mm_andnot_ps(signMask, v), scale);
        const __m128 l = _mm_and_ps(_mm_cmpge_ps(a, floor), _mm_min_ps(_mm_add_ps(a, offset), full));
        const __m128i i = _mm_cvttps_epi32(l);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(i, i), _mm_setzero_si128());
        const int four = _mm_cvtsi128_si32(bytes);
        std::memcpy(levels + x, &four, 4);
    }
    return _mm_cvtss_f32(carry);
#else
    for (int x = start; x < stop; ++x) {
        sum += cells[x];
        cells[x] = 0;
        levels[x] = level(sum);
    }
    return sum;
#endif
}

} // namespace Moppetry
