/*
 * Answers whether a microphone can be used by asking the shared sound system for a default input;
 * a missing sound system counts as denied too.
 */
#include "Pemblit/Audio/Microphone.h"

#include "Earshot/SoundSystem.h"

namespace Pemblit {

Microphone::Authorisation Microphone::authorisation()
{
    Earshot::SoundSystem* sound = Earshot::SoundSystem::shared();
    return sound && sound->defaultInput() ? Authorisation::authorised : Authorisation::denied;
}

const std::string& Microphone::deniedText()
{
    static const std::string text =
        "Allow microphone access for Pemblit: connect a microphone and choose it as the default input in the "
        "system's sound settings.";
    return text;
}

} // namespace Pemblit
