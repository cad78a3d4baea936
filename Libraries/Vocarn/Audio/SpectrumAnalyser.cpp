/*
 * Windows a block of samples, transforms it with FFTW and derives either a mono meter reading or a
 * set of stereo direction measures. Both paths go through spectrum, which works in input and
 * output buffers owned by the object, so two calls must not overlap. The mono path also carries a
 * smoothed spectrum from call to call; the stereo path leaves it alone. A separate process-wide
 * lock covers making and destroying plans.
 */
#include "Vocarn/Audio/SpectrumAnalyser.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace Vocarn {

namespace {

// FFTW's planner is not thread-safe; only executing a plan is.
std::mutex& plannerLock()
{
    // One lock shared by all analysers, because the planner's state is global; the per-object lock
    // would not keep two constructors apart.
    static std::mutex lock;
    return lock;
}

// Takes a power, not an amplitude, hence the factor 10: a power ratio of 100 is 20 dB.
double db(double power)
{
    return 10 * std::log10(power);
}

} // namespace

SpectrumAnalyser::SpectrumAnalyser(int fftSize)
    : m_fftSize(fftSize), m_log2n(static_cast<unsigned>(std::log2(static_cast<double>(fftSize))))
{
    const int n = m_fftSize;
    m_window.resize(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        // Periodic Blackman window: dividing by n rather than n − 1 gives 0 at j = 0 and exactly
        // the peak of 1 at j = n/2.
        const double x = 2 * std::numbers::pi * j / n;
        m_window[static_cast<size_t>(j)] = static_cast<float>(0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x));
    }
    m_smoothed.assign(static_cast<size_t>(n / 2), 0.0f);
    {
        std::lock_guard guard(plannerLock());
        // The plan is tied to these two buffers, so they must live as long as it does, and input
        // has to be copied into m_in.
        m_in = fftwf_alloc_real(static_cast<size_t>(n));
        m_out = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
        if (m_in && m_out)
            m_plan = fftwf_plan_dft_r2c_1d(n, m_in, static_cast<fftwf_complex*>(m_out), FFTW_ESTIMATE);
    }
    if (!m_plan) {
        // Nothing can be analysed without the transform.
        std::fprintf(stderr, "Vocarn: cannot set up an FFT of %d samples\n", n);
        std::abort();
    }
}

SpectrumAnalyser::~SpectrumAnalyser()
{
    std::lock_guard guard(plannerLock());
    fftwf_destroy_plan(static_cast<fftwf_plan>(m_plan));
    fftwf_free(m_in);
    fftwf_free(m_out);
}

std::pair<std::vector<float>, std::vector<float>> SpectrumAnalyser::spectrum(const std::vector<float>& samples)
{
    const int n = m_fftSize;
    const int count = std::min(n, static_cast<int>(samples.size()));
    for (int j = 0; j < count; ++j)
        m_in[j] = samples[static_cast<size_t>(j)] * m_window[static_cast<size_t>(j)];
    // Short input is padded with silence; without this the tail of the previous call would be
    // transformed again.
    for (int j = count; j < n; ++j)
        m_in[j] = 0;
    fftwf_execute(static_cast<fftwf_plan>(m_plan));
    // FFTW returns the plain DFT; dividing by N gives the same numbers as the packed real FFT
    // scaled by 0.5 / N. Bin N/2 (Nyquist) is dropped.
    const auto* out = static_cast<const fftwf_complex*>(m_out);
    const float scale = 1.0f / static_cast<float>(n);
    std::vector<float> re(static_cast<size_t>(n / 2)), im(static_cast<size_t>(n / 2));
    for (int k = 0; k < n / 2; ++k) {
        re[static_cast<size_t>(k)] = out[k][0] * scale;
        im[static_cast<size_t>(k)] = k == 0 ? 0.0f : out[k][1] * scale;
    }
    return {std::move(re), std::move(im)};
}

