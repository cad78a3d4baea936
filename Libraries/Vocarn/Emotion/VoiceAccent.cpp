/*
 * Gives each accent its fixed colour; a value outside the enum falls through to black.
 */
#include "Vocarn/Emotion/VoiceAccent.h"

namespace Vocarn {

RGB colorOf(VoiceAccent accent)
{
    switch (accent) {
    case VoiceAccent::green: return {92, 224, 150};
    case VoiceAccent::red: return {255, 104, 104};
    case VoiceAccent::blue: return {104, 162, 255};
    }
    return {};
}

} // namespace Vocarn
