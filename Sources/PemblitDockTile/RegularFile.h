#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace PemblitDockTile {

// Reads files that other hands may have replaced: only a regular file is read (a FIFO or a
// device such as /dev/zero in its place is neither waited for nor read), never through a link
// at its own name, and only up to a size.
class RegularFile {
public:
    RegularFile() = delete;
    // The whole file when it is a regular file of at most `limit` bytes.
    static std::optional<QByteArray> read(const QString& path, qint64 limit);
};

} // namespace PemblitDockTile
