/*
 * Bridges the C callback table to a tile's virtual methods: the context pointer carries the
 * object, and each captureless lambda, usable as a plain function pointer, casts it back and
 * forwards the call.
 */
#include "PemblitDockTile/DockTile.h"

namespace PemblitDockTile {

PemblitDockTileCallbacks DockTile::callbacks()
{
    PemblitDockTileCallbacks callbacks{};
    callbacks.context = this;
    callbacks.size = [](void* context, int* width, int* height) {
        QSize size = static_cast<DockTile*>(context)->size();
        *width = size.width();
        *height = size.height();
    };
    callbacks.set_content = [](void* context, const unsigned char* pixels, int width, int height, int stride) {
        auto* tile = static_cast<DockTile*>(context);
        // No pixels or an empty size clears the picture: 0 by 512 arrives as nullopt, not as a
        // null image.
        if (!pixels || width <= 0 || height <= 0) {
            tile->setContent(std::nullopt);
            return;
        }
        // The pixels are only lent for the call: keep a copy.
        tile->setContent(QImage(pixels, width, height, stride, QImage::Format_ARGB32_Premultiplied).copy());
    };
    callbacks.display = [](void* context) { static_cast<DockTile*>(context)->display(); };
    return callbacks;
}

} // namespace PemblitDockTile
