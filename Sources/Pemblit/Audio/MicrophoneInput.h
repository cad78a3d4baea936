#pragma once

#include "Pemblit/Audio/AudioInput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>

#include <memory>

class QAudioSource;
class QIODevice;

namespace Pemblit {

// The default input device through Qt Multimedia, asked for 24000 Hz mono float (the sound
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

    QAudioDevice m_deviceInfo;
    QAudioFormat m_format;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_device = nullptr;
    Frames m_frames;
    std::vector<float> m_pending;
};

} // namespace Pemblit
