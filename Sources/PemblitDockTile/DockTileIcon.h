#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>
#include <stdexcept>

namespace PemblitDockTile {

// The pet icon that docks and task bars show, shared by the application (which saves it) and
// the tile plug-in (which shows it): one image file and one change signal.
//
// The change is announced on the session bus as the signal IconChanged of the interface
// com.pemblit.mac.DockTile (object /com/pemblit/mac/DockTile). It stands for the notification
// "com.pemblit.mac.dock-icon-changed", whose name D-Bus cannot carry as one member.
class DockTileIcon {
public:
    static constexpr const char* changed = "com.pemblit.mac.dock-icon-changed";
    static constexpr const char* signalPath = "/com/pemblit/mac/DockTile";
    static constexpr const char* signalInterface = "com.pemblit.mac.DockTile";
    static constexpr const char* signalMember = "IconChanged";

    class SaveError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    explicit DockTileIcon(QString file) : m_file(std::move(file)) {}

    const QString& file() const { return m_file; }
    void setFile(QString file) { m_file = std::move(file); }

    // "dock-icon.png" in the application's data folder: PEMBLIT_DATA_DIR when set, else
    // $XDG_DATA_HOME/Pemblit (when absolute), else ~/.local/share/Pemblit.
    static QString defaultFile();
    static QString dataFolder();

    // With bytes: makes the folder (0700, with missing parents) and replaces the file whole
    // (0600 from creation). Without: removes the file if there is one. Then announces the
    // change. Throws SaveError, and announces nothing, when the folder or file cannot be
    // made, written or removed; the old file then stays as it was.
    void save(const std::optional<QByteArray>& data) const;
    // The image in the file when it holds a valid one: a regular file (a FIFO or a device in its
    // place is neither waited for nor read) of at most `fileLimit` bytes.
    std::optional<QImage> load() const;
    static constexpr qint64 fileLimit = 16 << 20;

    // Posts the change signal on the session bus; false when there is no bus.
    static bool announce();

private:
    QString m_file;
};

} // namespace PemblitDockTile
