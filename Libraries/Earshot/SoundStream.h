#pragma once

#include <QAudio>
#include <QtGlobal>

#include <functional>

class QIODevice;

namespace Earshot {

// One open input or output of a sound device, as the audio system's own source or sink.
class SoundStream {
public:
    virtual ~SoundStream() = default;

    // Input: samples arrive on the returned device; output: what is written to it is played.
    virtual QIODevice* start() = 0;
    // Input: samples are written into `device`; output: what `device` gives is played.
    virtual void start(QIODevice* device) = 0;
    virtual void stop() = 0;
    virtual QAudio::Error error() const = 0;
    virtual QAudio::State state() const = 0;
    virtual void setBufferSize(qsizetype bytes) = 0;
    // Called on the main thread with each new state while the stream lives.
    virtual void onStateChanged(std::function<void(QAudio::State)> changed) = 0;
};

} // namespace Earshot
