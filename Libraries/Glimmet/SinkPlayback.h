#pragma once

#include "Glimmet/AudioPlayback.h"

#include <memory>

class QAudioSink;

namespace Glimmet {

// Plays through the default audio output.
class SinkPlayback : public AudioPlayback {
public:
    SinkPlayback();
    ~SinkPlayback() override;
    std::optional<QString> start(QIODevice* source, const QAudioFormat& format) override;
    void stop() override;

private:
    std::unique_ptr<QAudioSink> m_sink;
};

} // namespace Glimmet
