#pragma once

#include <QString>
#include <QWidget>

namespace Pemblit::PreviewRenderer {

// A dark pill with a small clover and a label, shown inside a voice glow on the kit sheet.
class GlowPill : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 200;
    static constexpr int height = 52;
    static constexpr double radius = 26;
    static constexpr double avatarSize = 30;

    explicit GlowPill(QString text, QWidget* parent = nullptr);
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Left edge of the avatar, so that avatar, gap and label sit centred between the insets.
    double rowLeft() const;

    QString m_text;
};

} // namespace Pemblit::PreviewRenderer
