#pragma once

#include "Pemblit/Previews/StagedView.h"

#include <QWidget>

#include <vector>

namespace Pemblit::PreviewRenderer {

// The look's building blocks on one black sheet: the voice ring in four states, the voice glow
// around two pills and every pet avatar. The avatars, the bottom rows, are painted last.
class KitSheet : public QWidget, public StagedView {
    Q_OBJECT
public:
    static constexpr double inset = 30;
    static constexpr double rowSpacing = 24;
    static constexpr double ringSize = 150;
    static constexpr double ringSpacing = 24;
    static constexpr double glowSpacing = 40;
    static constexpr int avatarColumns = 9;
    static constexpr double avatarColumn = 84;
    static constexpr double avatarSpacing = 14;
    static constexpr double avatarSize = 76;

    explicit KitSheet(QWidget* parent = nullptr);

    const std::vector<QWidget*>& rings() const { return m_rings; }
    const std::vector<QWidget*>& glows() const { return m_glows; }
    const std::vector<QWidget*>& avatars() const { return m_avatars; }
    std::vector<QWidget*> paintedLast() const override { return m_avatars; }
    std::function<void(QPainter&)> paintingElsewhere(QWidget* child) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    std::vector<QWidget*> m_rings;
    std::vector<QWidget*> m_glows;
    std::vector<QWidget*> m_avatars;
};

} // namespace Pemblit::PreviewRenderer
