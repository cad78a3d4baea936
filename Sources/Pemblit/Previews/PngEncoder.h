#pragma once

// PNG files for the preview images. Qt's own PNG writer tries every row filter at its default
// compression, which takes far longer than drawing a window; previews want the draw to dominate.

#include <QByteArray>
#include <QImage>

#include <functional>

namespace Pemblit::PreviewRenderer {

// The image as an 8-bit RGBA PNG (fast compression, unfiltered rows, compressed in strips side
// by side). Empty for a null image.
QByteArray encodePng(const QImage& image);

// The same for an image still being drawn: only rows in [top, bottom) may still change, and
// `drawRest` (called once, on this thread) draws them, reporting through its argument each
// narrower band still to change as it goes. Rows outside the band are compressed meanwhile.
// `image` is neither copied nor resized until this returns.
using Pending = std::function<void(int top, int bottom)>;
using DrawRest = std::function<void(const Pending& stillPending)>;
QByteArray encodePng(const QImage& image, int top, int bottom, const DrawRest& drawRest);

} // namespace Pemblit::PreviewRenderer
