#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace Pemblit {

// Hands a capture picture to the system's viewer. Only regular image files inside the helper's
// captures folder are opened: the paths come from the helper's data, and anything else (another
// folder, a link leading out, a program) must never reach the system opener.
class ImageOpener {
public:
    ImageOpener() = delete;

    // The captures folder: the helper's data folder's "captures" unless set. The helper's data
    // folder is PEMBLIT_DATA_DIR when set, else the application's data folder.
    static QString capturesFolder();
    static void setCapturesFolder(std::optional<QString> folder);
    // Replaces the system opener (tests); empty restores QDesktopServices.
    static void setOpener(std::function<bool(const QUrl&)> opener);

    // The canonical path when `path` may be opened, else the reason it may not.
    struct Check {
        std::optional<QString> path;
        QString refusal;
    };
    static Check check(const QString& path);
    // The same rule for `folder` as the captures folder, without looking into the file: a
    // regular file, not a link, whose real path lies inside the folder.
    static Check capture(const QString& path, const QString& folder);
    // Opens the picture; returns the message to show when it was refused, else empty.
    static QString open(const QString& path);
};

} // namespace Pemblit
