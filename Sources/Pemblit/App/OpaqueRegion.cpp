#include "Pemblit/App/OpaqueRegion.h"

#include <QImage>

#include <vector>

namespace Pemblit {

QRegion OpaqueRegion::of(const QImage& source, int minimumAlpha)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // Runs of one row at a time, rows top to bottom: already the banded order a region keeps.
    std::vector<QRect> runs;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && qAlpha(line[x]) < minimumAlpha)
                ++x;
            const int start = x;
            while (x < image.width() && qAlpha(line[x]) >= minimumAlpha)
                ++x;
            if (x > start)
                runs.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion region;
    region.setRects(runs.data(), int(runs.size()));
    return region;
}

} // namespace Pemblit
