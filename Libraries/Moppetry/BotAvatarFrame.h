#pragma once

#include "Moppetry/BotAvatarDrawConfig.h"
#include "Moppetry/BotAvatarPose.h"
#include "Moppetry/BotAvatarRenderState.h"

#include <QPainter>
#include <QTransform>

namespace Moppetry {

inline constexpr double BOT_AVATAR_OVERSCAN = 1.5; // the canvas is 1.5 times the avatar box
inline constexpr double BOT_AVATAR_RISE = 0.1;     // the avatar centre sits 0.1 box below the canvas centre

// What one frame did, for diagnostics and tests.
struct BotAvatarFrameReport {
    int bodyFills = 0;
    int partsFills = 0;
    bool plasticBody = false;
    bool faceDrawn = false;
};

// Draws one pose of one avatar for a box of `box` points into a canvas of 1.5 x box whose top-left
// is the painter's origin. On return the painter's transform is the avatar transform (box-centred
// units); callers that draw more afterwards save/restore around the call.
BotAvatarFrameReport drawBotAvatarFrame(QPainter& painter, double box, const BotAvatarPose& pose,
                                        const BotAvatarDrawConfig& cfg, BotAvatarRenderState& state);

// The avatar transform of a pose, before the painter's incoming transform.
QTransform botAvatarTransform(double box, const BotAvatarPose& pose);

} // namespace Moppetry
