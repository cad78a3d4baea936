#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace Vocarn {

namespace StereoBands {
// Edges in Hz; band c covers edge c ≤ f < edge c+1.
inline constexpr std::array<double, 14> level{150, 250, 400, 600, 800, 1000, 1300, 1700, 2200, 2800, 3500, 4500, 6000, 9000};
inline constexpr std::array<double, 7> phase{150, 300, 500, 800, 1200, 1800, 2700};
inline constexpr int featureCount = 25;
} // namespace StereoBands

// Which side is louder (dB, positive when the right is) and the right's phase against the left (degrees).
struct DirectionCues {
    double level = 0;
    double phase = 0;

    // A JSON object with exactly the keys "level" and "phase".
    std::string toJSON() const;
    // Both keys required and numbers; anything else gives nothing.
    static std::optional<DirectionCues> fromJSON(const std::string& text);

    friend bool operator==(const DirectionCues&, const DirectionCues&) = default;
};

struct StereoFrame {
    DirectionCues cues;
    std::vector<double> features; // 13 level ratios in dB, then cos and sin per phase band
    double power = 0;
    std::vector<double> bandPower;
    std::vector<double> coherence;

    // Swaps the roles of the left and right channel.
    void mirror();
};

} // namespace Vocarn
