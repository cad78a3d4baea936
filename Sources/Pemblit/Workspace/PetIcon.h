#pragma once

#include "Pemblit/Theme/Theme.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <optional>

namespace Pemblit {

// The application icon of a theme: a rounded tile in the theme's colours with the pet on it,
// on a 1024-point canvas.
class PetIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int canvas = 1024;
    static constexpr int tile = 824;
    static constexpr double tileRadius = 186;
    static constexpr double avatarSize = 640;
    explicit PetIcon(Theme theme, QWidget* parent = nullptr);
    // The icon drawn at half scale: 512 × 512 pixels; none when drawing failed.
    static std::optional<QImage> image(const Theme& theme);
    // The same drawing as work for any thread: made on the main thread, run anywhere.
    static std::function<std::optional<QImage>()> imageDrawing(const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct TileColors {
        QColor surface, background, border;
    };
    static TileColors tileColors(const Theme& theme);
    static void paintTile(QPainter& p, const TileColors& colors);

    Theme m_theme;
};

} // namespace Pemblit
