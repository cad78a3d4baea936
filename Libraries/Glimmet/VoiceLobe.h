#pragma once

namespace Glimmet {

// One lobe of the glow: x at lobe spacing 1, width and height in points, band 0 low ... 2 high.
struct VoiceLobe {
    double x = 0;
    double w = 0;
    double h = 0;
    int band = 0;
    bool operator==(const VoiceLobe&) const = default;
};

} // namespace Glimmet
