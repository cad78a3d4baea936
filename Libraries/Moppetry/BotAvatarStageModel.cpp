/*
 * Keeps the avatars of a stage in drawing order and works out the margin that their drawings need.
 */
#include "Moppetry/BotAvatarStageModel.h"

#include "Moppetry/BotAvatarModel.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace Moppetry {

BotAvatarStageModel::BotAvatarStageModel()
    : m_spaceName(QStringLiteral("bot-avatar-stage-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}

void BotAvatarStageModel::registerMember(const std::shared_ptr<BotAvatarModel>& model, const QRectF& frame) {
    auto found = std::find_if(m_members.begin(), m_members.end(), [&](const auto& m) { return m.first == model; });
    // A model already listed keeps its place in the drawing order and only its frame changes.
    if (found != m_members.end()) found->second = frame;
    else m_members.emplace_back(model, frame);
    const double w = frame.width();
    // Width 100 needs 10 + 25 + 8 = 43; up to a width of about 68 the minimum of 32 holds.
    const double need = std::max(std::ceil(w * 0.1 + (w * 0.5) * 0.5 + 8), 32.0);
    if (need > m_pad) {
        m_pad = need;
        if (onPadChange) onPadChange(m_pad);
    }
}

void BotAvatarStageModel::unregisterMember(const BotAvatarModel* model) {
    std::erase_if(m_members, [&](const auto& m) { return m.first.get() == model; });
}

} // namespace Moppetry
