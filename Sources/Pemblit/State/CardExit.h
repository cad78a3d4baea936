#pragma once

#include <map>
#include <string>

namespace Pemblit {

// A finished edit card leaving the pet goes holding → fading → gone.
namespace CardExit {
enum class Phase { holding, fading, gone };
// Task id → its leaving phase.
using Phases = std::map<std::string, Phase>;
} // namespace CardExit

} // namespace Pemblit
