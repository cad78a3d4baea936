#pragma once

#include "Pemblit/Theme/Theme.h"

#include <QObject>

namespace Pemblit {

// The theme in force. Views read their colours through Palette and repaint on themeChanged.
class ThemeStore : public QObject {
    Q_OBJECT
public:
    explicit ThemeStore(Theme theme, QObject* parent = nullptr);

    const Theme& theme() const { return m_theme; }
    // Notifies on every assignment that changes the theme.
    void setTheme(const Theme& theme);

signals:
    void themeChanged();

private:
    Theme m_theme;
};

} // namespace Pemblit
