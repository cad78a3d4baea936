#include "Pemblit/ScreenCapture/TextRecognition.h"

#include <QtGlobal>

#include "Pemblit/ScreenCapture/TesseractLibrary.h"
#include "Pemblit/ScreenCapture/TextRecognitionLayout.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace Pemblit {

namespace {

// Released engines' memory sits in free blocks all over the worker threads' heaps: hand it back to
// the system.
void handBackFreedMemory()
{
    malloc_trim(0);
}

// Engines take a while to load their model: keep a few warm for the next recognition (captures follow
// each other while the person speaks), and release them once they have been idle a while. Each holds
// about 13 MB that no two engines share, so a screen read by many engines keeps only `warm` of them;
// the others load again for the next screen while the warm ones start on it.
class EnginePool {
public:
    struct Release {
        void operator()(TessBaseAPI* engine) const { TesseractLibrary::get()->destroy(engine); }
    };
    using Engine = std::unique_ptr<TessBaseAPI, Release>;
    using Clock = std::chrono::steady_clock;

    EnginePool()
    {
        // Freed engines leave their memory at the top of the worker threads' heaps, which the
        // allocator keeps up to twice its largest freed block (the model file, a screenshot): a
        // fixed threshold hands it back as soon as the engines go. This holds for the whole process.
        mallopt(M_TRIM_THRESHOLD, 1 << 20);
    }
    ~EnginePool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_janitor.joinable())
            m_janitor.join();
    }

    Engine take()
    {
        const TesseractLibrary* t = TesseractLibrary::get();
        if (!t)
            return nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (!m_idle.empty()) {
                Engine engine = std::move(m_idle.back().engine);
                m_idle.pop_back();
                return engine;
            }
        }
        Engine engine(t->create());
        // Text is read as it stands, without the word lists' corrections (they also cost time).
        char* names[] = {const_cast<char*>("load_system_dawg"), const_cast<char*>("load_freq_dawg")};
        char* values[] = {const_cast<char*>("0"), const_cast<char*>("0")};
        if (!engine || t->init(engine.get(), nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, names, values, 2,
                               0) != 0)
            return nullptr;
        // Screens hold scattered text (menus, labels, columns), not one page of prose.
        t->setPageSegMode(engine.get(), tesseract::PSM_SPARSE_TEXT);
        t->setVariable(engine.get(), "debug_file", "/dev/null");
        // Local (Sauvola) thresholds: one screen mixes panels of many shades.
        t->setVariable(engine.get(), "thresholding_method", "2");
        return engine;
    }
    // False when the engine was released rather than kept warm.
    bool giveBack(Engine engine)
    {
        if (!engine)
            return true;
        TesseractLibrary::get()->clear(engine.get());
        {
            std::lock_guard lock(m_mutex);
            if (m_idle.size() < warm) {
                m_idle.push_back({std::move(engine), Clock::now()});
                if (!m_janitor.joinable() && !m_stopping)
                    m_janitor = std::thread([this] { sweep(); });
            }
        }
        if (engine)
            return false;
        m_wake.notify_all();
        return true;
    }
    // Releases the engines idle since before `now` − idleLimit.
    void releaseIdle(Clock::time_point now)
    {
        std::vector<Idle> released;
        {
            std::lock_guard lock(m_mutex);
            releaseLocked(now, released);
        }
        afterRelease(released);
    }
    int idleCount()
    {
        std::lock_guard lock(m_mutex);
        return int(m_idle.size());
    }

    // Two warm engines keep a dense screen within its time while the others load, and the resident
    // cost of recognition under 40 MB.
    static constexpr size_t warm = 2;
    static constexpr std::chrono::seconds idleLimit{5};

