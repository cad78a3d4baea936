#pragma once

#include <QPainterPath>

#include <memory>

namespace Moppetry {

// A path to be drawn from several threads at once. Qt works out a path's bounds and the form its
// painter reads on first use and stores them inside the path, which two threads drawing the same
// path for the first time would both write; this works them out before the path is shared.
std::shared_ptr<const QPainterPath> sharedPath(QPainterPath path);

} // namespace Moppetry
