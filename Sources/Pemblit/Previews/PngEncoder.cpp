#include "Pemblit/Previews/PngEncoder.h"

#include <zlib.h>

#include <QRgb>

#include <algorithm>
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

// One row of an ARGB32 image (premultiplied or not) as straight RGBA bytes.
void toRgba(const QImage& image, int y, uchar* out)
{
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0, width = image.width(); x < width; ++x, out += 4) {
        const QRgb p = premultiplied ? qUnpremultiply(in[x]) : in[x];
        out[0] = uchar(qRed(p));
        out[1] = uchar(qGreen(p));
        out[2] = uchar(qBlue(p));
        out[3] = uchar(qAlpha(p));
    }
}

// Raw deflate of the strip's rows, each behind a "no filter" byte. Every strip but the last
// ends on a byte boundary (sync flush) so the strips join into one stream.
void deflateStrip(const QImage& image, Strip& strip, bool last)
{
    z_stream z {};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    const qsizetype rowBytes = qsizetype(image.width()) * 4 + 1;
    QByteArray row(rowBytes, '\0');
    strip.deflated.resize(qsizetype(deflateBound(&z, uLong(rowBytes) * uLong(strip.end - strip.first))) + 64);
    z.next_out = reinterpret_cast<Bytef*>(strip.deflated.data());
    z.avail_out = uInt(strip.deflated.size());
    bool ok = true;
    for (int y = strip.first; y < strip.end && ok; ++y) {
        toRgba(image, y, reinterpret_cast<uchar*>(row.data() + 1));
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

} // namespace

QByteArray encodePng(const QImage& source)
{
    if (source.isNull())
        return {};
    // The views draw premultiplied, so that form needs no copy; rows are converted as they go.
    const bool direct =
        source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_ARGB32;
    const QImage image = direct ? source : source.convertToFormat(QImage::Format_ARGB32);
    const int height = image.height();

    const int count = std::clamp(height / 64, 1, 4);
    std::vector<Strip> strips(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        strips[size_t(i)].first = height * i / count;
        strips[size_t(i)].end = height * (i + 1) / count;
    }
    {
        // Joined before anything reads the strips; each thread writes only its own strip.
        std::vector<std::thread> workers;
        for (int i = 1; i < count; ++i)
            workers.emplace_back([&image, &strips, i, count] { deflateStrip(image, strips[size_t(i)], i + 1 == count); });
        deflateStrip(image, strips[0], count == 1);
        for (std::thread& worker : workers)
            worker.join();
    }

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
    bigEndian(header, quint32(image.width()));
    bigEndian(header, quint32(height));
    header.append(char(8));  // bits per sample
    header.append(char(6));  // RGBA
    header.append(char(0));  // deflate
    header.append(char(0));  // adaptive filtering (every row: none)
    header.append(char(0));  // not interlaced

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", stream);
    chunk(png, "IEND", {});
    return png;
}

} // namespace Pemblit::PreviewRenderer
