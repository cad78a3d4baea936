/*
 * Holds one theme and signals after storing a different one, so handlers read the new value.
 */
#include "Pemblit/Theme/ThemeStore.h"

namespace Pemblit {

ThemeStore::ThemeStore(Theme theme, QObject* parent) : QObject(parent), m_theme(theme) {}

void ThemeStore::setTheme(const Theme& theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    emit themeChanged();
}

} // namespace Pemblit
