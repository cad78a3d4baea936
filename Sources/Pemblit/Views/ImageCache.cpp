#include "Pemblit/Views/ImageCache.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>

namespace Pemblit {

ImageCache::ImageCache(QObject* parent) : QObject(parent) {}

ImageCache::~ImageCache() = default;

ImageCache& ImageCache::shared()
{
    static ImageCache* cache = new ImageCache;
    return *cache;
}

QImage ImageCache::decode(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > maxSide)
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

ImageCache::Status ImageCache::status(const QString& path)
{
    if (path.isEmpty())
        return Status::missing;
    auto found = m_images.constFind(path);
    if (found != m_images.constEnd())
        return found->isNull() ? Status::missing : Status::ready;
    if (!m_loading.contains(path)) {
        m_loading.insert(path);
        QPointer<ImageCache> self(this);
        QThreadPool::globalInstance()->start([self, path] {
            QImage image = decode(path);
            // Only the finished picture travels back; the cache is touched on the main thread alone.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [self, path, image = std::move(image)]() mutable {
                    if (self)
                        self->store(path, std::move(image));
                },
                Qt::QueuedConnection);
        });
    }
    return Status::loading;
}

std::optional<QImage> ImageCache::image(const QString& path)
{
    if (status(path) != Status::ready)
        return std::nullopt;
    return m_images.value(path);
}

std::optional<QImage> ImageCache::imageNow(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    if (!m_images.contains(path))
        store(path, decode(path));
    const QImage image = m_images.value(path);
    if (image.isNull())
        return std::nullopt;
    return image;
}

void ImageCache::store(const QString& path, QImage image)
{
    const bool wasLoading = m_loading.remove(path);
    if (!m_images.contains(path))
        m_images.insert(path, std::move(image));
    if (wasLoading)
        emit loaded(path);
}

void ImageCache::clear()
{
    m_images.clear();
    m_loading.clear();
}

} // namespace Pemblit
