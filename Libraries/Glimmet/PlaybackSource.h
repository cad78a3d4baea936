#pragma once

#include "Glimmet/AudioBlock.h"
#include "Glimmet/WavFile.h"

#include <QAudioFormat>
#include <QIODevice>

#include <atomic>
#include <functional>

namespace Glimmet {

// Serves a decoded file to an audio output as 32-bit float frames, optionally without end, and
// hands every block it serves to `tap` (the meter's ring and buffer handlers). Read by the
// output's thread; `finished` is emitted once, from that thread, when a non-looping file ends.
class PlaybackSource : public QIODevice {
    Q_OBJECT
public:
    using Tap = std::function<void(const AudioBlock&)>;

    PlaybackSource(WavFile file, bool loop, Tap tap, QObject* parent = nullptr);

    QAudioFormat format() const;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

signals:
    void finished();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    WavFile m_file;
    bool m_loop;
    Tap m_tap;
    std::atomic<std::size_t> m_frame{0};
    std::atomic<bool> m_ended{false};
};

} // namespace Glimmet
