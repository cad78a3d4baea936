/*
 * Builds the tile from the default folders and attaches it to the plug-in; without a loaded
 * plug-in, nothing here drives the tile.
 */
#include "PemblitDockTile/DesktopEntryHost.h"

#include "PemblitDockTile/DockTileIcon.h"

namespace PemblitDockTile {

DesktopEntryHost::DesktopEntryHost(const QString& program, QObject* parent, const QString& library)
    : QObject(parent)
    , m_tile(DesktopEntryTile::defaultApplicationsFolder(), DockTileIcon::dataFolder(), program)
    , m_loader(library)
{
    if (m_loader.isLoaded())
        m_loader.attach(&m_tile);
}

} // namespace PemblitDockTile
