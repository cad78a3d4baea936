/*
 * Opens the plug-in library, resolves its C functions and creates one plug-in object, which then
 * receives tiles through attach. Each failed check records an error and returns before m_plugin is
 * set, and that pointer is what the other methods test.
 */
#include "PemblitDockTile/DockTileLoader.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dlfcn.h>

namespace PemblitDockTile {

DockTileLoader::DockTileLoader(const QString& library)
{
    // Kept loaded: Qt may still hold the plug-in's meta-objects after it is gone.
    m_handle = ::dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_handle) {
        m_error = QString::fromLocal8Bit(::dlerror());
        return;
    }
    auto abi = reinterpret_cast<int (*)()>(::dlsym(m_handle, "pemblit_dock_tile_abi"));
    auto create = reinterpret_cast<PemblitDockTilePlugIn* (*)()>(::dlsym(m_handle, "pemblit_dock_tile_create"));
    m_setTile = reinterpret_cast<decltype(m_setTile)>(::dlsym(m_handle, "pemblit_dock_tile_set_dock_tile"));
    m_destroy = reinterpret_cast<decltype(m_destroy)>(::dlsym(m_handle, "pemblit_dock_tile_destroy"));
    if (!abi || !create || !m_setTile || !m_destroy) {
        m_error = "the library lacks the tile entry points";
        return;
    }
    // Compared before create runs, so a mismatched library never gets to build a plug-in.
    if (abi() != PEMBLIT_DOCK_TILE_ABI) {
        m_error = "the library speaks another version of the tile interface";
        return;
    }
    m_plugin = create();
}

DockTileLoader::~DockTileLoader()
{
    // A non-null plug-in implies both function pointers were found. The tile is detached before
    // the plug-in is destroyed.
    if (!m_plugin) return;
    m_setTile(m_plugin, nullptr);
    m_destroy(m_plugin);
}

void DockTileLoader::attach(DockTile* tile)
{
    if (!m_plugin) return;
    if (!tile) {
        m_setTile(m_plugin, nullptr);
        return;
    }
    // The table is a local, so its address holds only during this call.
    PemblitDockTileCallbacks callbacks = tile->callbacks();
    m_setTile(m_plugin, &callbacks);
}

QString DockTileLoader::defaultLibrary()
{
    QString folder = QCoreApplication::applicationDirPath();
    QString beside = folder + "/libPemblitDockTile.so";
    // The fallback is returned unchecked: /opt/p/bin leads to /opt/p/bin/../lib, and a missing
    // file shows up as a load error.
    if (QFileInfo::exists(beside)) return beside;
    return folder + "/../lib/libPemblitDockTile.so";
}

} // namespace PemblitDockTile
