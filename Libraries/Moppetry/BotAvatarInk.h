#pragma once

#include "Moppetry/BotAvatarDrawConfig.h"
#include "Moppetry/BotAvatarPose.h"
#include "Moppetry/BotAvatarWhirl.h"
#include "Moppetry/BotColor.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <memory>

namespace Moppetry {

inline constexpr double MOUTH_SIN = 0.6318982762618849;
inline constexpr double MOUTH_COS = 0.7750513327885183;

struct Mouth {
    double hw = 0, t0 = 0, a = 0, yt = 0, ab = 0, yb = 0;
    bool operator==(const Mouth&) const = default;
};

struct WhirlInk {
    BotColor base, light, dark, halo;
};

// Eyes (and the mouth when asked) as marks on a sphere of radius 30 face units. The painter carries
// the face transform and opacity; it is left as it was.
void drawFace(QPainter& painter, const BotAvatarPose& pose, const BotAvatarDrawConfig& cfg);

// Swirl ink around the body, the part behind it (front false) or in front of it (front true).
void drawWhirl(QPainter& painter, const BotAvatarPose& pose, const BotColor& color, double lightX, double lightY,
               bool front, const BotAvatarWhirl& whirl, const QTransform& avatarTransform);

// Cached shapes, quantised to 1/50 unit; equal keys give the same shared path.
std::shared_ptr<const QPainterPath> eyePath(double halfWidth, double endHeight, double controlHeight);
std::shared_ptr<const QPainterPath> mouthPath(const Mouth& mouth);
WhirlInk whirlInk(const BotColor& color);

// Sizes of the face caches (for diagnostics).
std::size_t eyePathCacheSize();

} // namespace Moppetry
