#pragma once

#include <thread>

namespace Pemblit {

// Loads the toolkit's X11 platform library (and the cursor library it loads) on a side thread while
// the application object starts, so the platform plug-in it loads finds its largest part loaded and
// relocated. Made only where the application will run on X11; the libraries stay loaded, as the
// plug-in keeps them for the process's life anyway. The thread touches nothing of ours.
class X11PlatformPreload {
public:
    X11PlatformPreload();

private:
    std::jthread m_thread;
};

} // namespace Pemblit
