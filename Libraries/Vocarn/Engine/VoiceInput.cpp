/*
 * Hands out one shared, read-only default voice, built on first use.
 */
#include "Vocarn/Engine/VoiceInput.h"

namespace Vocarn {

const VoiceInput& VoiceInput::silence()
{
    static const VoiceInput value;
    return value;
}

} // namespace Vocarn
