#pragma once

#include "PemblitDockTile/DockTile.h"

#include <QString>

namespace PemblitDockTile {

// Loads libPemblitDockTile through its C entry point and hands it a tile. Use on the thread
// that runs the Qt event loop.
class DockTileLoader {
public:
    explicit DockTileLoader(const QString& library = defaultLibrary());
    // Detaches and ends the plug-in.
    ~DockTileLoader();
    DockTileLoader(const DockTileLoader&) = delete;
    DockTileLoader& operator=(const DockTileLoader&) = delete;

    bool isLoaded() const { return m_plugin != nullptr; }
    const QString& error() const { return m_error; }

    // A tile attaches (it must outlive the attachment); none detaches.
    void attach(DockTile* tile);

    // libPemblitDockTile.so beside the running program, else in ../lib.
    static QString defaultLibrary();

private:
    void* m_handle = nullptr;
    PemblitDockTilePlugIn* m_plugin = nullptr;
    void (*m_setTile)(PemblitDockTilePlugIn*, const PemblitDockTileCallbacks*) = nullptr;
    void (*m_destroy)(PemblitDockTilePlugIn*) = nullptr;
    QString m_error;
};

} // namespace PemblitDockTile