private:
    struct Idle {
        Engine engine;
        Clock::time_point since;
    };

    void releaseLocked(Clock::time_point now, std::vector<Idle>& released)
    {
        for (auto it = m_idle.begin(); it != m_idle.end();)
            if (now - it->since >= idleLimit) {
                released.push_back(std::move(*it));
                it = m_idle.erase(it);
            } else {
                ++it;
            }
    }
    static void afterRelease(std::vector<Idle>& released)
    {
        if (released.empty())
            return;
        released.clear();
        handBackFreedMemory();
    }
    // The janitor: wakes when the oldest idle engine is due and releases what is due.
    void sweep()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (m_idle.empty()) {
                m_wake.wait(lock);
                continue;
            }
            Clock::time_point due = Clock::time_point::max();
            for (const Idle& idle : m_idle)
                due = std::min(due, idle.since + idleLimit);
            if (m_wake.wait_until(lock, due) != std::cv_status::timeout)
                continue;
            std::vector<Idle> released;
            releaseLocked(Clock::now(), released);
            lock.unlock();
            afterRelease(released);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Idle> m_idle;
    std::thread m_janitor;
    bool m_stopping = false;
};

EnginePool& pool()
{
    static EnginePool instance;
    return instance;
}

// Screen text is small for the recogniser. Word boxes (mark strips) and small images are read at twice
// the size; whole screenshots at their own, where 13-pixel text still reads as well and four times
// faster.
constexpr int upscaleBelowWidth = 1000;
// Below this many pixels an image is read in one pass: the layout pass would not pay for itself.
constexpr long minLayoutArea = 400000;
// Pieces per engine: enough that a slow piece does not hold up the others.
constexpr int piecesPerEngine = 3;
constexpr float minConfidence = 40;

// At most one engine per core, leaving one for the main thread (and the JPEG encoding beside it).
constexpr int maxEngines = 8;
int engineCount()
{
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(cores - 1, 1, maxEngines);
}

void recognise(TessBaseAPI* api, const QImage& gray, const QRect& piece, double scale, bool wantWords,
               std::vector<TextLine>& lines)
{
    QImage image = piece == gray.rect() ? gray : gray.copy(piece);
    if (scale != 1)
        image = image.scaled(int(std::lround(image.width() * scale)), int(std::lround(image.height() * scale)),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const TesseractLibrary& t = *TesseractLibrary::get();
    t.setImage(api, image.constBits(), image.width(), image.height(), 1, int(image.bytesPerLine()));
    t.setSourceResolution(api, std::max(70, int(96 * scale)));
    if (t.recognize(api, nullptr) == 0) {
        if (TessResultIterator* it = t.iterator(api)) {
            const TessPageIterator* page = t.pageIterator(it);
            auto box = [&](TessPageIteratorLevel level) {
                int l = 0, top = 0, r = 0, b = 0;
                t.boundingBox(page, level, &l, &top, &r, &b);
                return QRectF(piece.left() + l / scale, piece.top() + top / scale, (r - l) / scale, (b - top) / scale);
            };
            // Lines come from the engine's line level; weak words are dropped inside them, so a line
            // that starts with one is still a line of its own.
            TextLine* line = nullptr;
            std::optional<QRectF> lineBox;
            do {
                if (!lineBox || t.isAtBeginningOf(page, tesseract::RIL_TEXTLINE)) {
                    lineBox = box(tesseract::RIL_TEXTLINE);
                    line = nullptr;
                }
                // Specks, icons and panel corners come back as words of low confidence.
                if (t.confidence(it, tesseract::RIL_WORD) < minConfidence)
                    continue;
                char* raw = t.text(it, tesseract::RIL_WORD);
                if (!raw)
                    continue;
                const QString word = QString::fromUtf8(raw).trimmed();
                t.deleteText(raw);
                if (word.isEmpty())
                    continue;
                if (!line) {
                    lines.push_back({QString(), *lineBox, {}});
                    line = &lines.back();
                }
                line->text += line->text.isEmpty() ? word : QStringLiteral(" ") + word;
                if (wantWords)
                    line->words.push_back({word, box(tesseract::RIL_WORD)});
            } while (t.next(it, tesseract::RIL_WORD));
            t.deleteIterator(it);
        }
    }
    t.clear(api);
    std::erase_if(lines, [](const TextLine& l) { return l.text.isEmpty(); });
}

// The recogniser reads dark text on light ground only: blocks of dark ground (dark themes, dark
// panels) are turned light-on-dark to dark-on-light first.
void lightenDarkGround(QImage& gray)
{
    constexpr int block = 40;
    for (int by = 0; by < gray.height(); by += block)
        for (int bx = 0; bx < gray.width(); bx += block) {
            const int w = std::min(block, gray.width() - bx), h = std::min(block, gray.height() - by);
            long sum = 0;
            for (int y = by; y < by + h; ++y) {
                const uchar* row = gray.constScanLine(y) + bx;
                for (int x = 0; x < w; ++x)
                    sum += row[x];
            }
            if (sum >= 100L * w * h)
                continue;
            for (int y = by; y < by + h; ++y) {
                uchar* row = gray.scanLine(y) + bx;
                for (int x = 0; x < w; ++x)
                    row[x] = uchar(255 - row[x]);
            }
        }
}

} // namespace

