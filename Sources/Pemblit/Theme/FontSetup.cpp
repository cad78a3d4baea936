/*
 * Runs Fontconfig's initialisation on a thread that is joined once, by wait() or the destructor.
 */
#include "Pemblit/Theme/FontSetup.h"

#include <fontconfig/fontconfig.h>

namespace Pemblit {

FontSetup::FontSetup() : m_thread([] { FcInit(); }) {}

FontSetup::~FontSetup() { wait(); }

void FontSetup::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace Pemblit
