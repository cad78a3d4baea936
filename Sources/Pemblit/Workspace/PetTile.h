#pragma once

#include "Moppetry/BotAvatarSettings.h"
#include "Pemblit/Theme/Theme.h"

#include <QAbstractButton>

#include <utility>

namespace Moppetry {
class BotAvatar;
}

namespace Pemblit {

// One tile of the pet picker: the pet on its theme's background; only the chosen pet moves.
class PetTile : public QAbstractButton {
    Q_OBJECT
public:
    PetTile(Theme theme, double size, QWidget* parent = nullptr);
    const Theme& theme() const { return m_theme; }
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    Moppetry::BotAvatar* avatar() const { return m_avatar; }
    static Moppetry::BotAvatarSettings avatarSettings(Moppetry::BotAvatarType pet, double size, bool selected);
    // "Clover" for clover.
    static QString displayName(Moppetry::BotAvatarType pet);
    // Border width and opacity of the tile's outline.
    static std::pair<double, double> border(bool selected, bool dark);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {int(m_size) + 8, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Theme m_theme;
    double m_size;
    bool m_selected = false;
    Moppetry::BotAvatar* m_avatar;
    QWidget* m_frame;
};

} // namespace Pemblit
