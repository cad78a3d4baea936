#pragma once

namespace Pemblit {

// Which palette colour a task status is drawn in; the views map it to the theme's colour.
enum class StatusTint { accent, secondary, error };

} // namespace Pemblit
