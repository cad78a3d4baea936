#pragma once

#include "Glimmet/VoiceGlowConfig.h"
#include "Glimmet/VoiceGlowFrame.h"
#include "Glimmet/VoiceGlowInput.h"

#include <array>
#include <optional>

namespace Glimmet {

// The running state of one glow on screen, advanced once per drawn frame.
class VoiceGlowEngine {
public:
    struct Size {
        double width = 0;
        double height = 0;
    };

    // `time` in seconds on any steady scale; gaps are clipped to 0.05 s, backwards steps count 0.
    VoiceGlowFrame step(double time, const VoiceGlowInput& input, const VoiceGlowConfig& config, Size size);

    // 0...1 noise gate: 0 at or below the threshold, 1 at x = 1.
    static double gate(double x, double threshold);
    // Height a rounded corner of radius r takes away at distance d from the side edge.
    static double drop(double d, double r);

    double level = 0;
    std::array<double, 3> bands{};
    double phase = 0;
    double t = 0;
    std::optional<double> lastTime;
    double presence = 0;
    double moodValence = 0;
    double moodArousal = 0.3;
    double moodAmount = 0;
};

} // namespace Glimmet
