#pragma once

#include <QRegion>

class QImage;

namespace Pemblit {

// The pixels of an image that are mostly opaque, as a region in its pixel coordinates: what a
// window without a compositor can show of translucent content, whose clear parts would be black.
class OpaqueRegion {
public:
    static QRegion of(const QImage& image, int minimumAlpha = 128);
};

} // namespace Pemblit
