#include "Vocarn/View/VoiceState.h"

namespace Vocarn {

std::string_view rawValue(VoiceState state)
{
    switch (state) {
    case VoiceState::idle: return "idle";
    case VoiceState::listening: return "listening";
    case VoiceState::speaking: return "speaking";
    case VoiceState::processing: return "processing";
    }
    return "idle";
}

std::optional<VoiceState> voiceStateFromRaw(std::string_view raw)
{
    for (auto s : allVoiceStates)
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

std::string_view label(VoiceState state)
{
    switch (state) {
    case VoiceState::idle: return "Waiting";
    case VoiceState::listening: return "Listening";
    case VoiceState::speaking: return "Speaking";
    case VoiceState::processing: return "Thinking";
    }
    return "Waiting";
}

} // namespace Vocarn
