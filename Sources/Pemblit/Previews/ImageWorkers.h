#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Pemblit::PreviewRenderer {

// Paints a list of images on a few threads of its own (not Qt's global pool, which the toolkit's
// own drawing may use), handing each back to the thread that asks for it. The images start
// transparent, at the given size in points and pixel ratio. With no threads, take() paints
// the image itself; a job with nothing to paint gives a transparent image.
class ImageWorkers {
public:
    using Paint = std::function<void(QPainter&)>;
    struct Job {
        QSize points;
        double pixelRatio = 1;
        Paint paint;
    };

    ImageWorkers(std::vector<Job> jobs, int threads);
    ~ImageWorkers();
    ImageWorkers(const ImageWorkers&) = delete;
    ImageWorkers& operator=(const ImageWorkers&) = delete;

    // Waits for image i (each is taken once). Null when it could not be made.
    QImage take(std::size_t i);

    // The threads worth starting beside the calling one, for painting that uses the whole machine.
    static int threadsBeside();

private:
    static QImage paint(const Job& job);
    void work();

    std::vector<Job> m_jobs;
    std::mutex m_lock;
    std::condition_variable m_done;
    std::size_t m_next = 0;
    std::vector<QImage> m_images;
    std::vector<bool> m_claimed;
    std::vector<bool> m_ready;
    std::vector<std::thread> m_threads;
};

} // namespace Pemblit::PreviewRenderer