std::vector<float> SpectrumAnalyser::magnitudes(const std::vector<float>& samples)
{
    auto [re, im] = spectrum(samples);
    std::vector<float> m(re.size());
    for (size_t k = 0; k < re.size(); ++k)
        m[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    return m;
}

MeterReading SpectrumAnalyser::analyse(const std::vector<float>& samples, double sampleRate)
{
    MeterReading reading;
    float sum = 0;
    const size_t count = std::min(samples.size(), static_cast<size_t>(m_fftSize));
    for (size_t j = 0; j < count; ++j)
        sum += samples[j] * samples[j];
    // Taken from the unwindowed samples and divided by the full size even when fewer came in: 512
    // samples of 0.5 at size 1024 give sqrt(128 / 1024), about 0.354.
    reading.rms = count == 0 ? 0.0 : static_cast<double>(std::sqrt(sum / static_cast<float>(m_fftSize)));
    const std::vector<float> m = magnitudes(samples);
    reading.spectrum.resize(m.size());
    for (size_t k = 0; k < m.size(); ++k) {
        // Half old, half new per call, so the speed of the smoothing depends on how often analyse
        // is called.
        m_smoothed[k] = 0.5f * m_smoothed[k] + 0.5f * m[k];
        // Maps −100 dB to 0 and −30 dB to 1: a magnitude of 0.001 is −60 dB and gives 40 / 70,
        // about 0.57. The 1e-12 keeps log10 off zero.
        const double level = (20 * std::log10(std::max(static_cast<double>(m_smoothed[k]), 1e-12)) + 100) / 70;
        reading.spectrum[k] = static_cast<float>(level >= 1 ? 1.0 : (level < 0 ? 0.0 : level));
    }
    reading.binHz = sampleRate / m_fftSize;
    return reading;
}

StereoFrame SpectrumAnalyser::stereoFrame(const std::vector<float>& left, const std::vector<float>& right,
                                          double sampleRate)
{
    using Complex = std::complex<double>;
    auto [reL, imL] = spectrum(left);
    auto [reR, imR] = spectrum(right);
    const double binHz = sampleRate / m_fftSize;

    constexpr int levelBands = 13, phaseBands = 6;
    Complex X{0, 0};
    // The tiny starting powers keep the divisions and logarithms finite: with silence on both
    // sides PR / PL is 1, a level of 0 dB.
    double P = 1e-24, PL = 1e-24, PR = 1e-24;
    std::array<double, levelBands> Lc, Rc;
    Lc.fill(1e-24);
    Rc.fill(1e-24);
    std::array<Complex, levelBands> Cc{};
    std::array<Complex, phaseBands> Qb{};

    // Bin 0 is skipped as it holds only the constant offset; the break at 9000 Hz matches the top
    // edge of the last level band.
    for (int k = 1; k < m_fftSize / 2; ++k) {
        const double f = k * binHz;
        if (f >= 9000)
            break;
        const double lr = reL[static_cast<size_t>(k)], li = imL[static_cast<size_t>(k)];
        const double rr = reR[static_cast<size_t>(k)], ri = imR[static_cast<size_t>(k)];
        const double pl = lr * lr + li * li, pr = rr * rr + ri * ri;
        // Conjugate of left times right, so its angle is the right's phase minus the left's: left
        // 1 and right i give i, or +90 degrees.
        const Complex cross{lr * rr + li * ri, lr * ri - li * rr};
        // The ranges for phase, power and level overlap, so each is tested on its own: a bin at
        // 500 Hz counts for both phase and power.
        if (f >= 200 && f < 700)
            X += cross;
        if (f >= 300 && f <= 6000)
            P += pl + pr;
        if (f >= 1000 && f < 4000) {
            PL += pl;
            PR += pr;
        }
        for (int c = 0; c < levelBands; ++c) {
            if (f >= StereoBands::level[static_cast<size_t>(c)] && f < StereoBands::level[static_cast<size_t>(c + 1)]) {
                Lc[static_cast<size_t>(c)] += pl;
                Rc[static_cast<size_t>(c)] += pr;
                Cc[static_cast<size_t>(c)] += cross;
                break;
            }
        }
        for (int b = 0; b < phaseBands; ++b) {
            if (f >= StereoBands::phase[static_cast<size_t>(b)] && f < StereoBands::phase[static_cast<size_t>(b + 1)]) {
                Qb[static_cast<size_t>(b)] += cross;
                break;
            }
        }
    }

    StereoFrame frame;
    frame.cues.level = db(PR / PL);
    frame.cues.phase = std::atan2(X.imag(), X.real()) * 180 / std::numbers::pi;
    frame.features.reserve(StereoBands::featureCount);
    for (int c = 0; c < levelBands; ++c)
        frame.features.push_back(db(Rc[static_cast<size_t>(c)] / Lc[static_cast<size_t>(c)]));
    for (int b = 0; b < phaseBands; ++b) {
        const Complex q = Qb[static_cast<size_t>(b)];
        // Scales the band's sum to length 1, leaving the cos and sin of its phase, which have no
        // jump at ±180 degrees. A band without energy gives 0 and 0.
        const double m = std::sqrt(q.real() * q.real() + q.imag() * q.imag()) + 1e-24;
        frame.features.push_back(q.real() / m);
        frame.features.push_back(q.imag() / m);
    }
    frame.power = db(P);
    for (int c = 0; c < levelBands; ++c) {
        const double l = Lc[static_cast<size_t>(c)], r = Rc[static_cast<size_t>(c)];
        frame.bandPower.push_back(db(l + r));
        // Near 1 when the channels keep one phase and level relation across the band's bins, lower
        // when the bins disagree; min trims rounding above 1.
        frame.coherence.push_back(std::min(std::abs(Cc[static_cast<size_t>(c)]) / std::sqrt(l * r), 1.0));
    }
    return frame;
}

} // namespace Vocarn
