#include "Vocarn/Render/CoverageStamp.h"

#include "Swath/SegmentReach.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vocarn {

namespace {

#if defined(__SSE2__)
// The distances of pixels x … x + 3 of a row to the segment; `inside` marks the lanes up to `to`.
inline __m128 segmentDistance4(int x, int to, float ax, __m128 vpy, __m128 vdx, __m128 vdy, __m128 vinverse,
                               __m128 pyDy, __m128& inside)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), half = _mm_set1_ps(0.5f);
    const __m128i lanes = _mm_add_epi32(_mm_set1_epi32(x), _mm_set_epi32(3, 2, 1, 0));
    inside = _mm_castsi128_ps(_mm_cmplt_epi32(lanes, _mm_set1_epi32(to + 1)));
    const __m128 px = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(lanes), half), _mm_set1_ps(ax));
    const __m128 t = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(px, vdx), pyDy), vinverse), zero), one);
    const __m128 ex = _mm_sub_ps(px, _mm_mul_ps(t, vdx)), ey = _mm_sub_ps(vpy, _mm_mul_ps(t, vdy));
    return _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
}
#endif

// Visits the pixels of rows y0...y1 of a plane `stride` floats wide that can lie within `reach` of the
// segment from (ax, ay) along (dx, dy), with each pixel's distance to it: `one(pixel, distance)` pixel
// by pixel, and with SSE2 `four(pixels, distances, inside)` for groups of four, where `inside` marks
// the lanes up to the span's end. The columns visited in each row go to `spans` unless it is null.
template <typename Four, typename One>
void forSegmentPixels(float* plane, int stride, int x0, int y0, int x1, int y1, float ax, float ay, float dx,
                      float dy, float reach, RowSpan* spans, [[maybe_unused]] Four&& four, One&& one)
{
    // Each row only needs the pixels within `reach` of the segment's line.
    const Swath::SegmentReach segment(dx, dy, reach);
    const float inverse = segment.inverse;
    for (int y = y0; y <= y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f - ay;
        float* row = plane + static_cast<long>(y) * stride;
        int from, to;
        segment.rowSpan(x0, x1, ax, py, from, to);
        if (spans)
            spans[y - y0] = {from, to};
        int x = from;
#if defined(__SSE2__)
        // Four pixels at a time (the plane has room for a group that runs past the last row).
        const __m128 vpy = _mm_set1_ps(py), vdx = _mm_set1_ps(dx), vdy = _mm_set1_ps(dy);
        const __m128 vinverse = _mm_set1_ps(inverse), pyDy = _mm_mul_ps(vpy, vdy);
        for (; x + 1 < to; x += 4) {
            __m128 inside;
            const __m128 distance = segmentDistance4(x, to, ax, vpy, vdx, vdy, vinverse, pyDy, inside);
            four(row + x, distance, inside);
        }
#endif
        for (; x <= to; ++x) {
            const float px = static_cast<float>(x) + 0.5f - ax;
            const float t = std::fmin(std::fmax((px * dx + py * dy) * inverse, 0.0f), 1.0f);
            const float ex = px - t * dx, ey = py - t * dy;
            one(row[x], std::sqrt(ex * ex + ey * ey));
        }
    }
}

} // namespace

void stampCapsule(float* coverage, int stride, int x0, int y0, int x1, int y1, float ax, float ay, float dx, float dy,
                  float edge, float scale, RowSpan* spans)
{
#if defined(__SSE2__)
    const __m128 vedge = _mm_set1_ps(edge), vscale = _mm_set1_ps(scale);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1);
#endif
    forSegmentPixels(
        coverage, stride, x0, y0, x1, y1, ax, ay, dx, dy, edge, spans,
        [&]([[maybe_unused]] float* at, [[maybe_unused]] auto distance, [[maybe_unused]] auto inside) {
#if defined(__SSE2__)
            // Lanes past the span are held at 0, which leaves their pixels as they were.
            const __m128 cover =
                _mm_and_ps(_mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_sub_ps(vedge, distance), zero), one), vscale), inside);
            _mm_storeu_ps(at, _mm_max_ps(_mm_loadu_ps(at), cover));
#endif
        },
        [&](float& pixel, float distance) {
            pixel = std::fmax(pixel, std::fmin(std::fmax(edge - distance, 0.0f), 1.0f) * scale);
        });
}

void stampButtCapsule(float* coverage, int stride, int x0, int y0, int x1, int y1, float ax, float ay, float dx,
                      float dy, float edge, float scale, bool buttA, bool buttB)
{
    const float length2 = dx * dx + dy * dy;
    const float length = std::sqrt(length2);
    const float inverse = length2 > 1e-12f ? 1 / length2 : 0;
    const float inverseLength = length > 1e-6f ? 1 / length : 0;
    const float flatA = buttA ? 1.0f : 0.0f, flatB = buttB ? 1.0f : 0.0f;
    for (int y = y0; y <= y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f - ay;
        float* row = coverage + static_cast<long>(y) * stride;
        for (int x = x0; x <= x1; ++x) {
            const float px = static_cast<float>(x) + 0.5f - ax;
            const float t = (px * dx + py * dy) * inverse;
            const float u = std::fmin(std::fmax(t, 0.0f), 1.0f);
            const float ex = px - u * dx, ey = py - u * dy;
            const float round = std::sqrt(ex * ex + ey * ey);
            const float line = std::fabs(px * dy - py * dx) * inverseLength;
            // Beyond a flat end the line's own distance counts, faded over the pixel that holds the end.
            const bool beyondA = flatA > 0 && t < 0, beyondB = flatB > 0 && t > 1;
            const float distance = (beyondA || beyondB) ? line : round;
            const float alongA = std::fmin(std::fmax(0.5f + t * length, 0.0f), 1.0f);
            const float alongB = std::fmin(std::fmax(0.5f - (t - 1) * length, 0.0f), 1.0f);
            const float ends = (beyondA ? alongA : 1.0f) * (beyondB ? alongB : 1.0f);
            const float c = std::fmin(std::fmax(edge - distance, 0.0f), 1.0f) * ends * scale;
            row[x] = std::fmax(row[x], c);
        }
    }
}

void stampDistance(float* distance, int stride, int x0, int y0, int x1, int y1, float ax, float ay, float dx, float dy,
                   float reach)
{
#if defined(__SSE2__)
    const __m128 far = _mm_set1_ps(1e30f);
#endif
    forSegmentPixels(
        distance, stride, x0, y0, x1, y1, ax, ay, dx, dy, reach, nullptr,
        [&]([[maybe_unused]] float* at, [[maybe_unused]] auto measured, [[maybe_unused]] auto inside) {
#if defined(__SSE2__)
            // Lanes past the span measure as far away, which leaves them as they were.
            measured = _mm_or_ps(_mm_and_ps(inside, measured), _mm_andnot_ps(inside, far));
            _mm_storeu_ps(at, _mm_min_ps(_mm_loadu_ps(at), measured));
#endif
        },
        [](float& pixel, float measured) { pixel = std::fmin(pixel, measured); });
}

} // namespace Vocarn
