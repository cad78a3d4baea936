/*
 * Eases a gather value toward the working or resting pose and scales the glow's swing by it. Each
 * call advances the state, and the first one only sets the clock.
 */
#include "Pemblit/Presence/GlowBeam.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Pemblit {

double GlowBeam::referenceSeconds()
{
    using namespace std::chrono;
    constexpr double since1970 = 978307200; // 1 January 2001
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1e6 - since1970;
}

Glimmet::VoiceGlowMotion GlowBeam::motion(bool working) { return motion(working, referenceSeconds()); }

Glimmet::VoiceGlowMotion GlowBeam::motion(bool working, double now)
{
    const double dt = m_last ? now - *m_last : 0;
    m_last = now;
    // A step never counts more than 0.1 s, so the glow does not jump after a pause.
    const double k = std::min(std::min(dt, 0.1) * 2.5, 1.0);
    // From 0, a 0.04 s step while working gives k = 0.04 × 2.5 = 0.1 and a gather of 0.1; the next
    // such step gives 0.19.
    m_gather += ((working ? 1.0 : 0.0) - m_gather) * k;
    const double g = m_gather;
    const double p = now * 1.7;
    Glimmet::VoiceGlowMotion result;
    result.gather = std::clamp(g, 0.0, 1.0);
    result.offset = std::sin(p) * 0.75 * g;
    result.stretch = std::clamp(std::abs(std::cos(p)) * 0.35 * g, 0.0, 1.0);
    result.heldLevel = std::clamp(0.55 * g, 0.0, 1.0);
    result.cornerFollow = 0;
    return result;
}

} // namespace Pemblit
