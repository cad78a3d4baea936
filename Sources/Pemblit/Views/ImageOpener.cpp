/*
 * Decides whether a path may go to the system viewer, and sends it there. `open` runs `check`,
 * which runs `capture` on the current captures folder, and the first refusal travels back up as
 * the message to show. Two function-local statics hold the replaceable folder and opener, shared
 * by the whole process.
 */
#include "Pemblit/Views/ImageOpener.h"

#include "PemblitDockTile/DockTileIcon.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace Pemblit {

namespace {

// Unset means the default folder; an override holding an empty string still counts as set.
std::optional<QString>& folderOverride()
{
    static std::optional<QString> folder;
    return folder;
}

std::function<bool(const QUrl&)>& openerOverride()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

} // namespace

QString ImageOpener::capturesFolder()
{
    if (folderOverride())
        return *folderOverride();
    return PemblitDockTile::DockTileIcon::dataFolder() + QStringLiteral("/captures");
}

void ImageOpener::setCapturesFolder(std::optional<QString> folder) { folderOverride() = std::move(folder); }

void ImageOpener::setOpener(std::function<bool(const QUrl&)> opener) { openerOverride() = std::move(opener); }

ImageOpener::Check ImageOpener::capture(const QString& path, const QString& folder)
{
    const QString refused = QStringLiteral("Pemblit only opens the pictures it captured.");
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return {std::nullopt, refused};
    // Empty when the folder does not exist, which refuses every path below.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return {std::nullopt, QStringLiteral("This picture is no longer on disk.")};
    // Links are resolved first, so one that leads out of the folder is refused like any other path.
    if (root.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')))
        return {std::nullopt, refused};
    const QFileInfo target(canonical);
    if (!target.isFile() || target.isSymLink())
        return {std::nullopt, refused};
    return {canonical, {}};
}

ImageOpener::Check ImageOpener::check(const QString& path)
{
    Check c = capture(path, capturesFolder());
    // Runs after `capture`, so a file outside the folder is never read to find its format.
    if (c.path && QImageReader::imageFormat(*c.path).isEmpty())
        return {std::nullopt, QStringLiteral("This file is not a picture, so Pemblit did not open it.")};
    return c;
}

QString ImageOpener::open(const QString& path)
{
    const Check c = check(path);
    if (!c.path)
        return c.refusal;
    // Uses the resolved path from the check, not the caller's spelling.
    const QUrl url = QUrl::fromLocalFile(*c.path);
    // Whether a viewer took it is not reported, as on the other platform.
    if (openerOverride())
        openerOverride()(url);
    else
        QDesktopServices::openUrl(url);
    return {};
}

} // namespace Pemblit
