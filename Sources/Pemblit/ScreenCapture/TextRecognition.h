#pragma once

#include "Pemblit/Ink/TextLine.h"

#include <QImage>
#include <QSizeF>

#include <chrono>
#include <vector>

namespace Pemblit {

// Text recognition on Tesseract: lines (and on request words) with boxes in the image's pixels.
// Pure and thread-safe: a large image is read by several engines side by side; a few of them are kept
// warm for the next recognition and released after a few seconds unused, the others at once.
class TextRecognition {
public:
    // A null image or a failed recognition gives no lines.
    static std::vector<TextLine> textLines(const QImage& image, bool words);
    // The lines ordered by the distance of their box from the image's centre (stable).
    static std::vector<TextLine> central(const std::vector<TextLine>& lines, QSizeF size);
    // How many engines read the image side by side (pieces cut along blank gaps); 1 means one pass.
    static int stripCount(const QImage& image);
    // Engines kept for the next recognition.
    static int idleEngines();
    // Releases the engines unused for a few seconds before `now` (a side thread does it on time).
    static void releaseIdleEngines(std::chrono::steady_clock::time_point now);
};

} // namespace Pemblit
