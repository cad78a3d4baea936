#pragma once

#include <QImage>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Moppetry {

// (x a + y b) / 256 in each channel, the painter's bilinear step with 8-bit weights.
inline uint interpolate256(uint x, uint a, uint y, uint b) {
    uint t = (x & 0xff00ffu) * a + (y & 0xff00ffu) * b;
    t = (t >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a + ((y >> 8) & 0xff00ffu) * b;
    return (x & 0xff00ff00u) | t;
}

// A texel between four (x1 and x2 along the top and bottom rows), `distx` and `disty` of 256 toward
// the second of each pair, as the painter's bilinear fetch gives it.
inline QRgb bilinearTexel(const QRgb* top, const QRgb* bottom, int x1, int x2, uint distx, uint disty) {
    const uint upper = interpolate256(top[x1], 256 - distx, top[x2], distx);
    const uint lower = interpolate256(bottom[x1], 256 - distx, bottom[x2], distx);
    return interpolate256(upper, 256 - disty, lower, disty);
}

#if defined(__SSE2__)
// The texels of four pixels in a row at once, each as three interpolate256 steps give it: the
// first at 16.16 position (fx, fy), the others stepping by (fdx, fdy), all inside the texture.
inline void sampleFour(const uchar* texels, qsizetype stride, int fx, int fy, int fdx, int fdy, QRgb* out) {
    uint corners[4][4]; // top left, top right, bottom left, bottom right of each pixel
    for (int k = 0; k < 4; ++k) {
        const int px = fx + k * fdx, py = fy + k * fdy;
        const QRgb* top = reinterpret_cast<const QRgb*>(texels + stride * (py >> 16)) + (px >> 16);
        const QRgb* bottom = reinterpret_cast<const QRgb*>(reinterpret_cast<const uchar*>(top) + stride);
        corners[0][k] = top[0];
        corners[1][k] = top[1];
        corners[2][k] = bottom[0];
        corners[3][k] = bottom[1];
    }
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256), low = _mm_set1_epi32(0xff);
    auto at = [](int start, int step) { return _mm_add_epi32(_mm_set1_epi32(start), _mm_setr_epi32(0, step, 2 * step, 3 * step)); };
    // Each pixel's weight in the four 16-bit lanes of its channels: pixels 0 and 1, then 2 and 3.
    auto spread = [&](__m128i weights, __m128i& first, __m128i& second) {
        const __m128i w16 = _mm_packs_epi32(weights, weights);
        const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
        first = _mm_unpacklo_epi32(pairs, pairs);
        second = _mm_unpackhi_epi32(pairs, pairs);
    };
    __m128i dx01, dx23, dy01, dy23;
    spread(_mm_and_si128(_mm_srli_epi32(at(fx, fdx), 8), low), dx01, dx23);
    spread(_mm_and_si128(_mm_srli_epi32(at(fy, fdy), 8), low), dy01, dy23);
    auto mix = [](__m128i a, __m128i b, __m128i wb, __m128i full) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(full, wb)), _mm_mullo_epi16(b, wb)), 8);
    };
    __m128i v[4];
    for (int c = 0; c < 4; ++c) v[c] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(corners[c]));
    const __m128i upper01 = mix(_mm_unpacklo_epi8(v[0], zero), _mm_unpacklo_epi8(v[1], zero), dx01, full);
    const __m128i upper23 = mix(_mm_unpackhi_epi8(v[0], zero), _mm_unpackhi_epi8(v[1], zero), dx23, full);
    const __m128i lower01 = mix(_mm_unpacklo_epi8(v[2], zero), _mm_unpacklo_epi8(v[3], zero), dx01, full);
    const __m128i lower23 = mix(_mm_unpackhi_epi8(v[2], zero), _mm_unpackhi_epi8(v[3], zero), dx23, full);
    const __m128i result = _mm_packus_epi16(mix(upper01, lower01, dy01, full), mix(upper23, lower23, dy23, full));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result);
}
#endif

} // namespace Moppetry
