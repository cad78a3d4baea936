#pragma once

#include "Vocarn/Audio/FollowerConfig.h"
#include "Vocarn/Audio/MeterReading.h"
#include "Vocarn/Engine/Vec3.h"
#include "Vocarn/Engine/VoiceInput.h"

#include <array>
#include <vector>

namespace Vocarn {

// Turns each frame's jumpy analysis into a smooth VoiceInput: gating, adaptive noise floors,
// attack/release easing, idle breathing, motion phases and the sideways pan spring.
class VoiceFollower {
public:
    static constexpr int spectrumCount = 16;

    void read(const MeterReading& reading, double sensitivity, double dt);
    void readLevel(double level, double sensitivity);
    void readSilence();
    const VoiceInput& step(double dt, const FollowerConfig& config, bool still);

    double clock() const { return m_clock; }
    double t() const { return m_t; }
    double drive() const { return m_drive; }
    double level() const { return m_level; }
    double heard() const { return m_heard; }
    double proc() const { return m_proc; }
    double spin() const { return m_spin; }
    double pan() const { return m_pan; }
    double rawLevel() const { return m_rawLevel; }
    const Vec3& rawBands() const { return m_rawBands; }
    const std::vector<double>& rawSpectrum() const { return m_rawSpectrum; }
    const std::array<double, 19>& floors() const { return m_floor; }
    const VoiceInput& out() const { return m_out; }

    // Test seams for states that take long to reach.
    void setSpin(double spin) { m_spin = spin; }
    void setHeard(double heard) { m_heard = heard; }

    // Gate of a raw value against a threshold: 0 at or below it, 1 at 1.
    static double gate(double raw, double threshold);
    // The mean bin level between lo and hi Hz; 0 for a band that lies wholly above the top bin.
    static double bandAverage(const MeterReading& reading, double lo, double hi);

private:
    double m_clock = 0;
    double m_t = 0;
    double m_drive = 0;
    double m_level = 0;
    Vec3 m_bands;
    std::vector<double> m_spectrum = std::vector<double>(spectrumCount, 0.0);
    std::array<double, 19> m_floor{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    double m_heard = 0;
    double m_proc = 0;
    double m_spin = 0;
    double m_pan = 0;
    double m_panVel = 0;
    double m_rawLevel = 0;
    Vec3 m_rawBands;
    std::vector<double> m_rawSpectrum = std::vector<double>(spectrumCount, 0.0);
    VoiceInput m_out;
};

} // namespace Vocarn
