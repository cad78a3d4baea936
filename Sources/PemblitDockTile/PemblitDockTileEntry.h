#pragma once

/* The plug-in's C entry point, the one interface between libPemblitDockTile and the program
 * that loads it. The program gives the plug-in a tile: something with a size that shows either
 * a picture or the application's normal icon. All calls happen on the thread that created the
 * plug-in, which runs a Qt event loop (the change signal arrives through it). */

#ifdef __cplusplus
extern "C" {
#endif

#define PEMBLIT_DOCK_TILE_ABI 1

typedef struct PemblitDockTileCallbacks {
    void* context;
    /* The tile's current size in pixels. */
    void (*size)(void* context, int* width, int* height);
    /* A tile-sized picture, premultiplied ARGB32 in native byte order (`stride` bytes per line),
     * valid only during the call; NULL: show the application's normal icon. */
    void (*set_content)(void* context, const unsigned char* pixels, int width, int height, int stride);
    /* Redraw the tile now. */
    void (*display)(void* context);
} PemblitDockTileCallbacks;

typedef struct PemblitDockTilePlugIn PemblitDockTilePlugIn;

int pemblit_dock_tile_abi(void);
/* A detached plug-in for the default icon file. */
PemblitDockTilePlugIn* pemblit_dock_tile_create(void);
/* Attaches to `tile` (copied), replacing any earlier tile; NULL detaches. */
void pemblit_dock_tile_set_dock_tile(PemblitDockTilePlugIn* plugin, const PemblitDockTileCallbacks* tile);
void pemblit_dock_tile_destroy(PemblitDockTilePlugIn* plugin);

#ifdef __cplusplus
}
#endif
