/*
 * Loads a whole WAV file into memory and decodes it to interleaved floats. The chunk walk only
 * notes the format and where the samples lie; decoding starts after the format has been checked,
 * so the two chunks may come in either order. Each failure returns a text in place of the samples.
 */
#include "Glimmet/WavFile.h"

#include <QFile>

#include <cstdint>
#include <cstring>

namespace Glimmet {

namespace {

// Assembles little-endian bytes one at a time, so the pointer needs no alignment and the host's
// byte order does not matter.
std::uint32_t u32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
}
std::uint16_t u16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// Integer samples are scaled to -1 up to just below 1; float samples are passed on without
// clamping. The caller must have checked the width, because unlisted ones fall to the 32-bit case.
float sampleAt(const char* p, int bits, bool isFloat)
{
    if (isFloat) {
        if (bits == 32) {
            float f;
            std::uint32_t v = u32(p);
            std::memcpy(&f, &v, 4);
            return f;
        }
        double d;
        std::uint64_t v = u32(p) | (std::uint64_t(u32(p + 4)) << 32);
        std::memcpy(&d, &v, 8);
        return static_cast<float>(d);
    }
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    switch (bits) {
    // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1 and 255 gives about 0.992.
    case 8: return (static_cast<int>(b[0]) - 128) / 128.0f;
    case 16: return static_cast<std::int16_t>(u16(p)) / 32768.0f;
    case 24: {
        // Sign extension from 24 bits: 0xFFFFFF is 16777215, less 16777216 gives -1.
        std::int32_t v = b[0] | (b[1] << 8) | (b[2] << 16);
        if (v & 0x800000)
            v -= 0x1000000;
        return static_cast<float>(v) / 8388608.0f;
    }
    default: return static_cast<float>(static_cast<std::int32_t>(u32(p)) / 2147483648.0);
    }
}

} // namespace

std::variant<WavFile, QString> WavFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot open the audio file %1: %2").arg(path, file.errorString());
    const QByteArray data = file.readAll();
    const auto bad = [&](const char* why) { return QStringLiteral("The audio file %1 is not usable: %2").arg(path, why); };
    if (data.size() < 12 || std::memcmp(data.constData(), "RIFF", 4) != 0 || std::memcmp(data.constData() + 8, "WAVE", 4) != 0)
        return bad("only WAV files can be played");

    int format = 0, channels = 0, bits = 0;
    double rate = 0;
    const char* samples = nullptr;
    qsizetype sampleBytes = 0;
    qsizetype pos = 12;
    // Continues only while a full eight-byte chunk header is left.
    while (pos + 8 <= data.size()) {
        const char* chunk = data.constData() + pos;
        const qsizetype size = u32(chunk + 4);
        const qsizetype body = pos + 8;
        // The declared size may run past the end of the file, so reads are bounded by what is
        // there.
        const qsizetype available = std::min<qsizetype>(size, data.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            format = u16(chunk + 8);
            channels = u16(chunk + 10);
            rate = u32(chunk + 12);
            bits = u16(chunk + 22);
            if (format == 0xFFFE && available >= 26)
                format = u16(chunk + 8 + 24); // first two bytes of the sub-format GUID
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            samples = chunk + 8;
            sampleBytes = available; // a truncated file keeps what it has
        }
        // Chunks are padded to an even length: a body of 5 bytes moves the position on by 8 + 5 +
        // 1 = 14.
        pos = body + size + (size & 1);
    }
    if (!samples || channels <= 0 || rate <= 0)
        return bad("it has no audio data");
    const bool isFloat = format == 3;
    if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !(isFloat && (bits == 32 || bits == 64)))
        return bad("its sample format is not supported");

    WavFile wav;
    wav.channels = channels;
    wav.sampleRate = rate;
    // Not zero after the format check, and neither is the channel count, so the division below is
    // defined.
    const qsizetype step = bits / 8;
    const qsizetype frameBytes = step * channels;
    // Drops an incomplete last frame: 10 bytes of 16-bit stereo make 2 frames of 4 bytes.
    const qsizetype frames = sampleBytes / frameBytes;
    wav.samples.resize(static_cast<std::size_t>(frames * channels));
    for (qsizetype i = 0; i < frames * channels; ++i)
        wav.samples[static_cast<std::size_t>(i)] = sampleAt(samples + i * step, bits, isFloat);
    if (wav.samples.empty())
        return bad("it has no audio data");
    return wav;
}

} // namespace Glimmet
