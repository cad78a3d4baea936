/*
 * Keeps the newest samples of one channel in a fixed buffer that overwrites its oldest content.
 * Writing moves a wrapping index, a fill count capped at the capacity and an uncapped running
 * total. Readers step back from the index, and the total lets them name an absolute end position,
 * so two rings can be read up to the same instant.
 */
#include "Vocarn/Audio/SampleRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vocarn {

SampleRing::SampleRing(int capacity) : m_buffer(static_cast<size_t>(std::max(capacity, 1)), 0.0f) {}

void SampleRing::write(const float* samples, long long count)
{
    if (count <= 0 || !samples)
        return;
    const long long C = capacity();
    const long long n = std::min(C, count);
    // A block longer than the ring keeps only its tail, while m_total still counts all of it, so
    // absolute positions stay right.
    const float* source = samples + (count - n);
    const long long first = std::min(n, C - m_writeIndex);
    std::memcpy(m_buffer.data() + m_writeIndex, source, static_cast<size_t>(first) * sizeof(float));
    if (n > first)
        std::memcpy(m_buffer.data(), source + first, static_cast<size_t>(n - first) * sizeof(float));
    m_writeIndex = (m_writeIndex + n) % C;
    m_filled = std::min(m_filled + count, C);
    m_total += count;
}

std::pair<std::vector<float>, double> SampleRing::latest(long long count) const
{
    const long long n = std::max(0LL, std::min(m_filled, count));
    std::vector<float> out(static_cast<size_t>(n));
    const long long C = capacity();
    long long start = ((m_writeIndex - n) % C + C) % C;
    for (long long i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] = m_buffer[static_cast<size_t>((start + i) % C)];
    return {std::move(out), m_rate};
}

std::optional<std::vector<float>> SampleRing::latest(long long count, long long endingAt) const
{
    const long long back = m_total - endingAt;
    if (count <= 0 || back < 0 || m_filled < count + back)
        return std::nullopt;
    const long long C = capacity();
    // With capacity 8, total 10, write index 2, count 3 and endingAt 9, back is 1 and start is (2
    // − 1 − 3 + 8) % 8 = 6: slots 6, 7, 0 hold positions 6, 7, 8.
    const long long start = ((m_writeIndex - back - count) % C + C) % C;
    std::vector<float> out(static_cast<size_t>(count));
    for (long long i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = m_buffer[static_cast<size_t>((start + i) % C)];
    return out;
}

std::pair<std::vector<float>, double> SampleRing::latestSeconds(double seconds)
{
    // The mutex is not recursive: a caller that already holds it must use latest instead.
    std::lock_guard guard(lock);
    if (!(m_rate > 0))
        return {{}, 0};
    // A duration that is not a finite positive number asks for nothing.
    if (!std::isfinite(seconds) || seconds <= 0)
        return {{}, m_rate};
    const double wanted = std::min(seconds * m_rate, static_cast<double>(capacity()));
    return latest(static_cast<long long>(wanted));
}

void SampleRing::reset(double rate)
{
    m_writeIndex = 0;
    m_filled = 0;
    m_total = 0;
    m_rate = rate;
}

void SampleRing::resetKeepingRate()
{
    reset(m_rate);
}

} // namespace Vocarn
