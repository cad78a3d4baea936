#include "PemblitCore/Engine/Engine.h"

namespace pemblit {

// Only tasks submitted from now on read the setting; pending cards keep their countdowns.
void Engine::setReview(bool on)
{
    review = on;
}

} // namespace pemblit
