#pragma once

namespace Vocarn {

// auto follows the appearance of the widget's palette.
enum class VoiceTheme { automatic, dark, light };

} // namespace Vocarn
