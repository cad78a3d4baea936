/*
 * Maps states to string literals, which outlive the returned view; a value outside the enum reads
 * as "Waiting".
 */
#include "Vocarn/View/VoiceState.h"

namespace Vocarn {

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
