#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace Glimmet {

// The newest mono samples, written by audio callbacks and read by the frame drawer; every access
// takes the ring's own lock, so a read never sees a half-written block.
class SampleRing {
public:
    static constexpr std::size_t defaultCapacity = 262144;

    struct Latest {
        std::vector<float> samples; // oldest first
        double rate = 0;
    };

    explicit SampleRing(std::size_t capacity = defaultCapacity);

    std::size_t capacity() const { return m_buffer.size(); }

    // Empties the ring and sets the rate of what comes next.
    void reset(double rate);
    // Empties the ring and keeps the rate.
    void clear();
    // Keeps only the newest `capacity` samples of an over-long block.
    void write(const float* samples, std::size_t count);

    Latest latest(std::size_t count) const;
    // Nothing when the rate is unknown; a non-finite or negative span gives nothing too.
    Latest latest(double seconds) const;

    std::size_t filled() const;
    double rate() const;

private:
    Latest latestLocked(std::size_t count) const;

    mutable std::mutex m_lock;
    std::vector<float> m_buffer;
    std::size_t m_writeIndex = 0;
    std::size_t m_filled = 0;
    double m_rate = 0;
};

} // namespace Glimmet
