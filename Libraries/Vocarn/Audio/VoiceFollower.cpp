/*
 * Turns raw voice measurements into eased values for drawing. One of the read methods first stores
 * raw level, bands and spectrum; step then gates and eases them, adds idle breathing, and advances
 * the clocks, spin and pan. Raw values stay in force until the next read, so step can run more
 * often than new readings arrive. The noise floors move only in read, while the other smoothed
 * state moves in step.
 */
#include "Vocarn/Audio/VoiceFollower.h"

#include "Vocarn/Engine/FrameMath.h"

#include <algorithm>
#include <cmath>

namespace Vocarn {

namespace {

void ease(double& x, double target, double dt, double tau)
{
    // After dt = tau about 63% of the distance is covered, and two half steps land where one whole
    // step does, so the frame rate does not matter. The lower limit on tau avoids a division by
    // zero.
    x += (target - x) * (1 - std::exp(-dt / std::max(tau, 0.001)));
}

void softFollow(double& x, double target, double dt)
{
    // Rises faster than it falls, so short pauses barely show.
    const double tau = target > x ? 0.35 : 0.9;
    x += (target - x) * (1 - std::exp(-dt / tau));
}

// 90 Hz up to 7120 Hz in 16 logarithmic steps.
double logEdge(int i)
{
    return 90 * std::pow(7120.0 / 90.0, i / 16.0);
}

} // namespace

double VoiceFollower::gate(double raw, double threshold)
{
    if (raw <= threshold)
        return 0;
    // The divisor is 1 − exp(−3), which brings raw 1 to exactly 1. With threshold 0.04, raw 0.52
    // is halfway and gives about 0.82, so quiet speech is lifted.
    const double g = (1 - std::exp(-3 * (raw - threshold) / std::max(1 - threshold, 0.001))) / 0.950212931632136;
    return clamp01(g);
}

double VoiceFollower::bandAverage(const MeterReading& reading, double lo, double hi)
{
    const long long count = static_cast<long long>(reading.spectrum.size());
    if (count == 0 || !(reading.binHz > 0))
        return 0;
    const long long i0 = std::max(static_cast<long long>(std::floor(lo / reading.binHz)), 0LL);
    // A band that starts above the top bin (low sample rates) measured nothing.
    if (i0 >= count)
        return 0;
    // Rounds outwards: with 50 Hz bins, 80 to 300 Hz takes bins 1 to 6.
    const long long i1 = std::min(static_cast<long long>(std::ceil(hi / reading.binHz)), count - 1);
    const long long last = std::max(i0, i1);
    float sum = 0;
    for (long long i = i0; i <= last; ++i)
        sum += reading.spectrum[static_cast<size_t>(i)];
    return static_cast<double>(sum / static_cast<float>(last - i0 + 1));
}

void VoiceFollower::read(const MeterReading& reading, double sensitivity, double dt)
{
    m_rawLevel = reading.rms * 5 * sensitivity;
    const double k = 1 - std::exp(-dt / 8);
    auto measure = [&](int floorIndex, double lo, double hi) {
        const double value = bandAverage(reading, lo, hi);
        double& f = m_floor[static_cast<size_t>(floorIndex)];
        // A floor drops at once to a quieter value but climbs with an 8 second time constant, so
        // steady noise is slowly absorbed. Floors start at 1, so the first reading sets them and
        // measures 0.
        if (value < f)
            f = value;
        else
            f += k * (value - f);
        // Scaled by the room left above the floor: value 0.6 over floor 0.2 gives 0.4 / 0.8 × 2.2
        // = 1.1 at sensitivity 1. Results above 1 are fine, as gate clamps them.
        return sensitivity * (std::max(value - f, 0.0) / std::max(1 - f, 0.05)) * 2.2;
    };
    m_rawBands.x = measure(0, 80, 300);
    m_rawBands.y = measure(1, 300, 2000);
    m_rawBands.z = measure(2, 2000, 6000);
    // Floors 0 to 2 belong to the bands, 3 to 18 to these bins.
    for (int i = 0; i < spectrumCount; ++i)
        m_rawSpectrum[static_cast<size_t>(i)] = measure(i + 3, logEdge(i), logEdge(i + 1));
}

void VoiceFollower::readLevel(double level, double sensitivity)
{
    const double L = sensitivity * std::clamp(level, 0.0, 1.0);
    const double c = m_clock;
    m_rawLevel = L;
    m_rawBands = {L, L * (0.72 + 0.28 * std::sin(2.3 * c)), L * (0.6 + 0.4 * std::sin(3.7 * c + 2))};
    // With only a level known, the spectrum is made up: p and q are the centres of two peaks that
    // drift with m_clock, so they hold still while step is called with still set.
    const double p = 0.28 + 0.1 * std::sin(2.3 * c) + 0.05 * std::sin(5.1 * c);
    const double q = 0.64 + 0.1 * std::sin(1.7 * c + 1);
    for (int i = 0; i < spectrumCount; ++i) {
        const double x = i / 15.0;
        m_rawSpectrum[static_cast<size_t>(i)] =
            (1 - 0.4 * x) * L
            * (0.25 + 0.75 * (std::exp(-(x - p) * (x - p) / 0.012) + 0.6 * std::exp(-(x - q) * (x - q) / 0.008)));
    }
}

void VoiceFollower::readSilence()
{
    m_rawLevel = 0;
    m_rawBands = {};
    std::fill(m_rawSpectrum.begin(), m_rawSpectrum.end(), 0.0);
}

const VoiceInput& VoiceFollower::step(double dt, const FollowerConfig& config, bool still)
{
    const double P = config.processing ? 1.0 : 0.0;
    const double procTau = m_proc < P ? 0.35 : 0.5;
    m_proc += (P - m_proc) * (1 - std::exp(-dt / procTau));

    // Uses m_heard from the previous step. With calm 0.4, m_proc 0 and m_heard 0.1, m is 0.25 and
    // the pace is 0.4 + 0.6 × 0.25 = 0.55.
    const double m = std::max(m_proc, 2.5 * m_heard);
    const double calmF = config.calm + (1 - config.calm) * std::min(m, 1.0);
    if (!still) {
        m_clock += dt;
        m_t += (0.5 * m_proc + 1) * calmF * dt * config.rate;
    }

    const double g = gate(m_rawLevel, config.threshold);
    ease(m_level, g, dt, g > m_level ? config.attack : config.release);
    softFollow(m_heard, m_level, dt);

    const double bandThreshold = 0.6 * config.threshold;
    auto easeBand = [&](double& band, double raw) {
        const double target = gate(raw, bandThreshold);
        ease(band, target, dt, band < target ? config.attack : 1.15 * config.release);
    };
    easeBand(m_bands.x, m_rawBands.x);
    easeBand(m_bands.y, m_rawBands.y);
    easeBand(m_bands.z, m_rawBands.z);
    for (int i = 0; i < spectrumCount; ++i) {
        double& bin = m_spectrum[static_cast<size_t>(i)];
        const double target = gate(m_rawSpectrum[static_cast<size_t>(i)], bandThreshold);
        ease(bin, target, dt, bin < target ? config.attack : config.release);
    }

    const double breath = still ? 0.5 : 0.5 + 0.5 * std::sin(TAU * m_clock / 6);
    const double a = (1 - m_proc) * breath * config.idle;

    // Breathing fills part of the room up to 1, so it cannot push the level past 1. It goes only
    // into m_out; m_level, which feeds m_heard and m_drive, stays free of it.
    m_out.level = m_level + (1 - m_level) * a;
    m_out.bands = {m_bands.x + (1 - m_bands.x) * 0.6 * a, m_bands.y + (1 - m_bands.y) * 0.6 * a,
                   m_bands.z + (1 - m_bands.z) * 0.6 * a};
    softFollow(m_out.soft, m_out.level, dt);
    softFollow(m_out.softBands.x, m_out.bands.x, dt);
    softFollow(m_out.softBands.y, m_out.bands.y, dt);
    softFollow(m_out.softBands.z, m_out.bands.z, dt);
    m_out.spectrum = m_spectrum;

    if (!still) {
        m_drive += dt * config.rate * (1.3 * m_proc + calmF + config.driveGain * m_level);
        // While not processing the spin turns at most 0.3 rad/s and settles on the next whole turn.
        const double toTurn = std::ceil(m_spin / TAU - 1e-6) * TAU - m_spin;
        // The 1e-6 in toTurn stops a spin that rounding left just past a whole turn from going
        // round once more.
        m_spin += dt * (2.1 * m_proc * config.rate + (1 - m_proc) * std::min(0.6 * toTurn, 0.3));
    }
    m_out.drive = m_drive;
    m_out.processing = m_proc;
    m_out.spin = m_spin;

    const double d = config.direction ? std::clamp(*config.direction, -1.0, 1.0) : 0.0;
    const double T = (m_heard > 0.06 && !config.processing) ? d : 0.0;
    const double omega = config.panSpeed * (std::abs(T) > std::abs(m_pan) ? 2.5 : 1.6);
    // A critically damped spring, pulling harder when moving outwards than back to the middle.
    // Velocity is updated before position, which keeps the stepping steadier. It runs even when
    // still is set.
    m_panVel += dt * ((T - m_pan) * omega * omega - 2 * omega * m_panVel);
    m_pan += dt * m_panVel;
    m_out.pan = m_pan;
    return m_out;
}

} // namespace Vocarn
