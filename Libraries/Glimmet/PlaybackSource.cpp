/*
 * Feeds decoded float frames to whoever reads the device. Each read copies frames from the current
 * position, shows the same frames to the tap and stores the new position, which is atomic because
 * bytesAvailable() and atEnd() may be asked from another thread.
 */
#include "Glimmet/PlaybackSource.h"

#include <algorithm>
#include <cstring>

namespace Glimmet {

namespace {
// Longest block the tap gets at once: a read of 1200 frames reaches it as 512, 512 and 176.
constexpr std::size_t tapFrames = 512;
}

PlaybackSource::PlaybackSource(WavFile file, bool loop, Tap tap, QObject* parent)
    : QIODevice(parent), m_file(std::move(file)), m_loop(loop), m_tap(std::move(tap))
{
}

QAudioFormat PlaybackSource::format() const
{
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(m_file.sampleRate));
    format.setChannelCount(m_file.channels);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

qint64 PlaybackSource::bytesAvailable() const
{
    // A loop never runs dry, so a constant 1 MiB is reported whatever the position.
    if (m_loop)
        return 1 << 20;
    const std::size_t left = m_file.frames() - std::min(m_frame.load(), m_file.frames());
    return static_cast<qint64>(left * static_cast<std::size_t>(m_file.channels) * sizeof(float)) + QIODevice::bytesAvailable();
}

bool PlaybackSource::atEnd() const
{
    return !m_loop && m_frame.load() >= m_file.frames();
}

qint64 PlaybackSource::readData(char* data, qint64 maxSize)
{
    const std::size_t channels = static_cast<std::size_t>(m_file.channels);
    const std::size_t frameBytes = channels * sizeof(float);
    // Whole frames only: in stereo a frame is 8 bytes, so a request for 20 bytes gets 2 frames.
    std::size_t wanted = static_cast<std::size_t>(std::max<qint64>(maxSize, 0)) / frameBytes;
    const std::size_t total = m_file.frames();
    std::size_t served = 0;
    std::size_t frame = m_frame.load();
    while (wanted > 0 && total > 0) {
        if (frame >= total) {
            if (!m_loop)
                break;
            frame = 0; // the file starts again
        }
        const std::size_t n = std::min({wanted, total - frame, tapFrames});
        const float* from = m_file.samples.data() + frame * channels;
        std::memcpy(data + served * frameBytes, from, n * frameBytes);
        if (m_tap)
            m_tap(AudioBlock{from, n, m_file.channels, m_file.sampleRate});
        frame += n;
        served += n;
        wanted -= n;
    }
    m_frame.store(frame);
    // The read that serves the last frames also announces the end, before the output has
    // necessarily played them; exchange() keeps later reads from announcing it again.
    if (!m_loop && frame >= total && !m_ended.exchange(true))
        emit finished();
    return static_cast<qint64>(served * frameBytes);
}

} // namespace Glimmet
