#pragma once

#include "Pemblit/Theme/ThemeStore.h"

#include <QColor>

namespace Pemblit {

// The colours of the theme in force. Main thread only.
class Palette {
public:
    Palette() = delete;

    // The process's one store, created on first use with the launch pet's theme (else clover).
    static ThemeStore& store();

    static QColor background();
    static QColor surface();
    static QColor text();
    static QColor secondary();
    static QColor tertiary();
    static QColor accent();
    static QColor onAccent();
    // The same red in every theme.
    static QColor error();

    static QColor color(uint32_t rgb);
};

} // namespace Pemblit
