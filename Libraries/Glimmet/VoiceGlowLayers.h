#pragma once

#include "Glimmet/VoiceGlowConfig.h"
#include "Glimmet/VoiceGlowFrame.h"
#include "Glimmet/VoiceGlowShaderArguments.h"

#include <QRectF>
#include <QSizeF>

#include <array>

class QPainter;

namespace Glimmet {

// The glow's stack: three per-pixel layers (inner, stroke, bloom masked by the range mask) and the
// band canvas on top, clipped to the view's rounded outline.
class VoiceGlowLayers {
public:
    struct Drawing {
        bool shaderLayers = true;   // off: only the band and its wash
        double pixelsPerPoint = 1;  // resolution of the per-pixel layers
    };

    VoiceGlowLayers(const VoiceGlowFrame& frame, const VoiceGlowConfig& config, QSizeF size);

    // In order inner, stroke, bloom, range mask.
    std::array<VoiceGlowShaderArguments, 4> arguments() const;
    // clamp(strength, 0, 1) from the options, the geometry or the theme.
    double strength() const;

    void paint(QPainter& painter, const Drawing& drawing) const;
    // The rectangle (points) that paint() may touch on a device of `devicePixelRatio`, within
    // the view; empty when it draws nothing. Only this part of a view changes from frame to frame.
    QRectF reach(const Drawing& drawing, double devicePixelRatio) const;

private:
    const VoiceGlowFrame& m_frame;
    const VoiceGlowConfig& m_config;
    QSizeF m_size;
};

} // namespace Glimmet
