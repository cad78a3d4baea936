#pragma once

#include <QPainter>
#include <QWidget>

#include <functional>
#include <vector>

namespace Pemblit::PreviewRenderer {

// A view with costly children that it paints after everything else. Its capture paints the rest
// first, then those children one by one, compressing the rows no child still to come covers.
// Children the view can have painted on other threads are painted there side by side, each into
// a transparent image of its own laid over the rest in the same order: the same pixels over black
// or transparent ground, and within rounding where a child's own translucent strokes overlap
// over coloured ground.
class StagedView {
public:
    virtual ~StagedView() = default;
    // Children painted after everything else in the view, overlapped by nothing painted later.
    virtual std::vector<QWidget*> paintedLast() const = 0;
    // How one of those children is painted on another thread, with a painter whose origin is the
    // child's top left and which is clipped to the child; asked on this thread just before the
    // capture paints the children, which no one touches until the capture ends. Empty: painted
    // here as usual.
    virtual std::function<void(QPainter&)> paintingElsewhere(QWidget*) { return {}; }
};

} // namespace Pemblit::PreviewRenderer
