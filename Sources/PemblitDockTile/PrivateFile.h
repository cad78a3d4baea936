#pragma once

#include <QByteArray>
#include <QString>

namespace PemblitDockTile {

// Files only their owner may read, replaced whole so a reader never sees half of one.
class PrivateFile {
public:
    PrivateFile() = delete;
    // Makes the folder and any missing parents with mode 0700; throws std::system_error.
    static void makeFolder(const QString& folder);
    // Writes a sibling made with mode 0600 and renames it over `file`; throws
    // std::system_error and then leaves the old file as it was.
    static void write(const QString& file, const QByteArray& bytes);
};

} // namespace PemblitDockTile
