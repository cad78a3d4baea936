#pragma once

#include <vector>

namespace Glimmet {

// The whole input of one glow layer: view size in points and four float lists.
struct VoiceGlowShaderArguments {
    enum Kind { stroke = 0, inner = 1, bloom = 2, rangeMask = 3 };

    float width = 0;
    float height = 0;
    std::vector<float> lobes{0};      // 8 floats per lobe: x, y, width, height, r, g, b, alpha
    std::vector<float> highlight{0};  // 11 floats, or [0]
    std::vector<float> range{0};      // 6 floats, or [0]
    std::vector<float> parameters;    // 11 floats

    int kind() const { return parameters.empty() ? 0 : static_cast<int>(parameters[0]); }
};

} // namespace Glimmet
