#pragma once

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

struct _XDisplay;

namespace Pemblit {

// The X display the application's windows are on; null off X11 or before the application exists.
inline _XDisplay* applicationDisplay()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace Pemblit
