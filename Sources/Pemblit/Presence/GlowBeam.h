#pragma once

#include "Glimmet/VoiceGlowMotion.h"

#include <optional>

namespace Pemblit {

// How the voice glow around the live transcript moves: it gathers toward the working pose
// with a 0.4 s time constant and swings on the absolute clock, so every beam is in step.
// Kept by the view across redraws; main thread.
class GlowBeam {
public:
    // Advances to now (seconds since 1 January 2001) and returns the glow's motion.
    Glimmet::VoiceGlowMotion motion(bool working);
    Glimmet::VoiceGlowMotion motion(bool working, double now);

    double gather() const { return m_gather; }

    static double referenceSeconds();

private:
    double m_gather = 0;
    std::optional<double> m_last;
};

} // namespace Pemblit
