#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>

#include <functional>

namespace Cadence {

// A view's frame drawn into an image of its own on a thread of Qt's global pool while the main
// thread waits. On the main thread Qt's raster engine splits every large fill across that pool,
// a round of thread wake-ups for each of a frame's many fills; on one of the pool's own threads
// it fills in place, so the whole frame costs one wake-up. Because the caller waits, whatever the
// drawing touches is never used by two threads at once. Main thread.
class PooledFrame {
public:
    using Drawing = std::function<void(QPainter&)>;

    // Draws `drawing` over a clear image of `size` points at `dpr` and returns true; returns
    // false, having drawn nothing, when the size is empty or no pool thread is free (then the
    // caller draws where it is rather than queue behind longer work).
    bool draw(QSize size, double dpr, const Drawing& drawing);
    // The last frame drawn, with `dpr` as its device pixel ratio.
    const QImage& image() const { return m_image; }

    // Draws a view's frame onto `target`, the view's painter at its origin: drawn off this thread
    // and composited when the painter maps points onto whole pixels at its device's ratio (as a
    // window's backing store does), else drawn straight with `target`, as when a view is rendered
    // into an image at another scale.
    void paint(QPainter& target, QSize size, const Drawing& drawing);

private:
    QImage m_image;
};

} // namespace Cadence
