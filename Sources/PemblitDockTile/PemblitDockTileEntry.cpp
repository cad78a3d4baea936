#include "PemblitDockTile/PemblitDockTileEntry.h"

#include "PemblitDockTile/DockTilePlugIn.h"

#define PEMBLIT_EXPORT __attribute__((visibility("default")))

struct PemblitDockTilePlugIn {
    PemblitDockTile::DockTilePlugIn plugin;
};

extern "C" {

PEMBLIT_EXPORT int pemblit_dock_tile_abi(void) { return PEMBLIT_DOCK_TILE_ABI; }

PEMBLIT_EXPORT PemblitDockTilePlugIn* pemblit_dock_tile_create(void) { return new PemblitDockTilePlugIn; }

PEMBLIT_EXPORT void pemblit_dock_tile_set_dock_tile(PemblitDockTilePlugIn* plugin, const PemblitDockTileCallbacks* tile)
{
    if (plugin) plugin->plugin.setDockTile(tile);
}

PEMBLIT_EXPORT void pemblit_dock_tile_destroy(PemblitDockTilePlugIn* plugin) { delete plugin; }

}
