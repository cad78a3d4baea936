#pragma once

#include "Pemblit/Audio/AudioInput.h"

#include <QAudioFormat>
#include <QObject>

#include <memory>

class QIODevice;

namespace Earshot {
class SoundDevice;
class SoundStream;
}

namespace Pemblit {

// The default input device of the sound system, asked for 24000 Hz mono float (the sound
// server resamples). Bytes are cut into frames of a fixed length on the main thread.
class MicrophoneInput : public QObject, public AudioInput {
    Q_OBJECT
public:
    // About what one 2048-frame tap of a 48 kHz device converts to.
    static constexpr int frameLength = 1024;

    MicrophoneInput();
    ~MicrophoneInput() override;

    void prepare() override;
    void start(Frames frames) override;
    void stop() override;

private:
    void readAvailable();

    std::unique_ptr<Earshot::SoundDevice> m_deviceInfo;
    QAudioFormat m_format;
    std::unique_ptr<Earshot::SoundStream> m_source;
    QIODevice* m_device = nullptr;
    Frames m_frames;
    std::vector<float> m_pending;
};

} // namespace Pemblit
