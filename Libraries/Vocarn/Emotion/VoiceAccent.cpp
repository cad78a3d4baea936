#include "Vocarn/Emotion/VoiceAccent.h"

namespace Vocarn {

std::string_view rawValue(VoiceAccent accent)
{
    switch (accent) {
    case VoiceAccent::green: return "green";
    case VoiceAccent::red: return "red";
    case VoiceAccent::blue: return "blue";
    }
    return "green";
}

std::optional<VoiceAccent> voiceAccentFromRaw(std::string_view raw)
{
    for (auto a : allVoiceAccents)
        if (rawValue(a) == raw)
            return a;
    return std::nullopt;
}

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
