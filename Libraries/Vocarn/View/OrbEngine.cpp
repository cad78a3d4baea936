/*
 * Turns the current input into one painted orb frame. Each call works out a time step, refreshes
 * the cached preset if its key changed, feeds the voice source to the follower, steps the follower
 * and the glow, then builds, leans and paints the frame. The followers, the bounce and the last
 * press carry over between calls, so one engine belongs to one canvas and its calls must come in
 * time order.
 */
#include "Vocarn/View/OrbEngine.h"

#include "Vocarn/Audio/VoiceMeter.h"
#include "Vocarn/Emotion/VoiceAccent.h"
#include "Vocarn/Render/Painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Vocarn {

void OrbEngine::render(QPainter& painter, double now, const Input& input)
{
    // The first frame has no predecessor and assumes 1/60 s. Later steps are held to 0...0.05 s,
    // so a canvas shown again after 2 s moves on by 0.05 instead of jumping. Writing the test as
    // !(dt > 0) also turns NaN into 0.
    double dt = 1.0 / 60;
    if (m_started) {
        dt = now - m_last;
        if (!(dt > 0))
            dt = 0;
        else if (dt >= 0.05)
            dt = 0.05;
    }
    m_started = true;
    m_last = now;

    const VoiceStyle& style = input.style;
    // An unset dot size is keyed as −1 to tell it from a set one. The resolver itself is not part
    // of the key, so replacing it takes invalidatePreset() to have any effect.
    const std::array<double, 3> key{input.size, style.dots, style.dotSize ? *style.dotSize : -1.0};
    if (!m_cache || m_cache->key != key) {
        m_cache = Cache{key, input.resolve ? input.resolve(input.size) : ResolvedPreset{}, {}, {}, false};
        ++m_resolveCount;
    }
    // Laid over once, not copied each frame: most styles never change their options.
    if (!m_cache->merged || m_cache->styleOpts != style.opts) {
        // Starting again from the preset's options lets a key removed from the style return to its
        // preset value.
        m_cache->opts = m_cache->preset.opts;
        for (const auto& [k, value] : style.opts)
            m_cache->opts[k] = value;
        m_cache->styleOpts = style.opts;
        m_cache->merged = true;
    }
    const ResolvedPreset& preset = m_cache->preset;

    const double S = style.sensitivity * preset.gain;
    if (input.state == VoiceState::listening || input.state == VoiceState::speaking) {
        switch (input.source.kind()) {
        case VoiceSource::Kind::meter: {
            VoiceMeter* meter = input.source.meterObject();
            const auto reading = meter ? meter->read() : std::nullopt;
            if (reading)
                m_follower.read(*reading, S, dt);
            else
                m_follower.readSilence();
            break;
        }
        case VoiceSource::Kind::level:
            m_follower.readLevel(input.source.levelValue(), S);
            break;
        case VoiceSource::Kind::silence:
            m_follower.readSilence();
            break;
        }
    } else {
        // In the other states the source is not read at all, so the level eases down even if the
        // microphone is still picking up sound.
        m_follower.readSilence();
    }

    FollowerConfig config;
    config.sensitivity = S;
    config.threshold = style.threshold;
    config.attack = style.attack.value_or(preset.attack);
    config.release = style.release;
    config.idle = style.idle;
    config.driveGain = style.voiceSpeed.value_or(preset.voiceSpeed) * preset.driveGain;
    config.calm = style.calm;
    config.rate = style.speed * preset.speed;
    config.processing = input.state == VoiceState::processing;
    config.direction = input.direction;
    config.panSpeed = style.leanSpeed;
    // Comes after the read above, because step() eases toward the values that read just set.
    const VoiceInput voice = m_follower.step(dt, config, input.still);

    // Without a usable mood the glow is still stepped, with a strength of 0, so it can fade rather
    // than vanish.
    if (input.mood && input.mood->confidence > 0.001)
        m_glow.step(dt, input.mood->color(), input.mood->confidence * style.moodStrength, input.still);
    else
        m_glow.step(dt, std::nullopt, 0, input.still);

    OrbFrame frame = preset.frame ? preset.frame(input.size, m_follower.t(), voice, m_cache->opts) : OrbFrame{};

    // Uses the press of the previous frame: this frame's contact is known only once leanFrame()
    // has run, and that call already needs the bounce.
    const double bounce = input.still ? 0.0 : m_bounce.step(m_press, dt);
    leanFrame(frame, voice.pan, input.size, style.lean.value_or(preset.lean), input.bounds, bounce);
    m_press = frame.contact ? frame.contact->press : 0.0;

    PaintStyle paint;
    paint.dark = input.dark;
    if (input.colourful) {
        OrbColors colors;
        // An accent colours the orb fully even without a mood. Otherwise the saturation follows
        // the glow and drops to 0 along with it.
        const double k = style.accent ? 1.0 : m_glow.amount();
        // The style's saturation is split at 1: 1.4 gives a saturation of 1 and a vivid of 0.4,
        // while 0.5 gives 0.5 and 0.
        colors.saturation = k * std::min(style.saturation, 1.0);
        const RGB glowColour = m_glow.color();
        if (style.accent) {
            const RGB accent = colorOf(*style.accent);
            // Blends from the accent toward the glow: at an amount of 0.25, a red of 0.2 with a
            // glow red of 0.6 becomes 0.3.
            const double a = m_glow.amount();
            colors.accent = {accent.r + a * (glowColour.r - accent.r), accent.g + a * (glowColour.g - accent.g),
                             accent.b + a * (glowColour.b - accent.b)};
        } else {
            colors.accent = glowColour;
        }
        colors.angle = style.gradientAngle + m_follower.clock() * style.gradientSpin;
        colors.neutral = style.neutral;
        colors.size = input.size;
        colors.vivid = std::clamp(style.saturation - 1, 0.0, 1.0);
        colors.brightness = style.colorBrightness;
        colors.hue = style.colorHue;
        colors.start = style.gradientStart;
        colors.width = style.gradientWidth;
        paint.colors = colors;
    } else {
        paint.glow = GlowTint{m_glow.color(), m_glow.amount()};
    }
    paintFrame(painter, frame, paint);
    // The frame is moved from here, so nothing after this line may use it.
    m_lastFrame = std::move(frame);
}

} // namespace Vocarn
