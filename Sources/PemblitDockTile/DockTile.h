#pragma once

#include "PemblitDockTile/PemblitDockTileEntry.h"

#include <QImage>
#include <QSize>

#include <optional>

namespace PemblitDockTile {

// What a program gives the tile plug-in to draw into: something of a size that shows a picture
// or, without one, the application's normal icon.
class DockTile {
public:
    virtual ~DockTile() = default;
    virtual QSize size() const = 0;
    virtual void setContent(const std::optional<QImage>& picture) = 0;
    virtual void display() = 0;

    // The C callbacks that forward to this tile; valid while the tile lives.
    PemblitDockTileCallbacks callbacks();
};

} // namespace PemblitDockTile
