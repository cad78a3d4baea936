/*
 * Finds the icon's place on disk, replaces or removes the file, and reads it back as an image. A
 * save touches the file first and signals last, so a listener that loads on the signal finds the
 * new state.
 */
#include "PemblitDockTile/DockTileIcon.h"

#include "PemblitDockTile/PrivateFile.h"
#include "PemblitDockTile/RegularFile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace PemblitDockTile {


QString DockTileIcon::dataFolder()
{
    QString chosen = qEnvironmentVariable("PEMBLIT_DATA_DIR");
    // A relative value counts from the current directory: "data" in /home/u gives /home/u/data.
    if (!chosen.isEmpty()) return QDir::cleanPath(QDir::current().absoluteFilePath(chosen));
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or relative value falls through to the home folder.
    if (data.startsWith('/')) return QDir::cleanPath(data + "/Pemblit");
    return QDir::cleanPath(QDir::homePath() + "/.local/share/Pemblit");
}

QString DockTileIcon::defaultFile() { return dataFolder() + "/dock-icon.png"; }

void DockTileIcon::save(const std::optional<QByteArray>& data) const
{
    if (data) {
        try {
            PrivateFile::makeFolder(QFileInfo(m_file).absolutePath());
            PrivateFile::write(m_file, *data);
        } catch (const std::system_error& error) {
            throw SaveError(error.what());
        }
    } else {
        QByteArray path = QFile::encodeName(m_file);
        // A file already gone counts as removed, so clearing twice succeeds and still announces.
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            throw SaveError("cannot remove " + m_file.toStdString() + ": " + std::strerror(errno));
    }
    // The result is dropped: without a session bus the save still stands.
    announce();
}

std::optional<QImage> DockTileIcon::load() const
{
    std::optional<QByteArray> bytes = RegularFile::read(m_file, fileLimit);
    if (!bytes) return std::nullopt;
    QImage image;
    // Undecodable bytes give the same empty result as an unreadable file.
    if (!image.loadFromData(*bytes) || image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    return image;
}

bool DockTileIcon::announce()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    return bus.send(QDBusMessage::createSignal(signalPath, signalInterface, signalMember));
}

} // namespace PemblitDockTile
