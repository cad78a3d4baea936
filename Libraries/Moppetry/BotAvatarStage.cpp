/*
 * Draws all registered avatars of a stage on one canvas child laid over the content. Each avatar's
 * square comes from the model in content coordinates; the canvas adds the margin and repaints on
 * the shared clock's signal. When the model's margin grows, its callback lays out content and
 * canvas again, as a resize does.
 */
#include "Moppetry/BotAvatarStage.h"

#include "Moppetry/BotAvatarClock.h"
#include "Moppetry/BotAvatarModel.h"

#include <QPainter>

namespace Moppetry {

class BotAvatarStage::Canvas : public QWidget {
public:
    Canvas(BotAvatarStage* stage) : QWidget(stage), m_stage(stage) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        connect(&BotAvatarClock::shared(), &BotAvatarClock::frameChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const double pad = m_stage->m_model.pad();
        const int64_t frame = BotAvatarClock::shared().frame();
        // Later members draw over earlier ones.
        for (const auto& [model, rect] : m_stage->m_model.members()) {
            const double w = rect.width();
            painter.save();
            // The drawing area is 1.5 times the square's width: a 100 by 100 square gets 150 by
            // 150, starting 25 to the left and 35 above, which leaves 15 below.
            painter.translate(pad + rect.left() - w * 0.25, pad + rect.top() - w * 0.25 - 0.1 * w);
            model->draw(painter, QSizeF(1.5 * w, 1.5 * w), frame);
            painter.restore();
        }
    }

private:
    BotAvatarStage* m_stage;
};

BotAvatarStage::BotAvatarStage(QWidget* content, QWidget* parent) : QWidget(parent), m_content(content) {
    if (m_content) m_content->setParent(this);
    m_canvas = new Canvas(this);
    // Set only once the canvas exists, because layoutChildren uses m_canvas without a check.
    m_model.onPadChange = [this](double) { layoutChildren(); };
    layoutChildren();
}

// The content goes first, while the stage is still whole: its avatars unregister from the stage.
BotAvatarStage::~BotAvatarStage() { delete m_content.data(); }

// The search starts at the parent, so a stage passed in finds an outer stage, not itself.
BotAvatarStage* BotAvatarStage::of(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* stage = qobject_cast<BotAvatarStage*>(w)) return stage;
    }
    return nullptr;
}

void BotAvatarStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void BotAvatarStage::layoutChildren() {
    // The margin is 32 or a result of ceil, so the cast drops nothing.
    const int pad = int(m_model.pad());
    if (m_content) {
        m_content->setGeometry(pad, pad, std::max(width() - 2 * pad, 0), std::max(height() - 2 * pad, 0));
        setMinimumSize(m_content->minimumSize() + QSize(2 * pad, 2 * pad));
    }
    m_canvas->setGeometry(rect());
    m_canvas->raise();
    m_canvas->update();
}

} // namespace Moppetry
