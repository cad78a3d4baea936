/*
 * Fits a preset to one canvas by rescaling its count options and passing the other base numbers
 * through unchanged.
 */
#include "Vocarn/View/ResolvedPreset.h"

#include <algorithm>
#include <cmath>

namespace Vocarn {

ResolvedPreset ResolvedPreset::resolve(FrameFunction frame, double speed, double driveGain, double gain, double attack,
                                       double voiceSpeed, const LeanAmounts& lean, double leanMargin, Options opts,
                                       const Options& counts, double size, double dots, double dotSize)
{
    const double z = std::clamp(size / 200, 0.2, 1.4);
    // Density and size multiply, so dots 2 at size 100 gives 1 and leaves whole counts as they
    // are.
    const double base = std::max(dots, 0.1) * z;
    for (const auto& [key, exponent] : counts) {
        auto it = opts.find(key);
        if (it != opts.end())
            it->second = std::max(std::round(it->second * std::pow(base, exponent)), 1.0);
    }
    // A missing "rMul" means the dot size is 1.
    if (dotSize != 1)
        opts["rMul"] = std::max(dotSize, 0.1);
    return ResolvedPreset{std::move(frame), speed, driveGain, gain, attack, voiceSpeed, lean, leanMargin, std::move(opts)};
}

} // namespace Vocarn
