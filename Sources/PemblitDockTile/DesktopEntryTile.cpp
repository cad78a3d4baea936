#include "PemblitDockTile/DesktopEntryTile.h"

#include "PemblitDockTile/PrivateFile.h"
#include "PemblitDockTile/RegularFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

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

// The program as the value of Exec; a path that cannot be quoted leaves the name to PATH.
QString execValue(const QString& program) { return execArgument(program).value_or("Pemblit"); }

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

// The Exec value with its first argument made `program`, when that argument names this
// program (by file name); the rest of the value stays as written. None when it names another.
std::optional<QString> ownExec(const QString& value, const QString& program)
{
    // The string escapes first, remembering where each character stood in the value.
    QString text;
    std::vector<qsizetype> at;
    for (qsizetype i = 0; i < value.size(); ++i) {
        at.push_back(i);
        QChar c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            const QChar next = value[i + 1];
            const QString known = QStringLiteral("sntr\\");
            const qsizetype k = known.indexOf(next);
            if (k >= 0) {
                c = QString(" \n\t\r\\")[k];
                ++i;
            }
        }
        text += c;
    }
    at.push_back(value.size());
    // Then the first argument, quoted or not.
    QString first;
    qsizetype i = 0;
    if (text.startsWith('"')) {
        bool closed = false;
        for (i = 1; i < text.size() && !closed; ++i) {
            if (text[i] == '\\' && i + 1 < text.size())
                first += text[++i];
            else if (text[i] == '"')
                closed = true;
            else
                first += text[i];
        }
        if (!closed) return std::nullopt;
    } else {
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') first += text[i++];
    }
    if (first.isEmpty() || QFileInfo(first).fileName() != QFileInfo(program).fileName()) return std::nullopt;
    const std::optional<QString> quoted = execArgument(program);
    if (!quoted) return std::nullopt;
    return *quoted + value.mid(at[static_cast<size_t>(i)]);
}

// Moves whatever stands at `file` to the first free "<file>.bak", "<file>.bak.1", ...
void keepAside(const QString& file)
{
    const QByteArray from = QFile::encodeName(file);
    for (int n = 0; n < 100; ++n) {
        const QByteArray to = from + ".bak" + (n ? "." + QByteArray::number(n) : QByteArray());
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return;
        if (errno != EEXIST)
            throw std::system_error(errno, std::generic_category(), "cannot keep aside " + from.toStdString());
    }
    throw std::runtime_error("no free name to keep aside " + from.toStdString());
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
    QString exec = execValue(program);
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

std::optional<QString> DesktopEntryTile::edited(const QByteArray& existing, const QString& program,
                                                const QString& icon)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(existing);
    if (utf8.hasError()) return std::nullopt;
    QStringList lines = text.split('\n');
    qsizetype start = -1, end = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith('[')) continue;
        if (start >= 0) {
            end = i;
            break;
        }
        if (line == "[Desktop Entry]") start = i;
    }
    if (start < 0) return std::nullopt;
    bool hasIcon = false, hasExec = false;
    qsizetype last = start;
    for (qsizetype i = start + 1; i < end; ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        last = i;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) continue;
        const QString key = line.left(equals).trimmed();
        if (key == "Icon") {
            lines[i] = "Icon=" + iconValue(icon);
            hasIcon = true;
        } else if (key == "Exec") {
            hasExec = true;
            if (std::optional<QString> exec = ownExec(line.mid(equals + 1).trimmed(), program))
                lines[i] = "Exec=" + *exec;
        }
    }
    if (!hasIcon) lines.insert(last + 1, "Icon=" + iconValue(icon));
    if (!hasExec) lines.insert(last + 1, "Exec=" + execValue(program));
    return lines.join('\n');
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
        QString text = entry(m_program, icon);
        struct stat info{};
        if (::lstat(QFile::encodeName(entryFile()).constData(), &info) == 0) {
            // The person's own lines stay; what cannot be edited is kept aside before it is replaced.
            const std::optional<QByteArray> old = RegularFile::read(entryFile(), entryLimit);
            const std::optional<QString> kept = old ? edited(*old, m_program, icon) : std::nullopt;
            if (kept)
                text = *kept;
            else
                keepAside(entryFile());
        }
        PrivateFile::write(entryFile(), text.toUtf8());
        QDir pictures(m_pictures);
        for (const QString& name : pictures.entryList({"dock-tile-*.png"}, QDir::Files))
            if (name != keep) pictures.remove(name);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Pemblit dock tile: %s\n", error.what());
    }
}

} // namespace PemblitDockTile
