#pragma once

#include "Glimmet/VoiceGlowColorVariant.h"
#include "Glimmet/VoiceGlowMotion.h"
#include "Glimmet/VoiceGlowOptions.h"
#include "Glimmet/VoiceGlowTheme.h"
#include "Glimmet/VoiceGlowType.h"
#include "Glimmet/VoiceMood.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Cadence {
class FrameClockLink;
}

namespace Glimmet {

class VoiceMeter;
class VoiceGlowEngine;
class VoiceGlowOverlay;
struct VoiceGlowFrame;

// Lays a live glow along the bottom edge of its content widget. The glow animates while it is
// active and until it has faded out; then its frame timer stops.
class VoiceGlow : public QWidget {
    Q_OBJECT
public:
    using LevelProvider = std::function<double()>;
    using MotionProvider = std::function<VoiceGlowMotion()>;
    // Seconds on any monotonic scale; only differences matter.
    using Clock = std::function<double()>;

    struct Settings {
        VoiceGlowType type = VoiceGlowType::standard;
        QPointer<VoiceMeter> meter;
        double level = 0;
        LevelProvider levelProvider;
        std::optional<VoiceMood> mood;
        MotionProvider motion;
        bool active = true;
        VoiceGlowColorVariant colorVariant = VoiceGlowColorVariant::colorful;
        VoiceGlowTheme theme = VoiceGlowTheme::automatic;
        double cornerRadius = 0;
        VoiceGlowOptions options;
    };

    // Takes ownership of `content` (may be null) and fills the glow with it.
    explicit VoiceGlow(Settings settings, QWidget* content = nullptr, QWidget* parent = nullptr);
    ~VoiceGlow() override;

    const Settings& settings() const { return m_settings; }
    void setSettings(Settings settings);
    void setType(VoiceGlowType type);
    void setMeter(VoiceMeter* meter);
    void setLevel(double level);
    void setLevelProvider(LevelProvider provider);
    void setMood(std::optional<VoiceMood> mood);
    void setMotion(MotionProvider motion);
    void setActive(bool active);
    void setColorVariant(VoiceGlowColorVariant variant);
    void setTheme(VoiceGlowTheme theme);
    void setCornerRadius(double radius);
    void setOptions(VoiceGlowOptions options);

    QWidget* content() const { return m_content; }
    void setContent(QWidget* content);

    // The environment's reduce-motion preference (the desktop offers no common one).
    void setReducedMotion(bool reduced);
    bool reducedMotion() const { return m_reducedMotion; }

    // Draws the per-pixel layers on the CPU (the default); off leaves only the band and wash.
    void setShaderLayersEnabled(bool enabled);
    bool shaderLayersEnabled() const { return m_shaderLayers; }

    // For tests: a fake clock, and one frame advanced by hand.
    void setClock(Clock clock);
    void advanceFrame();
    bool isAnimating() const;
    double presence() const;
    // The frame drawn last, none before the first step.
    const VoiceGlowFrame* lastFrame() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class VoiceGlowOverlay;
    struct FrameState;
    void updateTimer();
    void settingsChanged();
    void watchMeter();
    bool showsGlow() const;
    // The part of the view the last frame draws into.
    QRect glowReach() const;
    void paintGlow(class QPainter& painter);
    bool isDark() const;

    Settings m_settings;
    QWidget* m_content = nullptr;
    VoiceGlowOverlay* m_overlay = nullptr;
    Cadence::FrameClockLink* m_frames = nullptr; // the window's frame clock while animating
    std::unique_ptr<VoiceGlowEngine> m_engine;
    Clock m_clock;
    bool m_reducedMotion = false;
    bool m_shaderLayers = true;
    std::unique_ptr<FrameState> m_state;
    QRect m_reach; // what the frame on screen covers
    QMetaObject::Connection m_meterConnection;
};

// Wraps `content` in a new glow that takes its place: in its parent's layout when it has one,
// else at its geometry. The glow owns the content from then on.
VoiceGlow* voiceGlow(QWidget* content, VoiceGlow::Settings settings);

} // namespace Glimmet
