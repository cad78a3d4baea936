#pragma once

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Vocarn {

// The newest samples of one channel, filled on the audio thread and read on the main thread.
// Every method except latestSeconds expects the caller to hold `lock`.
class SampleRing {
public:
    static constexpr int defaultCapacity = 262144;

    explicit SampleRing(int capacity = defaultCapacity);

    void write(const float* samples, long long count);
    // Up to count newest samples, oldest first, and the rate.
    std::pair<std::vector<float>, double> latest(long long count) const;
    // count samples whose last one is at absolute position endingAt − 1, or nothing.
    std::optional<std::vector<float>> latest(long long count, long long endingAt) const;
    // Takes the lock itself.
    std::pair<std::vector<float>, double> latestSeconds(double seconds);
    void reset(double rate);
    void resetKeepingRate();

    int capacity() const { return static_cast<int>(m_buffer.size()); }
    long long writeIndex() const { return m_writeIndex; }
    long long filled() const { return m_filled; }
    long long total() const { return m_total; }
    double rate() const { return m_rate; }

    std::mutex lock;

private:
    std::vector<float> m_buffer;
    long long m_writeIndex = 0;
    long long m_filled = 0;
    long long m_total = 0;
    double m_rate = 0;
};

} // namespace Vocarn
