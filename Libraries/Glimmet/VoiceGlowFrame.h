/*
 * Carries one step's results from the engine to the layers; the seven-entry arrays share one lobe
 * index.
 */
#pragma once

#include "Glimmet/VoiceColorMatrix.h"
#include "Glimmet/VoiceGlowColor.h"
#include "Glimmet/VoiceMood.h"

#include <array>
#include <vector>

namespace Glimmet {

// Everything the layers draw for one frame.
struct VoiceGlowFrame {
    double level = 0;
    double presence = 0;
    double glow = 0.4;
    double h = 0.8;
    double w = 1;
    // Offset from the canvas middle, before the layers multiply it by w.
    double cx = 0;
    double cy = 0;
    double maskWidth = 1;
    double lift = 0;
    double bendA = 0;
    double morph = 0;
    std::array<double, 7> lobeX{};
    std::array<double, 7> lobeL{1, 1, 1, 1, 1, 1, 1};
    std::array<double, 7> lobeY{};
    std::array<std::array<float, 3>, 7> colors{};
    VoiceColorMatrix::Matrix colorMatrix = VoiceColorMatrix::identity();
    VoiceMood mood;
    double moodAmount = 0;
    // Stays empty until the mood amount exceeds 0.001.
    std::vector<VoiceGlowColor> moodColors;
};

} // namespace Glimmet
