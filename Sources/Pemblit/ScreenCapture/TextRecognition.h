#pragma once

#include "Pemblit/Ink/TextLine.h"

#include <QImage>
#include <QSizeF>

#include <vector>

namespace Pemblit {

// Text recognition on Tesseract: lines (and on request words) with boxes in the image's pixels.
// Pure and thread-safe: engines are pooled, one per running recognition.
class TextRecognition {
public:
    // A null image or a failed recognition gives no lines.
    static std::vector<TextLine> textLines(const QImage& image, bool words);
    // The lines ordered by the distance of their box from the image's centre (stable).
    static std::vector<TextLine> central(const std::vector<TextLine>& lines, QSizeF size);
    // How many engines read the image side by side (pieces cut along blank gaps); 1 means one pass.
    static int stripCount(const QImage& image);
};

} // namespace Pemblit
