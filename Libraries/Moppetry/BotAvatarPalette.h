#pragma once

#include "Moppetry/BotColor.h"

#include <QBrush>

#include <array>
#include <limits>
#include <memory>
#include <optional>

namespace Moppetry {

// Colours of the drawn finishes derived from one body colour, shadow and highlight. Cached per
// (colour, shadow, highlight); the crisp gradients are rebuilt when the light direction changes.
// Used from drawing only (main thread).
class BotAvatarPalette {
public:
    BotAvatarPalette(const BotColor& color, double shadow, double highlight);

    BotColor base, far, near, light, dark, capTop, capBottom;
    QBrush baseS, nearS;
    std::array<std::optional<QBrush>, 17> crispMix;
    std::array<QBrush, 17> smoothMix;
    std::optional<QBrush> lit, cap;
    double gradLx = std::numeric_limits<double>::quiet_NaN();
    double gradLy = std::numeric_limits<double>::quiet_NaN();

    // Rebuilds `lit` and `cap` unless they were made for this light direction.
    void prepareCrisp(double lightX, double lightY);
    int crispBuilds = 0;
};

// The cached palette; the cache is emptied whole when it holds more than 200 entries.
std::shared_ptr<BotAvatarPalette> palette(const BotColor& color, double shadow, double highlight);

} // namespace Moppetry
