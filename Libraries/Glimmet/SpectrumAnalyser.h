#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <vector>

typedef struct fftwf_plan_s* fftwf_plan;

namespace Glimmet {

// rms and three smoothed band levels (low 80-300 Hz, mid 300-2000 Hz, high 2000-6000 Hz) of one
// block. The per-bin smoothing carries over from call to call.
class SpectrumAnalyser {
public:
    struct Result {
        double rms = 0;
        std::array<double, 3> bands{};
    };

    // fftSize is a power of two.
    explicit SpectrumAnalyser(std::size_t fftSize = 1024);
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    std::size_t fftSize() const { return m_size; }

    // Uses the first fftSize samples (zero-padded when fewer).
    Result analyse(const std::vector<float>& samples, double sampleRate);

    // Magnitudes of the last analysis, scaled as a plain DFT divided by the size (no Nyquist bin).
    std::vector<float> lastMagnitudes() const;

private:
    std::size_t m_size;
    std::vector<float> m_window;
    std::vector<float> m_smoothed;
    std::vector<float> m_magnitudes;
    float* m_in = nullptr;
    void* m_out = nullptr;
    fftwf_plan m_plan = nullptr;
    mutable std::mutex m_lock;
};

} // namespace Glimmet
