#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace Cirvane {

// ring: thin tilted rings lit by a spectral light; mono: two rings drawn as a shaded tube.
enum class VoiceRingType { ring, mono };

inline constexpr std::array<VoiceRingType, 2> allVoiceRingTypes{VoiceRingType::ring, VoiceRingType::mono};

std::string_view rawValue(VoiceRingType type);
std::optional<VoiceRingType> voiceRingTypeFromRaw(std::string_view raw);

} // namespace Cirvane
