#pragma once

#include <QPainterPath>
#include <QString>

namespace Pemblit {

// A logo drawn from path text in a 24 × 24 box: white-space separated tokens, the absolute
// commands M, L, Q, C and Z, each followed by exactly its operands. Other commands draw nothing.
struct AgentLogoShape {
    QString commands;

    // The path fitted into rect: scaled uniformly by its shorter side, anchored at its top left.
    QPainterPath path(const QRectF& rect) const;

    static const QString& claudeCommands();
    static const QString& codexCommands();
};

} // namespace Pemblit
