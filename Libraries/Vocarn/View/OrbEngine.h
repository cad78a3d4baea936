#pragma once

#include "Vocarn/Audio/VoiceFollower.h"
#include "Vocarn/Emotion/GlowFollower.h"
#include "Vocarn/Emotion/VoiceMood.h"
#include "Vocarn/Engine/EdgeBounce.h"
#include "Vocarn/Engine/Lean.h"
#include "Vocarn/View/ResolvedPreset.h"
#include "Vocarn/View/VoiceSource.h"
#include "Vocarn/View/VoiceState.h"
#include "Vocarn/View/VoiceStyle.h"

#include <array>
#include <functional>
#include <optional>

class QPainter;

namespace Vocarn {

// The per-canvas state of the orb: reads the source, steps the followers, builds, leans and paints a frame.
class OrbEngine {
public:
    struct Input {
        PresetResolver resolve;
        VoiceState state = VoiceState::idle;
        VoiceSource source;
        VoiceStyle style;
        std::optional<VoiceMood> mood;
        std::optional<double> direction;
        LeanBounds bounds{0, 0};
        double size = 200;
        bool colourful = false;
        bool dark = true;
        bool still = false;
    };

    // Draws one frame at `now` (seconds, any monotonic origin) into the painter, canvas origin at (0, 0).
    void render(QPainter& painter, double now, const Input& input);

    // A new resolve function: resolve again on the next frame, keeping the motion state.
    void invalidatePreset() { m_cache.reset(); }

    const VoiceFollower& follower() const { return m_follower; }
    const GlowFollower& glow() const { return m_glow; }
    double press() const { return m_press; }
    // How many times the preset was resolved (the cache keeps it per size and dot settings).
    int resolveCount() const { return m_resolveCount; }
    // The frame painted last, after the lean.
    const OrbFrame& lastFrame() const { return m_lastFrame; }

private:
    VoiceFollower m_follower;
    GlowFollower m_glow;
    EdgeBounce m_bounce;
    double m_press = 0;
    double m_last = 0;
    bool m_started = false;
    struct Cache {
        std::array<double, 3> key;
        ResolvedPreset preset;
        // The preset's options with the style's laid over them, and the style's they were made with.
        Options styleOpts;
        Options opts;
        bool merged = false;
    };
    std::optional<Cache> m_cache;
    int m_resolveCount = 0;
    OrbFrame m_lastFrame;
};

} // namespace Vocarn
