#include "Pemblit/Previews/PngEncoder.h"

#include <zlib.h>

#include <QRgb>
#include <QtEndian>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Pemblit::PreviewRenderer {

namespace {

struct Strip {
    int first = 0;
    int end = 0;
    QByteArray deflated;
    uLong adler = 1;
    uLong length = 0;
    bool ok = false;
};

void bigEndian(QByteArray& out, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void chunk(QByteArray& out, const char type[4], const QByteArray& data)
{
    bigEndian(out, quint32(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start), uInt(out.size() - start));
    bigEndian(out, quint32(crc));
}

// The pixels of an ARGB32 image (premultiplied or not), read without touching the QImage, which
// may be painted below the rows being read.
struct Pixels {
    const uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0;
    int height = 0;
    bool premultiplied = false;

    explicit Pixels(const QImage& image)
        : bits(image.constBits()), bytesPerLine(image.bytesPerLine()), width(image.width()), height(image.height()),
          premultiplied(image.format() == QImage::Format_ARGB32_Premultiplied)
    {
    }
};

// One row as straight RGBA bytes. Opaque pixels, most of any view, need only their bytes reordered.
void toRgba(const Pixels& pixels, int y, uchar* out)
{
    const QRgb* in = reinterpret_cast<const QRgb*>(pixels.bits + y * pixels.bytesPerLine);
    for (int x = 0; x < pixels.width; ++x, out += 4) {
        QRgb p = in[x];
        if (pixels.premultiplied && qAlpha(p) != 255)
            p = qUnpremultiply(p);
        qToLittleEndian(quint32(((p >> 16) & 0xff) | (p & 0xff00) | ((p & 0xff) << 16) | (p & 0xff000000)), out);
    }
}

// Raw deflate of the strip's rows, each behind a "no filter" byte. Every strip but the last
// ends on a byte boundary (sync flush) so the strips join into one stream.
void deflateStrip(const Pixels& pixels, Strip& strip, bool last)
{
    z_stream z {};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    const qsizetype rowBytes = qsizetype(pixels.width) * 4 + 1;
    QByteArray row(rowBytes, '\0');
    strip.deflated.resize(qsizetype(deflateBound(&z, uLong(rowBytes) * uLong(strip.end - strip.first))) + 64);
    z.next_out = reinterpret_cast<Bytef*>(strip.deflated.data());
    z.avail_out = uInt(strip.deflated.size());
    bool ok = true;
    for (int y = strip.first; y < strip.end && ok; ++y) {
        toRgba(pixels, y, reinterpret_cast<uchar*>(row.data() + 1));
        strip.adler = adler32(strip.adler, reinterpret_cast<const Bytef*>(row.constData()), uInt(rowBytes));
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = uInt(rowBytes);
        const bool final = y + 1 == strip.end;
        const int flush = final ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH;
        const int result = deflate(&z, flush);
        ok = z.avail_in == 0 && (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR);
        if (final && last)
            ok = ok && result == Z_STREAM_END;
    }
    strip.length = uLong(rowBytes) * uLong(strip.end - strip.first);
    strip.deflated.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    strip.ok = ok;
}

// Hands out the strips, first to last, once no row of theirs is still being drawn; any number of
// threads take them. A strip is written only by the thread that took it.
class StripQueue {
public:
    StripQueue(const Pixels& pixels, std::vector<Strip>& strips, int top, int bottom)
        : m_pixels(pixels), m_strips(strips), m_taken(strips.size(), false), m_top(top), m_bottom(bottom)
    {
    }

    // Only rows in [top, bottom) may still change (an empty band: none).
    void pending(int top, int bottom)
    {
        {
            std::lock_guard guard(m_lock);
            m_top = top;
            m_bottom = bottom;
        }
        m_more.notify_all();
    }

    // Deflates strips until none is left, waiting for rows that are still being drawn.
    void work()
    {
        for (;;) {
            size_t i = 0;
            {
                std::unique_lock guard(m_lock);
                bool left = false;
                m_more.wait(guard, [&] {
                    left = false;
                    for (i = 0; i < m_strips.size(); ++i) {
                        if (m_taken[i])
                            continue;
                        left = true;
                        if (m_top >= m_bottom || m_strips[i].end <= m_top || m_strips[i].first >= m_bottom)
                            return true;
                    }
                    return !left;
                });
                if (!left)
                    return;
                m_taken[i] = true;
            }
            deflateStrip(m_pixels, m_strips[i], i + 1 == m_strips.size());
        }
    }

private:
    const Pixels& m_pixels;
    std::vector<Strip>& m_strips;
    std::mutex m_lock;
    std::condition_variable m_more;
    std::vector<bool> m_taken;
    int m_top;
    int m_bottom;
};

// Runs `work` on its own threads; joins them however the scope is left, after `release`, which
// must let every thread finish.
class Workers {
public:
    explicit Workers(std::function<void()> release) : m_release(std::move(release)) {}
    ~Workers() { join(); }
    void start(const std::function<void()>& work) { m_threads.emplace_back(work); }
    void join()
    {
        m_release();
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

private:
    std::function<void()> m_release;
    std::vector<std::thread> m_threads;
};

QByteArray assemble(const Pixels& pixels, const std::vector<Strip>& strips)
{
    QByteArray stream;
    stream.append(char(0x78));
    stream.append(char(0x01));
    uLong adler = 1;
    for (const Strip& strip : strips) {
        if (!strip.ok)
            return {};
        stream.append(strip.deflated);
        adler = adler32_combine(adler, strip.adler, z_off_t(strip.length));
    }
    bigEndian(stream, quint32(adler));

    QByteArray header;
    bigEndian(header, quint32(pixels.width));
    bigEndian(header, quint32(pixels.height));
    header.append(char(8)); // bits per sample
    header.append(char(6)); // RGBA
    header.append(char(0)); // deflate
    header.append(char(0)); // adaptive filtering (every row: none)
    header.append(char(0)); // not interlaced

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", stream);
    chunk(png, "IEND", {});
    return png;
}

// While `drawRest` draws, two threads deflate the strips that are final: the drawing keeps the
// other cores (the painter farms large fills out to them). Then every strip left is shared out.
QByteArray encodeStrips(const Pixels& pixels, int top, int bottom, const DrawRest& drawRest)
{
    // Strips of at least 64 rows, up to sixteen: small strips keep the part still to do once the
    // drawing ends short, and spread busy parts of a picture, which deflate slowest.
    const int count = std::clamp(pixels.height / 64, 1, 16);
    std::vector<Strip> strips(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        strips[size_t(i)].first = pixels.height * i / count;
        strips[size_t(i)].end = pixels.height * (i + 1) / count;
    }
    StripQueue queue(pixels, strips, drawRest ? top : 0, drawRest ? bottom : 0);
    {
        // Joined before the strips are read, also when the drawing throws.
        Workers workers([&queue] { queue.pending(0, 0); });
        const auto work = [&queue] { queue.work(); };
        int threads = 1;
        if (drawRest) {
            for (; threads < 3; ++threads)
                workers.start(work);
            drawRest([&queue](int t, int b) { queue.pending(t, b); });
            queue.pending(0, 0);
        }
        for (; threads < std::min(count, 8); ++threads)
            workers.start(work);
        queue.work();
        workers.join();
    }
    return assemble(pixels, strips);
}

} // namespace

QByteArray encodePng(const QImage& source)
{
    if (source.isNull())
        return {};
    // The views draw premultiplied, so that form needs no copy; rows are converted as they go.
    const bool direct =
        source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_ARGB32;
    const QImage image = direct ? source : source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    return encodeStrips(Pixels(image), 0, 0, {});
}

QByteArray encodePng(const QImage& image, int top, int bottom, const DrawRest& drawRest)
{
    const bool direct =
        image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32;
    if (image.isNull() || !direct) {
        if (drawRest)
            drawRest([](int, int) {});
        return encodePng(image);
    }
    return encodeStrips(Pixels(image), top, bottom, drawRest);
}

} // namespace Pemblit::PreviewRenderer
