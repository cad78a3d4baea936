#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Glimmet {

enum class VoiceGlowType { standard, pill, mobile };

std::optional<VoiceGlowType> voiceGlowTypeFromRaw(std::string_view raw);
std::string rawValue(VoiceGlowType type);
inline constexpr std::array<VoiceGlowType, 3> allVoiceGlowTypes{VoiceGlowType::standard, VoiceGlowType::pill,
                                                                VoiceGlowType::mobile};

} // namespace Glimmet
