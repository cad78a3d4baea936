/*
 * Declares a playback that owns its output stream.
 */
#pragma once

#include "Glimmet/AudioPlayback.h"

#include <memory>

namespace Earshot {
class SoundStream;
}

namespace Glimmet {

// Plays through the default audio output.
class SinkPlayback : public AudioPlayback {
public:
    SinkPlayback();
    // Defined in the source file, because unique_ptr needs the complete SoundStream to delete it.
    ~SinkPlayback() override;
    std::optional<QString> start(QIODevice* source, const QAudioFormat& format) override;
    void stop() override;

private:
    std::unique_ptr<Earshot::SoundStream> m_sink;
};

} // namespace Glimmet
