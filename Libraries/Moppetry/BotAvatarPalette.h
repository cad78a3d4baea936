#pragma once

#include "Moppetry/BotColor.h"

#include <QBrush>

#include <array>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace Moppetry {

// Colours of the drawn finishes derived from one body colour, shadow and highlight. Cached per
// (colour, shadow, highlight); the crisp gradients are rebuilt when the light direction changes.
// Shared by every avatar of those colours, on whatever thread draws it: all but the crisp
// gradients are fixed once made, and those are rebuilt and read under the palette's lock.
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

    // The crisp side and top brushes for this light direction (prepared first), for drawing.
    std::pair<QBrush, QBrush> crisp(double lightX, double lightY);

private:
    void prepareCrispLocked(double lightX, double lightY);
    std::mutex m_crispLock;
};

// The cached palette; the cache is emptied whole when it holds more than 200 entries.
std::shared_ptr<BotAvatarPalette> palette(const BotColor& color, double shadow, double highlight);

} // namespace Moppetry
