#pragma once

#include "PemblitDockTile/DockTile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace PemblitDockTile {

// The tile that docks, launchers and task bars read even while the application is not
// running: the user's desktop entry "Pemblit.desktop", whose icon becomes the tile's picture
// (a PNG in the data folder) or the installed icon "pemblit" when there is none.
class DesktopEntryTile final : public DockTile {
public:
    static constexpr int side = 512;
    static constexpr const char* normalIcon = "pemblit";

    // `program`: the application to start from the entry.
    DesktopEntryTile(QString applicationsFolder, QString pictureFolder, QString program);

    // $XDG_DATA_HOME/applications (when absolute), else ~/.local/share/applications.
    static QString defaultApplicationsFolder();

    QSize size() const override { return {side, side}; }
    void setContent(const std::optional<QImage>& picture) override { m_picture = picture; }
    // Writes the picture and the entry; a failure is reported on standard error and the old
    // files stay.
    void display() override;

    QString entryFile() const { return m_applications + "/Pemblit.desktop"; }
    // The text of the entry for a program and an icon (a name or an absolute path).
    static QString entry(const QString& program, const QString& icon);
    // An existing entry with only the keys the tile owns rewritten: Icon, and Exec when it
    // starts this program (its arguments stay), both added when missing. Every other line stays
    // as it was. None when the bytes are no desktop entry to edit (not UTF-8, no main group).
    static std::optional<QString> edited(const QByteArray& existing, const QString& program, const QString& icon);

    // Larger entries are no entry of ours.
    static constexpr qint64 entryLimit = 1 << 20;

private:
    QString m_applications;
    QString m_pictures;
    QString m_program;
    std::optional<QImage> m_picture;
};

} // namespace PemblitDockTile
