/*
 * Turns a block of samples into an RMS level and three band levels from 0 to 1. analyse() windows
 * the samples into m_in, runs the FFT plan into m_out, then scales the bins and smooths and
 * averages them per band. The smoothed values carry over between calls, so band levels also depend
 * on earlier blocks. m_lock guards these buffers, while one lock shared by all analysers guards
 * making and destroying plans.
 */
#include "Glimmet/SpectrumAnalyser.h"

#include <fftw3.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <mutex>
#include <numbers>

namespace Glimmet {

namespace {
// FFTW's planner is not thread-safe.
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

SpectrumAnalyser::SpectrumAnalyser(std::size_t fftSize) : m_size(fftSize)
{
    assert(m_size >= 1 && (m_size & (m_size - 1)) == 0);
    m_window.resize(m_size);
    for (std::size_t j = 0; j < m_size; ++j) {
        const double x = 2 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(m_size);
        // A Blackman window, 0 at the first sample and 1 in the middle, which limits how far a
        // tone leaks into distant bins.
        m_window[j] = static_cast<float>(0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x));
    }
    m_smoothed.assign(m_size / 2, 0.0f);
    m_magnitudes.assign(m_size / 2, 0.0f);
    // A real transform of n samples yields n/2 + 1 complex bins, hence the output's size.
    m_in = fftwf_alloc_real(m_size);
    m_out = fftwf_alloc_complex(m_size / 2 + 1);
    std::lock_guard lock(plannerLock());
    m_plan = fftwf_plan_dft_r2c_1d(static_cast<int>(m_size), m_in, static_cast<fftwf_complex*>(m_out), FFTW_ESTIMATE);
}

SpectrumAnalyser::~SpectrumAnalyser()
{
    std::lock_guard lock(plannerLock());
    fftwf_destroy_plan(m_plan);
    fftwf_free(m_in);
    fftwf_free(m_out);
}

SpectrumAnalyser::Result SpectrumAnalyser::analyse(const std::vector<float>& samples, double sampleRate)
{
    std::lock_guard lock(m_lock);
    const std::size_t n = m_size;
    // Samples past the FFT size are ignored; a shorter block is padded with zeros below, while its
    // RMS counts just the samples given.
    const std::size_t count = std::min(samples.size(), n);

    Result result;
    double sum = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const double v = std::isfinite(samples[j]) ? samples[j] : 0.0;
        sum += v * v;
    }
    result.rms = count ? std::sqrt(sum / static_cast<double>(count)) : 0;

    for (std::size_t j = 0; j < n; ++j) {
        const float v = j < count && std::isfinite(samples[j]) ? samples[j] : 0.0f;
        m_in[j] = v * m_window[j];
    }
    fftwf_execute(m_plan);
    // FFTW returns the plain DFT; the Nyquist bin (index n/2) is left out.
    const auto* out = static_cast<const fftwf_complex*>(m_out);
    // FFTW does not normalise, so dividing by n keeps levels comparable between FFT sizes.
    const float scale = 1.0f / static_cast<float>(n);
    for (std::size_t j = 0; j < n / 2; ++j)
        m_magnitudes[j] = std::hypot(out[j][0], out[j][1]) * scale;

    // Without a usable rate bins have no frequencies, so the bands are skipped; the RMS and
    // magnitudes are already set.
    if (!(sampleRate > 0) || !std::isfinite(sampleRate))
        return result;
    const double binWidth = sampleRate / static_cast<double>(n);
    const double edges[3][2] = {{80, 300}, {300, 2000}, {2000, 6000}};
    const long top = static_cast<long>(n / 2) - 1;
    for (int band = 0; band < 3; ++band) {
        // A band above the top bin (a low sample rate) stays 0 instead of reading past the spectrum.
        const double lowBin = std::floor(edges[band][0] / binWidth);
        // At 48000 Hz and n = 2048 a bin is 23.4375 Hz wide, so 80 to 300 Hz covers bins 3 to 13.
        const double highBin = std::ceil(edges[band][1] / binWidth);
        if (lowBin > static_cast<double>(top))
            continue;
        const long first = std::max(static_cast<long>(lowBin), 0L);
        const long last = static_cast<long>(std::min(highBin, static_cast<double>(top)));
        if (last < first)
            continue;
        double total = 0;
        for (long j = first; j <= last; ++j) {
            float& s = m_smoothed[static_cast<std::size_t>(j)];
            s = 0.5f * s + 0.5f * m_magnitudes[static_cast<std::size_t>(j)];
            // The floor of 1e-12 keeps silence from taking the logarithm of 0.
            const double db = 20 * std::log10(std::max(static_cast<double>(s), 1e-12));
            // Maps -100 dB to 0 and -30 dB to 1, so -65 dB gives 0.5.
            total += std::clamp((db + 100) / 70, 0.0, 1.0);
        }
        result.bands[band] = total / static_cast<double>(last - first + 1);
    }
    return result;
}

std::vector<float> SpectrumAnalyser::lastMagnitudes() const
{
    std::lock_guard lock(m_lock);
    // A copy of the unsmoothed magnitudes, made under the lock.
    return m_magnitudes;
}

} // namespace Glimmet
