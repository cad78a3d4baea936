/*
 * Keeps the latest samples in a fixed circular buffer. write() moves m_writeIndex, the slot the
 * next sample goes to, and raises m_filled up to the capacity; the latest() overloads count back
 * from that index and copy the samples out in order.
 */
#include "Glimmet/SampleRing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Glimmet {

// At least one slot, because the index arithmetic takes remainders by the capacity.
SampleRing::SampleRing(std::size_t capacity) : m_buffer(std::max<std::size_t>(capacity, 1), 0.0f) {}

void SampleRing::reset(double rate)
{
    std::lock_guard lock(m_lock);
    m_writeIndex = 0;
    m_filled = 0;
    // An unusable rate is stored as 0, which latest(seconds) takes as unknown.
    m_rate = std::isfinite(rate) && rate > 0 ? rate : 0;
}

void SampleRing::clear()
{
    std::lock_guard lock(m_lock);
    m_writeIndex = 0;
    m_filled = 0;
}

void SampleRing::write(const float* samples, std::size_t count)
{
    if (!samples || count == 0)
        return;
    std::lock_guard lock(m_lock);
    const std::size_t capacity = m_buffer.size();
    const std::size_t k = std::min(count, capacity);
    const float* from = samples + (count - k);
    // The part that fits before the buffer's end goes first and the rest wraps to the front: with
    // capacity 8 and index 6, five samples fill slots 6, 7, 0, 1 and 2, and the index becomes 3.
    const std::size_t first = std::min(k, capacity - m_writeIndex);
    std::copy(from, from + first, m_buffer.begin() + static_cast<std::ptrdiff_t>(m_writeIndex));
    std::copy(from + first, from + k, m_buffer.begin());
    m_writeIndex = (m_writeIndex + k) % capacity;
    m_filled = std::min(m_filled + count, capacity);
}

// The caller must already hold m_lock, which is not recursive.
SampleRing::Latest SampleRing::latestLocked(std::size_t count) const
{
    const std::size_t capacity = m_buffer.size();
    const std::size_t k = std::min(m_filled, count);
    Latest out;
    out.rate = m_rate;
    out.samples.resize(k);
    // Capacity is added before subtracting so the unsigned value cannot drop below zero: (3 + 8 -
    // 5) % 8 starts at slot 6.
    const std::size_t start = (m_writeIndex + capacity - k) % capacity;
    const std::size_t first = std::min(k, capacity - start);
    std::copy_n(m_buffer.begin() + static_cast<std::ptrdiff_t>(start), first, out.samples.begin());
    std::copy_n(m_buffer.begin(), k - first, out.samples.begin() + static_cast<std::ptrdiff_t>(first));
    return out;
}

SampleRing::Latest SampleRing::latest(std::size_t count) const
{
    std::lock_guard lock(m_lock);
    return latestLocked(count);
}

SampleRing::Latest SampleRing::latest(double seconds) const
{
    std::lock_guard lock(m_lock);
    if (!(m_rate > 0))
        return {};
    const double wanted = seconds * m_rate;
    if (!std::isfinite(wanted) || wanted <= 0)
        return Latest{{}, m_rate};
    // Converting a double too large for size_t is undefined, so the span is capped first;
    // latestLocked() then cuts it to what is filled.
    const double cap = static_cast<double>(std::numeric_limits<std::size_t>::max() / 2);
    return latestLocked(static_cast<std::size_t>(std::min(wanted, cap)));
}

std::size_t SampleRing::filled() const
{
    std::lock_guard lock(m_lock);
    return m_filled;
}

double SampleRing::rate() const
{
    std::lock_guard lock(m_lock);
    return m_rate;
}

} // namespace Glimmet
