#pragma once

#include "Moppetry/BotAvatarStageModel.h"

#include <QPointer>
#include <QWidget>

namespace Moppetry {

// A container for screens that show many avatars: every BotAvatar inside it registers its square
// and one shared canvas over the stage draws them all on each step of the shared clock.
//
// A widget cannot draw outside itself, so the stage keeps a margin of `pad` around its content on
// every side (its contents margins) and the canvas covers the whole stage. Member squares are
// measured in the content widget's coordinates (the stage's named space).
class BotAvatarStage : public QWidget {
    Q_OBJECT

public:
    explicit BotAvatarStage(QWidget* content, QWidget* parent = nullptr);
    ~BotAvatarStage() override;

    QWidget* content() const { return m_content; }
    BotAvatarStageModel& model() { return m_model; }

    // The stage that holds a widget: the nearest ancestor stage, if any.
    static BotAvatarStage* of(const QWidget* widget);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Canvas;
    void layoutChildren();

    BotAvatarStageModel m_model;
    QPointer<QWidget> m_content;
    Canvas* m_canvas = nullptr;
};

} // namespace Moppetry
