#pragma once

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Moppetry {

class BotAvatarModel;

// The members of one stage: each avatar's square in the stage's coordinate space, in drawing order,
// and the margin by which the shared canvas overhangs the stage (it only grows).
class BotAvatarStageModel {
public:
    BotAvatarStageModel();

    const QString& spaceName() const { return m_spaceName; }
    double pad() const { return m_pad; }
    const std::vector<std::pair<std::shared_ptr<BotAvatarModel>, QRectF>>& members() const { return m_members; }

    void registerMember(const std::shared_ptr<BotAvatarModel>& model, const QRectF& frame);
    void unregisterMember(const BotAvatarModel* model);

    std::function<void(double)> onPadChange;

private:
    QString m_spaceName;
    double m_pad = 32;
    std::vector<std::pair<std::shared_ptr<BotAvatarModel>, QRectF>> m_members;
};

} // namespace Moppetry
