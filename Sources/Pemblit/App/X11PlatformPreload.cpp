#include "Pemblit/App/X11PlatformPreload.h"

#include <dlfcn.h>

namespace Pemblit {

// By the fixed names the toolkit asks for, through the loader's own search: the platform library,
// then the cursor library its screens load when they are made.
X11PlatformPreload::X11PlatformPreload()
    : m_thread([] {
          for (const char* library : {"libQt6XcbQpa.so.6", "libXcursor.so.1"})
              dlopen(library, RTLD_LAZY);
      })
{
}

} // namespace Pemblit
