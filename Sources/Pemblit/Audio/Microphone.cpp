#include "Pemblit/Audio/Microphone.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace Pemblit {

Microphone::Authorisation Microphone::authorisation()
{
    return QMediaDevices::defaultAudioInput().isNull() ? Authorisation::denied : Authorisation::authorised;
}

const std::string& Microphone::deniedText()
{
    static const std::string text =
        "Allow microphone access for Pemblit: connect a microphone and choose it as the default input in the "
        "system's sound settings.";
    return text;
}

} // namespace Pemblit
