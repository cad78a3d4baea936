#include "Pemblit/App/X11PlatformPreload.h"

#include <dlfcn.h>

namespace Pemblit {

// By its fixed name, through the loader's own search, as the plug-in would find it.
X11PlatformPreload::X11PlatformPreload() : m_thread([] { dlopen("libQt6XcbQpa.so.6", RTLD_LAZY); }) {}

} // namespace Pemblit
