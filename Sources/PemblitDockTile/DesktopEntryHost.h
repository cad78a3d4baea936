#pragma once

#include "PemblitDockTile/DesktopEntryTile.h"
#include "PemblitDockTile/DockTileLoader.h"

#include <QObject>
#include <QString>

namespace PemblitDockTile {

// Loads the tile plug-in and gives it the user's desktop entry, so launchers and task bars show
// the pet: the entry follows every saved dock icon while the object lives, and keeps the last one
// afterwards. Both the application and the stand-alone tile host keep one.
class DesktopEntryHost final : public QObject {
public:
    // `program`: the application the entry starts.
    explicit DesktopEntryHost(const QString& program, QObject* parent = nullptr,
                              const QString& library = DockTileLoader::defaultLibrary());

    bool isLoaded() const { return m_loader.isLoaded(); }
    const QString& error() const { return m_loader.error(); }
    QString entryFile() const { return m_tile.entryFile(); }

private:
    // Declared first: the loader detaches (on destruction) while the tile still lives.
    DesktopEntryTile m_tile;
    DockTileLoader m_loader;
};

} // namespace PemblitDockTile
