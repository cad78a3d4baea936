#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Moppetry {

// Exact area coverage of closed polygons on a pixel grid, by accumulation: every edge adds its
// signed share of each cell it crosses, and a running sum along the row turns those shares into
// the winding-weighted coverage of each pixel. The cost is the length of the edges plus the width
// of the rows they touch, however many edges cross a row; overlapping polygons that turn the same
// way add up, so the clamped sum is their union under the non-zero rule. Cells are tracked in
// blocks of four, so the stretches between edges, where the coverage cannot change, are handed
// out whole.
class CoverageRaster {
public:
    static constexpr int maximumWidth = 4096;

    // Makes the grid `width` (at most maximumWidth) x `height` pixels and empty.
    void reset(int width, int height);

    int width() const { return m_width; }
    int rowCapacity() const { return m_stride; }
    int height() const { return m_height; }

    // One edge of a closed polygon, in pixel coordinates; parts outside the grid are clipped,
    // left of it they still cover the row from its first pixel.
    void addEdge(double x0, double y0, double x1, double y1);

    // The edges of a closed polygon of `count` points (x, y pairs) in order, the last back to the
    // first, as addEdge adds them one by one.
    void addPolygon(const double* xy, int count);

    // The rows any edge touched since the last reset (empty when first > last).
    int firstRow() const { return m_firstRow; }
    int lastRow() const { return m_lastRow; }

    // Hands out row `y` as 8-bit levels and leaves it empty: `edges(x, count, levels)` for the
    // stretches where edges pass (levels[x] ... levels[x + count - 1]), `plain(x, count, level)`
    // for the stretches of one level between them. Pixels it does not hand out are uncovered.
    // `levels` holds rowCapacity() entries.
    template <typename Edges, typename Plain>
    void takeRow(int y, uint8_t* levels, Edges&& edges, Plain&& plain);

private:
    static constexpr int blockShift = 2;

    void addClipped(float x0, float y0, float x1, float y1);
    static void cell(float* row, int x, float amount) { row[x] += amount; }
    // Levels as the painter's rasteriser gives them, so that edges blend as in a painter fill:
    // 1/256 of coverage per level, exact on straight rows and columns; on slanted edges its levels
    // run most of a level higher than the exact area, hence the offset.
    static uint8_t level(float sum) {
        const float v = std::abs(sum) * 256;
        return v < 0.01f ? 0 : uint8_t(std::min(v + 0.9f, 255.0f));
    }

    // Runs the sum over cells [start, stop) (whole blocks), writes their levels and empties them;
    // returns the sum after them.
    static float sumLevels(float* cells, uint8_t* levels, int start, int stop, float sum);

    int m_width = 0, m_height = 0, m_stride = 0, m_words = 0;
    int m_firstRow = 0, m_lastRow = -1;
    std::vector<float> m_cells;           // m_stride per row: shares summed left to right
    std::vector<uint64_t> m_blocks;       // m_words per row: blocks of cells holding shares
    std::vector<int> m_rowFrom, m_rowTo;  // touched cells per row, inclusive
};

template <typename Edges, typename Plain>
void CoverageRaster::takeRow(int y, uint8_t* levels, Edges&& edges, Plain&& plain) {
    if (y < 0 || y >= m_height) return;
    int& first = m_rowFrom[size_t(y)];
    int& last = m_rowTo[size_t(y)];
    if (last < 0) return;
    float* cells = m_cells.data() + size_t(y) * size_t(m_stride);
    uint64_t* blocks = m_blocks.data() + size_t(y) * size_t(m_words);
    float sum = 0;
    const int firstBlock = first >> blockShift, lastBlock = last >> blockShift;
    int block = firstBlock;
    while (block <= lastBlock) {
        const int start = block << blockShift;
        if (start >= m_width) break;
        if (blocks[block >> 6] >> (block & 63) & 1) {
            // A stretch of touched blocks, pixel by pixel.
            int end = block;
            while (end + 1 <= lastBlock && (blocks[(end + 1) >> 6] >> ((end + 1) & 63) & 1)) ++end;
            const int stop = std::min((end + 1) << blockShift, m_stride);
            sum = sumLevels(cells, levels, start, stop, sum);
            edges(start, std::min(stop, m_width) - start, levels);
            block = end + 1;
        } else {
            // Between edges the running sum stays as it is.
            int end = block;
            while (end + 1 <= lastBlock && !(blocks[(end + 1) >> 6] >> ((end + 1) & 63) & 1)) ++end;
            const int stop = std::min((end + 1) << blockShift, m_width);
            const uint8_t l = level(sum);
            if (l != 0) plain(start, stop - start, l);
            block = end + 1;
        }
    }
    // Shares beyond the grid's width (clamped onto its last two cells) are dropped with the row.
    for (int x = std::max(m_width, first); x < m_stride; ++x) cells[x] = 0;
    std::fill_n(blocks + (firstBlock >> 6), (lastBlock >> 6) - (firstBlock >> 6) + 1, uint64_t(0));
    first = 0x7fffffff;
    last = -1;
}

} // namespace Moppetry
