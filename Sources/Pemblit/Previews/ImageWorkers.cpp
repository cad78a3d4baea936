/*
 * Paints a list of images on worker threads while the caller takes them by index. Workers claim
 * jobs in order under the lock and paint outside it; take() waits for a claimed image or paints an
 * unclaimed one itself, so it works without any threads too.
 */
#include "Pemblit/Previews/ImageWorkers.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Pemblit::PreviewRenderer {

ImageWorkers::ImageWorkers(std::vector<Job> jobs, int threads)
    : m_jobs(std::move(jobs)), m_images(m_jobs.size()), m_claimed(m_jobs.size(), false), m_ready(m_jobs.size(), false)
{
    int painted = 0;
    for (std::size_t i = 0; i < m_jobs.size(); ++i) {
        m_claimed[i] = !m_jobs[i].paint; // nothing to paint: made when taken
        painted += bool(m_jobs[i].paint);
    }
    // The claims above are complete before a thread starts, since that loop writes them without
    // the lock.
    const int count = std::min(threads, painted);
    for (int t = 0; t < count; ++t)
        m_threads.emplace_back([this] { work(); });
}

ImageWorkers::~ImageWorkers()
{
    {
        std::lock_guard guard(m_lock);
        // A worker in the middle of an image finishes it, then finds no next job and returns, so
        // the joins end.
        m_next = m_jobs.size(); // what is not started is no longer wanted
    }
    for (std::thread& t : m_threads)
        t.join();
}

// Leaves one thread for the caller: 8 ideal threads give 7 workers, 1 gives none.
int ImageWorkers::threadsBeside() { return std::clamp(QThread::idealThreadCount() - 1, 0, 8); }

QImage ImageWorkers::paint(const Job& job)
{
    const QSize pixels(int(std::ceil(job.points.width() * job.pixelRatio)),
                       int(std::ceil(job.points.height() * job.pixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // An empty size or a failed allocation gives a null image, which cannot be painted on.
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(job.pixelRatio);
    image.fill(Qt::transparent);
    if (job.paint) {
        QPainter painter(&image);
        job.paint(painter);
    }
    return image;
}

void ImageWorkers::work()
{
    for (;;) {
        std::size_t i;
        {
            std::lock_guard guard(m_lock);
            // Skips jobs that take() has claimed, and those with nothing to paint.
            while (m_next < m_jobs.size() && m_claimed[m_next])
                ++m_next;
            if (m_next >= m_jobs.size())
                return;
            i = m_next++;
            m_claimed[i] = true;
        }
        QImage image = paint(m_jobs[i]);
        {
            std::lock_guard guard(m_lock);
            m_images[i] = std::move(image);
            m_ready[i] = true;
        }
        m_done.notify_all();
    }
}

QImage ImageWorkers::take(std::size_t i)
{
    if (!m_jobs[i].paint)
        return paint(m_jobs[i]);
    std::unique_lock guard(m_lock);
    if (!m_claimed[i]) {
        // Not started by any worker (or there are none): painted here.
        m_claimed[i] = true;
        guard.unlock();
        return paint(m_jobs[i]);
    }
    m_done.wait(guard, [&] { return bool(m_ready[i]); });
    // A painted job may be taken only once: its claim stays set, so a second take would wait
    // forever.
    m_ready[i] = false;
    return std::exchange(m_images[i], QImage());
}

} // namespace Pemblit::PreviewRenderer
