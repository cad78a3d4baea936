#include "PemblitDockTile/DesktopEntryTile.h"

#include "PemblitDockTile/PrivateFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <system_error>

namespace PemblitDockTile {

namespace {

// A path as one argument of Exec: quoted, with the characters the quoting rules reserve
// escaped, then escaped again as a string value of the entry.
std::optional<QString> execArgument(const QString& path)
{
    QString quoted = "\"";
    for (QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return std::nullopt;
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    QString value;
    for (QChar c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

// An icon value keeps to one line.
QString iconValue(const QString& icon)
{
    QString value;
    for (QChar c : icon) {
        if (c.unicode() < 0x20) return DesktopEntryTile::normalIcon;
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

} // namespace

DesktopEntryTile::DesktopEntryTile(QString applicationsFolder, QString pictureFolder, QString program)
    : m_applications(std::move(applicationsFolder)), m_pictures(std::move(pictureFolder)), m_program(std::move(program))
{
}

QString DesktopEntryTile::defaultApplicationsFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.startsWith('/')) return QDir::cleanPath(data + "/applications");
    return QDir::cleanPath(QDir::homePath() + "/.local/share/applications");
}

QString DesktopEntryTile::entry(const QString& program, const QString& icon)
{
    QString exec = execArgument(program).value_or("Pemblit");
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pemblit\n"
           "Comment=Change your project by pointing and speaking\n"
           "Exec=" + exec + "\n"
           "Icon=" + iconValue(icon) + "\n"
           "Terminal=false\n"
           "Categories=Development;\n"
           "StartupWMClass=Pemblit\n";
}

void DesktopEntryTile::display()
{
    try {
        QString icon = normalIcon;
        QString keep;
        if (m_picture) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!m_picture->save(&buffer, "PNG")) throw std::runtime_error("cannot encode the tile picture");
            // A new name for new content, so launchers that cache icons by path see the change.
            QString hash = QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex().left(12);
            keep = "dock-tile-" + hash + ".png";
            PrivateFile::makeFolder(m_pictures);
            PrivateFile::write(m_pictures + "/" + keep, png);
            icon = m_pictures + "/" + keep;
        }
        PrivateFile::makeFolder(m_applications);
        PrivateFile::write(entryFile(), entry(m_program, icon).toUtf8());
        QDir pictures(m_pictures);
        for (const QString& name : pictures.entryList({"dock-tile-*.png"}, QDir::Files))
            if (name != keep) pictures.remove(name);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Pemblit dock tile: %s\n", error.what());
    }
}

} // namespace PemblitDockTile
