#pragma once

#include "PemblitDockTile/DockTile.h"
#include "PemblitDockTile/DockTileIcon.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace PemblitDockTile {

// Runs the event loop until `done` holds or 10 s have passed; true when it held.
inline bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A tile that remembers what it was given.
class RecordingTile final : public DockTile {
public:
    QSize size() const override { return tileSize; }
    void setContent(const std::optional<QImage>& picture) override { content = picture; }
    void display() override { ++displays; }

    QSize tileSize{300, 200};
    std::optional<QImage> content;
    int displays = 0;
};

inline QByteArray png(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace PemblitDockTile
