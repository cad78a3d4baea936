#include "Pemblit/Ink/DisplayID.h"

#include <QGuiApplication>
#include <QScreen>

namespace Pemblit {

uint32_t displayID(const QScreen* screen)
{
    if (!screen)
        return 0;
    // FNV-1a over the output name: stable across runs and screen-list reshuffles.
    uint32_t h = 2166136261u;
    for (char c : screen->name().toUtf8()) {
        h ^= uint8_t(c);
        h *= 16777619u;
    }
    return h ? h : 1;
}

QScreen* screenWithID(uint32_t id)
{
    for (QScreen* s : QGuiApplication::screens())
        if (displayID(s) == id)
            return s;
    return nullptr;
}

} // namespace Pemblit
