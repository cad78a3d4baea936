#pragma once

#include <cstddef>

namespace Vocarn {

// sin(x) within about an ulp of std::sin, for the ring look's hundreds of points a frame: the same
// polynomials on two values at once where SSE2 is there. Arguments beyond ±1e5 (or not finite) go to
// std::sin.
double sine(double x);
// out[i] = sine(x[i]) for n values; the pairs and the single values give the same bits.
void sines(const double* x, double* out, std::size_t n);

} // namespace Vocarn
