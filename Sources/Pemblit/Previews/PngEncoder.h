#pragma once

// PNG files for the preview images. Qt's own PNG writer tries every row filter at its default
// compression, which takes far longer than drawing a window; previews want the draw to dominate.

#include <QByteArray>
#include <QImage>

namespace Pemblit::PreviewRenderer {

// The image as an 8-bit RGBA PNG (fast compression, unfiltered rows, compressed in strips side
// by side). Empty for a null image.
QByteArray encodePng(const QImage& image);

} // namespace Pemblit::PreviewRenderer
