#pragma once

#include <QWidget>

#include <vector>

namespace Pemblit::PreviewRenderer {

// A view with costly children that it paints after everything else. Its capture paints the rest
// first, then those children one by one, compressing the rows no child still to come covers.
class StagedView {
public:
    virtual ~StagedView() = default;
    // Children painted after everything else in the view, overlapped by nothing painted later.
    virtual std::vector<QWidget*> paintedLast() const = 0;
};

} // namespace Pemblit::PreviewRenderer
