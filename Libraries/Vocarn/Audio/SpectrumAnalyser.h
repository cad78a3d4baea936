#pragma once

#include "Vocarn/Audio/MeterReading.h"
#include "Vocarn/Audio/StereoFrame.h"

#include <mutex>
#include <utility>
#include <vector>

namespace Vocarn {

// Turns one window of samples into the numbers the orb reacts to. Not safe for concurrent use:
// the owner holds `lock` around every analyse and stereoFrame call.
class SpectrumAnalyser {
public:
    explicit SpectrumAnalyser(int fftSize);
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    int fftSize() const { return m_fftSize; }
    unsigned log2n() const { return m_log2n; }
    const std::vector<float>& window() const { return m_window; }
    const std::vector<float>& smoothed() const { return m_smoothed; }

    // Mono analysis of exactly fftSize samples; updates the smoothed spectrum.
    MeterReading analyse(const std::vector<float>& samples, double sampleRate);
    // Stereo analysis of two windows of fftSize samples ending at the same instant.
    StereoFrame stereoFrame(const std::vector<float>& left, const std::vector<float>& right, double sampleRate);

    // The windowed spectrum at the scale of a direct DFT divided by N; N/2 bins, Nyquist dropped.
    std::pair<std::vector<float>, std::vector<float>> spectrum(const std::vector<float>& samples);
    std::vector<float> magnitudes(const std::vector<float>& samples);

    std::mutex lock;

private:
    int m_fftSize;
    unsigned m_log2n;
    std::vector<float> m_window;
    std::vector<float> m_smoothed;
    float* m_in = nullptr;
    void* m_out = nullptr; // fftwf_complex[N/2 + 1]
    void* m_plan = nullptr;
};

} // namespace Vocarn
