#pragma once

namespace Pemblit {

// The listening indicator: off, connecting (request open, helper not yet listening), live.
enum class ListeningState { off, connecting, live };

// Changes of the listening indicator animate with an ease-out of this length.
struct ListeningStateFade {
    static constexpr double seconds = 0.18;
};

} // namespace Pemblit
