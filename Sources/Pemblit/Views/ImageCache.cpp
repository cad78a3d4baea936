/*
 * Keeps decoded pictures in memory within a byte budget and drops the least recently used first.
 * status() answers at once and starts a decode on the pool for an unknown path; the result is
 * queued back to the application's thread, where store() files it and emits loaded. Failed paths
 * are remembered as missing until ask() or imageNow() tries them again. m_images, m_uses and
 * m_bytes describe the same set of pictures and must change together.
 */
#include "Pemblit/Views/ImageCache.h"

#include "Pemblit/Views/ImageOpener.h"
#include "PemblitDockTile/RegularFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>

namespace Pemblit {

ImageCache::ImageCache(QObject* parent, qint64 budget) : QObject(parent), m_budget(budget)
{
    // Its own pool: Qt's global one also serves Qt's own painting.
    m_pool.setMaxThreadCount(2);
}

// Waits for running decodes, so the pool does not go away under them.
ImageCache::~ImageCache() { m_pool.waitForDone(); }

ImageCache& ImageCache::shared()
{
    static ImageCache* cache = new ImageCache;
    return *cache;
}

QImage ImageCache::decode(const QString& path, const QString& capturesFolder)
{
    const ImageOpener::Check place = ImageOpener::capture(path, capturesFolder);
    if (!place.path)
        return {};
    std::optional<QByteArray> bytes = PemblitDockTile::RegularFile::read(*place.path, fileLimit);
    if (!bytes)
        return {};
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The size is set before reading so that a large picture comes out already reduced. If maxSide
    // were 1000, a 4000 by 3000 picture would become 1000 by 750. Rotation by the auto transform
    // does not alter which length is the longest.
    if (size.isValid() && std::max(size.width(), size.height()) > maxSide)
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

ImageCache::Status ImageCache::status(const QString& path)
{
    if (path.isEmpty() || m_missing.contains(path))
        return Status::missing;
    auto found = m_images.find(path);
    if (found != m_images.end()) {
        // Moves the entry to the front as the most recently used. splice keeps list iterators
        // valid, so the one stored in the entry still fits.
        m_uses.splice(m_uses.begin(), m_uses, found->use);
        return Status::ready;
    }
    load(path);
    return Status::loading;
}

void ImageCache::ask(const QString& path)
{
    if (m_missing.remove(path))
        load(path);
    else
        status(path);
}

void ImageCache::load(const QString& path)
{
    // One decode per path at a time; further requests share its loaded signal.
    if (m_loading.contains(path))
        return;
    m_loading.insert(path);
    QPointer<ImageCache> self(this);
    const QString folder = ImageOpener::capturesFolder();
    m_pool.start([self, path, folder] {
        QImage image = decode(path, folder);
        // Only the finished picture travels back; the cache is touched on the main thread alone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, path, image = std::move(image)]() mutable {
                if (self)
                    self->store(path, std::move(image));
            },
            Qt::QueuedConnection);
    });
}

std::optional<QImage> ImageCache::image(const QString& path)
{
    if (status(path) != Status::ready)
        return std::nullopt;
    return m_images.value(path).image;
}

std::optional<QImage> ImageCache::imageNow(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // Decodes on the calling thread even when a load is under way or the path is marked missing. A
    // background result that arrives later finds the picture present and changes nothing.
    if (!m_images.contains(path))
        store(path, decode(path, ImageOpener::capturesFolder()));
    return image(path);
}

void ImageCache::store(const QString& path, QImage image)
{
    const bool wasLoading = m_loading.remove(path);
    if (!m_images.contains(path)) {
        m_missing.remove(path);
        if (image.isNull()) {
            m_missing.insert(path);
        } else {
            m_uses.push_front(path);
            // The size is counted before the image is moved into its entry. With a budget of 10 MB
            // and two pictures of 4 MB, adding one of 3 MB makes 11, so the oldest goes and 7
            // remain.
            m_bytes += image.sizeInBytes();
            m_images.insert(path, Entry{std::move(image), m_uses.begin()});
            // The newest picture stays even when it alone is over the budget.
            while (m_bytes > m_budget && m_uses.size() > 1)
                drop(m_uses.back());
        }
    }
    // Sent for a failed decode too, so that a waiting view can ask again and learn that the
    // picture is missing.
    if (wasLoading)
        emit loaded(path);
}

void ImageCache::drop(const QString& path)
{
    auto found = m_images.find(path);
    if (found == m_images.end())
        return;
    m_bytes -= found->image.sizeInBytes();
    // store() passes a reference to the list's own last element, so path must not be read after
    // this erase; the map entry is removed through the iterator found earlier.
    m_uses.erase(found->use);
    m_images.erase(found);
}

void ImageCache::clear()
{
    m_images.clear();
    m_uses.clear();
    m_missing.clear();
    m_loading.clear();
    m_bytes = 0;
}

} // namespace Pemblit
