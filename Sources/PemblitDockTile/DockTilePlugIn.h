#pragma once

#include "PemblitDockTile/DockTileIcon.h"
#include "PemblitDockTile/PemblitDockTileEntry.h"

#include <QObject>

#include <optional>

namespace PemblitDockTile {

// Shows the icon file on the tile it is given and redraws it whenever the icon changes:
// either detached (no tile, no observer) or attached (a tile and exactly one observer).
class DockTilePlugIn final : public QObject {
    Q_OBJECT
public:
    DockTilePlugIn();
    ~DockTilePlugIn() override;

    const DockTileIcon& icon() const { return m_icon; }
    bool isObserving() const { return m_observing; }

    // A tile attaches (replacing any earlier one), none detaches; the previous tile keeps
    // whatever it shows.
    void setDockTile(const PemblitDockTileCallbacks* tile);

private slots:
    void iconChanged();

private:
    void attach(std::optional<PemblitDockTileCallbacks> tile);
    void observe(bool on);
    // Reads the file afresh and shows it fitted into the tile, or the normal icon.
    void update();

    DockTileIcon m_icon;
    std::optional<PemblitDockTileCallbacks> m_tile;
    bool m_observing = false;
};

} // namespace PemblitDockTile
