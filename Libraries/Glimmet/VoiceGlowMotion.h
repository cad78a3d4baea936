#pragma once

namespace Glimmet {

// How the glow is gathered, shifted and held by the caller, asked for once per drawn frame.
struct VoiceGlowMotion {
    double gather = 0;
    double offset = 0;
    double stretch = 0;
    double heldLevel = 0;
    double cornerFollow = 0;

    VoiceGlowMotion() = default;
    // Clamps everything but the offset to 0...1.
    VoiceGlowMotion(double gather, double offset, double stretch, double heldLevel, double cornerFollow);

    static VoiceGlowMotion rest() { return {}; }

    bool operator==(const VoiceGlowMotion&) const = default;
};

} // namespace Glimmet
