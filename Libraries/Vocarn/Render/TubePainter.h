#pragma once

#include "Vocarn/Emotion/RGB.h"
#include "Vocarn/Engine/OrbFrame.h"
#include "Vocarn/Render/PaintStyle.h"

#include <QColor>

#include <optional>
#include <vector>

class QPainter;

namespace Vocarn {

// A piece of at most six segments of one stroke, painted far to near.
struct TubeRun {
    int s = 0;
    int from = 0;
    int to = 0;
    double z = 0;
};

std::vector<TubeRun> tubeRuns(const std::vector<Stroke>& strokes);
QColor tubeColor(double t, bool dark, const FrameTube& look, const std::optional<GlowTint>& glow, double share);
double emotionBrightness(const FrameTube& look, const RGB& c);
// The width of a run: thinner toward the back when `depth` is set, never below zero.
double tubeRunWidth(double w, const FrameTube& look, double z);

// Draws the strokes as a glossy tube that passes in front of and behind itself.
void paintTube(QPainter& painter, const std::vector<Stroke>& strokes, const FrameTube& look, bool dark,
               const std::optional<GlowTint>& glow);

} // namespace Vocarn
