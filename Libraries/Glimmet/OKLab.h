#pragma once

#include "Glimmet/VoiceGlowColor.h"

namespace Glimmet {

struct OKLab {
    double l = 0;
    double a = 0;
    double b = 0;

    OKLab() = default;
    OKLab(double l, double a, double b) : l(l), a(a), b(b) {}
    explicit OKLab(const VoiceGlowColor& color);

    // Back to sRGB, each channel limited to 0...255, unrounded.
    VoiceGlowColor color() const;

    // Component-wise this + (to - this) * t.
    OKLab mixed(const OKLab& to, double t) const;

    bool operator==(const OKLab&) const = default;
};

} // namespace Glimmet
