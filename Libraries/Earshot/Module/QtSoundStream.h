/*
 * Adapts Qt's audio source and sink to one interface by forwarding each call to the object it
 * owns.
 */
#pragma once

#include "Earshot/SoundStream.h"

#include <QAudioDevice>
#include <QAudioFormat>

#include <memory>

namespace Earshot {

// A stream over Qt's QAudioSource or QAudioSink, which share these calls.
template <typename Stream> class QtSoundStream : public SoundStream {
public:
    QtSoundStream(const QAudioDevice& device, const QAudioFormat& format)
        : m_stream(std::make_unique<Stream>(device, format))
    {
    }

    // The returned device belongs to the Qt stream, so callers must not delete it.
    QIODevice* start() override { return m_stream->start(); }
    void start(QIODevice* device) override { m_stream->start(device); }
    void stop() override { m_stream->stop(); }
    QAudio::Error error() const override { return m_stream->error(); }
    QAudio::State state() const override { return m_stream->state(); }
    void setBufferSize(qsizetype bytes) override { m_stream->setBufferSize(bytes); }
    void onStateChanged(std::function<void(QAudio::State)> changed) override
    {
        // With the stream as context too, the connection ends when it is destroyed. A second call
        // adds a callback and doesn't replace the first.
        QObject::connect(m_stream.get(), &Stream::stateChanged, m_stream.get(), std::move(changed));
    }

private:
    std::unique_ptr<Stream> m_stream;
};

} // namespace Earshot
