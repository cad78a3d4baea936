#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <list>
#include <optional>

namespace Pemblit {

// Pictures of capture files for the views: decoded on the cache's own few worker threads, then
// kept, so a repaint never reads the disk. Only regular files inside the captures folder are
// read, up to a size. What is kept is bounded by bytes, the least recently used going first; a
// picture that could not be read shows as missing until it is asked for again. Main thread.
class ImageCache : public QObject {
    Q_OBJECT
public:
    enum class Status { loading, ready, missing };

    static constexpr qint64 defaultBudget = 128 << 20;
    static constexpr qint64 fileLimit = 32 << 20;
    static constexpr int maxSide = 1200;

    explicit ImageCache(QObject* parent = nullptr, qint64 budget = defaultBudget);
    // Waits for the pictures being decoded.
    ~ImageCache() override;

    static ImageCache& shared();

    // The picture when decoded; starts decoding on first ask. Images are scaled down to at most
    // `maxSide` pixels on their longer side.
    Status status(const QString& path);
    std::optional<QImage> image(const QString& path);
    // A view that begins to show the picture: one that could not be read is read again.
    void ask(const QString& path);
    // Decodes now on the calling thread (previews and tests that draw one frame).
    std::optional<QImage> imageNow(const QString& path);
    void clear();
    // The bytes of the pictures kept.
    qint64 bytes() const { return m_bytes; }

    // The picture in a capture file inside `capturesFolder`; null when there is none.
    static QImage decode(const QString& path, const QString& capturesFolder);

signals:
    void loaded(const QString& path);

private:
    struct Entry {
        QImage image;
        std::list<QString>::iterator use;
    };

    void load(const QString& path);
    void store(const QString& path, QImage image);
    void drop(const QString& path);

    QHash<QString, Entry> m_images;
    std::list<QString> m_uses; // most recently used first
    QSet<QString> m_missing;
    QSet<QString> m_loading;
    qint64 m_budget;
    qint64 m_bytes = 0;
    QThreadPool m_pool;
};

} // namespace Pemblit
