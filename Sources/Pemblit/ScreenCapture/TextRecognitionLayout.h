#pragma once

// The cheap layout pass before recognition: the image is cut along blank rows and columns into
// pieces that hold all of its text, so pieces can be read side by side with no word or line cut in
// two and no pixel read twice. Plain logic over an 8-bit gray image.

#include <QImage>
#include <QRect>

#include <vector>

namespace Pemblit {

class TextRecognitionLayout {
public:
    // Pieces in reading order (a cut's upper or left side first), about `pieces` of them when the
    // image has enough blank gaps; none when nothing is drawn. Each piece is its text's bounds with
    // a margin that stays inside the blank gaps around it.
    static std::vector<QRect> pieces(const QImage& gray, int pieces);

    // Pixels whose neighbour to the right or below differs by this much are drawn ink; panel edges
    // of close shades are not.
    static constexpr int inkContrast = 24;
    static constexpr int minRowGap = 3;     // blank rows between two lines of text
    static constexpr int minColumnGap = 24; // wider than a space between words
    static constexpr int margin = 8;
};

} // namespace Pemblit
