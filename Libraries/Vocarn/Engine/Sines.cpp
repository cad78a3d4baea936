#include "Vocarn/Engine/Sines.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vocarn {

namespace {

// π/2 as two 33-bit parts (k times either is exact for the arguments taken here) and the rest: the
// remainder keeps its precision also right next to a multiple of π/2.
constexpr double halfPiHead = 1.57079632673412561417e+00;
constexpr double halfPiMiddle = 6.07710050630396597660e-11;
constexpr double halfPiTail = 2.02226624879595063154e-21;
constexpr double twoOverPi = 6.36619772367581382433e-01;
// Adding 1.5 · 2^52 rounds to a whole number held in the low bits.
constexpr double rounder = 6755399441055744.0;
constexpr double limit = 1e5;

// Minimax polynomials on [−π/4, π/4].
constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03, S3 = -1.98412698298579493134e-04,
                 S4 = 2.75573137070700676789e-06, S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03, C3 = 2.48015872894767294178e-05,
                 C4 = -2.75573143513906633035e-07, C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;

bool inRange(double x)
{
    return std::abs(x) <= limit; // false for NaN
}

double reducedSine(double x)
{
    const double shifted = x * twoOverPi + rounder;
    const double k = shifted - rounder;
    std::uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    const unsigned quadrant = static_cast<unsigned>(bits) & 3u;
    const double r = ((x - k * halfPiHead) - k * halfPiMiddle) - k * halfPiTail;
    const double z = r * r;
    const double s = r + z * r * (S1 + z * (S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)))));
    const double hz = 0.5 * z, w = 1 - hz;
    const double c = w + (((1 - w) - hz) + z * (z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))))));
    const double v = (quadrant & 1u) ? c : s;
    return (quadrant & 2u) ? -v : v;
}

} // namespace

double sine(double x)
{
    return inRange(x) ? reducedSine(x) : std::sin(x);
}

void sines(const double* x, double* out, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // The same operations as reducedSine, two lanes at a time.
    const __m128d vTwoOverPi = _mm_set1_pd(twoOverPi), vRounder = _mm_set1_pd(rounder);
    const __m128d vHead = _mm_set1_pd(halfPiHead), vMiddle = _mm_set1_pd(halfPiMiddle), vTail = _mm_set1_pd(halfPiTail);
    const __m128d one = _mm_set1_pd(1), half = _mm_set1_pd(0.5);
    const __m128i oddBit = _mm_set1_epi64x(1), signBit = _mm_set1_epi64x(2);
    for (; i + 2 <= n; i += 2) {
        if (!inRange(x[i]) || !inRange(x[i + 1])) {
            out[i] = sine(x[i]);
            out[i + 1] = sine(x[i + 1]);
            continue;
        }
        const __m128d vx = _mm_loadu_pd(x + i);
        const __m128d shifted = _mm_add_pd(_mm_mul_pd(vx, vTwoOverPi), vRounder);
        const __m128d k = _mm_sub_pd(shifted, vRounder);
        const __m128i quadrant = _mm_castpd_si128(shifted);
        const __m128d r =
            _mm_sub_pd(_mm_sub_pd(_mm_sub_pd(vx, _mm_mul_pd(k, vHead)), _mm_mul_pd(k, vMiddle)), _mm_mul_pd(k, vTail));
        const __m128d z = _mm_mul_pd(r, r);
        auto step = [&](__m128d acc, double c) { return _mm_add_pd(_mm_set1_pd(c), _mm_mul_pd(z, acc)); };
        const __m128d sp = step(step(step(step(step(_mm_set1_pd(S6), S5), S4), S3), S2), S1);
        const __m128d s = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(z, r), sp));
        const __m128d cp = step(step(step(step(step(_mm_set1_pd(C6), C5), C4), C3), C2), C1);
        const __m128d hz = _mm_mul_pd(half, z), w = _mm_sub_pd(one, hz);
        const __m128d c = _mm_add_pd(w, _mm_add_pd(_mm_sub_pd(_mm_sub_pd(one, w), hz), _mm_mul_pd(z, _mm_mul_pd(z, cp))));
        // Lanes whose quadrant is odd take the cosine; those with bit 2 set change sign.
        // (The test is on the low 32 bits of each lane, copied over the whole lane.)
        auto laneMask = [&](__m128i bit) {
            const __m128i low = _mm_cmpeq_epi32(_mm_and_si128(quadrant, bit), bit);
            return _mm_castsi128_pd(_mm_shuffle_epi32(low, _MM_SHUFFLE(2, 2, 0, 0)));
        };
        const __m128d odd = laneMask(oddBit), negative = laneMask(signBit);
        const __m128d v = _mm_or_pd(_mm_and_pd(odd, c), _mm_andnot_pd(odd, s));
        _mm_storeu_pd(out + i, _mm_xor_pd(v, _mm_and_pd(negative, _mm_set1_pd(-0.0))));
    }
#endif
    for (; i < n; ++i)
        out[i] = sine(x[i]);
}

} // namespace Vocarn