namespace {

QImage prepared(const QImage& image)
{
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    lightenDarkGround(gray);
    return gray;
}

std::vector<QRect> piecesOf(const QImage& gray)
{
    if (long(gray.width()) * gray.height() < minLayoutArea || engineCount() == 1)
        return {gray.rect()};
    return TextRecognitionLayout::pieces(gray, engineCount() * piecesPerEngine);
}

} // namespace

int TextRecognition::idleEngines()
{
    return pool().idleCount();
}

void TextRecognition::releaseIdleEngines(std::chrono::steady_clock::time_point now)
{
    pool().releaseIdle(now);
}

int TextRecognition::stripCount(const QImage& image)
{
    if (image.isNull() || image.width() < 2 || image.height() < 2)
        return 1;
    return std::clamp(int(piecesOf(prepared(image)).size()), 1, engineCount());
}

std::vector<TextLine> TextRecognition::textLines(const QImage& image, bool words)
{
    if (image.isNull() || image.width() < 2 || image.height() < 2)
        return {};
    const QImage gray = prepared(image);
    const double scale = words || gray.width() < upscaleBelowWidth ? 2 : 1;
    const std::vector<QRect> pieces = piecesOf(gray);
    if (pieces.empty())
        return {};
    // The largest pieces go first, so the last to finish are small.
    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return long(pieces[a].width()) * pieces[a].height() > long(pieces[b].width()) * pieces[b].height();
    });
    std::vector<std::vector<TextLine>> results(pieces.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> released{false};
    auto work = [&] {
        TesseractLibrary::serialOnThisThread();
        EnginePool::Engine engine = pool().take();
        if (!engine)
            return;
        for (size_t k; (k = next.fetch_add(1)) < order.size();)
            recognise(engine.get(), gray, pieces[order[k]], scale, words, results[order[k]]);
        if (!pool().giveBack(std::move(engine)))
            released = true;
    };
    const size_t engines = std::min(pieces.size(), size_t(engineCount()));
    if (engines == 1) {
        work();
    } else {
        std::vector<std::thread> workers;
        for (size_t i = 0; i < engines; ++i)
            workers.emplace_back(work);
        for (std::thread& t : workers)
            t.join();
    }
    if (released)
        handBackFreedMemory();
    std::vector<TextLine> lines;
    for (auto& r : results)
        lines.insert(lines.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
    return lines;
}

std::vector<TextLine> TextRecognition::central(const std::vector<TextLine>& lines, QSizeF size)
{
    const QPointF c(size.width() / 2, size.height() / 2);
    auto distance = [&](const QRectF& r) {
        const double dx = std::max({r.left() - c.x(), 0.0, c.x() - r.right()});
        const double dy = std::max({r.top() - c.y(), 0.0, c.y() - r.bottom()});
        return std::hypot(dx, dy);
    };
    std::vector<std::pair<double, size_t>> keyed;
    for (size_t i = 0; i < lines.size(); ++i)
        keyed.push_back({distance(lines[i].rect), i});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TextLine> out;
    for (const auto& [_, i] : keyed)
        out.push_back(lines[i]);
    return out;
}

} // namespace Pemblit
