#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Glimmet {

enum class VoiceGlowColorVariant { colorful, mono, ocean, sunset, forest, candy, ice, gold };

std::optional<VoiceGlowColorVariant> voiceGlowColorVariantFromRaw(std::string_view raw);
std::string rawValue(VoiceGlowColorVariant variant);
inline constexpr std::array<VoiceGlowColorVariant, 8> allVoiceGlowColorVariants{
    VoiceGlowColorVariant::colorful, VoiceGlowColorVariant::mono,   VoiceGlowColorVariant::ocean,
    VoiceGlowColorVariant::sunset,   VoiceGlowColorVariant::forest, VoiceGlowColorVariant::candy,
    VoiceGlowColorVariant::ice,      VoiceGlowColorVariant::gold};

} // namespace Glimmet
