#pragma once

#include "Pemblit/State/PetTask.h"

#include <array>

namespace Pemblit {

// The two spoken edits of the project "web" that the demo and the preview run hold for review,
// "review1" and "review2". When each sends and which marks it shows is the caller's.
std::array<PetTask, 2> demoReviewEdits();

} // namespace Pemblit
