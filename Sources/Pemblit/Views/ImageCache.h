#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace Pemblit {

// Pictures of capture files for the views: decoded once on a worker thread, then kept, so a
// repaint never reads the disk. A file that cannot be read stays "missing" for good. Main thread.
class ImageCache : public QObject {
    Q_OBJECT
public:
    enum class Status { loading, ready, missing };

    explicit ImageCache(QObject* parent = nullptr);
    ~ImageCache() override;

    static ImageCache& shared();

    // The picture when decoded; starts decoding on first ask. Images are scaled down to at most
    // `maxSide` pixels on their longer side.
    Status status(const QString& path);
    std::optional<QImage> image(const QString& path);
    // Decodes now on the calling thread (previews and tests that draw one frame).
    std::optional<QImage> imageNow(const QString& path);
    void clear();

    static constexpr int maxSide = 1200;
    static QImage decode(const QString& path);

signals:
    void loaded(const QString& path);

private:
    void store(const QString& path, QImage image);

    QHash<QString, QImage> m_images; // a null image marks a file that could not be read
    QSet<QString> m_loading;
};

} // namespace Pemblit
