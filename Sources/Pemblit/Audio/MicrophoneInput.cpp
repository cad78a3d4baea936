/*
 * Opens the default input as a stream and cuts its bytes into frames of frameLength samples.
 * prepare() finds the device and format that start() needs; start() opens the stream and connects
 * readyRead, after which readAvailable() collects samples in m_pending and hands over full frames.
 * stop() undoes start() but keeps the prepared device, so another start() is possible without a
 * new prepare().
 */
#include "Pemblit/Audio/MicrophoneInput.h"

#include "Pemblit/Audio/AudioCaptureError.h"

#include "Earshot/SoundSystem.h"

#include <QIODevice>

#include <cstring>

namespace Pemblit {

MicrophoneInput::MicrophoneInput() = default;

MicrophoneInput::~MicrophoneInput() { stop(); }

void MicrophoneInput::prepare()
{
    Earshot::SoundSystem* sound = Earshot::SoundSystem::shared();
    std::unique_ptr<Earshot::SoundDevice> device = sound ? sound->defaultInput() : nullptr;
    if (!device)
        throw AudioCaptureError::noMicrophone();
    QAudioFormat format;
    format.setSampleRate(24000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    // A device that cannot supply this format is reported just like a missing one.
    if (!device->isFormatSupported(format))
        throw AudioCaptureError::noMicrophone();
    m_deviceInfo = std::move(device);
    m_format = format;
}

void MicrophoneInput::start(Frames frames)
{
    stop();
    if (!m_deviceInfo)
        throw AudioCaptureError("QtMultimedia", int(QAudio::OpenError), "The microphone could not be started.");
    m_source = m_deviceInfo->open(m_format);
    // About 2048 frames of a 48 kHz device per read, as a tap would deliver.
    m_source->setBufferSize(qsizetype(m_format.bytesPerFrame()) * frameLength * 4);
    m_frames = std::move(frames);
    m_pending.clear();
    m_device = m_source->start();
    if (!m_device || m_source->error() != QAudio::NoError) {
        // Read before the reset below destroys the stream that holds the error.
        const int code = int(m_source->error());
        m_source.reset();
        m_device = nullptr;
        m_frames = nullptr;
        throw AudioCaptureError("QtMultimedia", code, "The microphone could not be started.");
    }
    connect(m_device, &QIODevice::readyRead, this, &MicrophoneInput::readAvailable);
}

void MicrophoneInput::stop()
{
    if (!m_source)
        return;
    // Disconnecting first keeps a late readyRead from reaching readAvailable() while the stream is
    // taken down.
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
    m_source->stop();
    m_source.reset();
    m_device = nullptr;
    m_frames = nullptr;
    m_pending.clear();
}

void MicrophoneInput::readAvailable()
{
    if (!m_device || !m_frames)
        return;
    const QByteArray bytes = m_device->readAll();
    const size_t count = size_t(bytes.size()) / sizeof(float);
    const size_t old = m_pending.size();
    m_pending.resize(old + count);
    std::memcpy(m_pending.data() + old, bytes.constData(), count * sizeof(float));
    size_t offset = 0;
    // The remainder waits for the next read: 300 samples left over plus 2000 new ones give two
    // frames of 1024 and leave 252.
    while (m_pending.size() - offset >= size_t(frameLength)) {
        m_frames(std::vector<float>(m_pending.begin() + qsizetype(offset), m_pending.begin() + qsizetype(offset + frameLength)));
        offset += frameLength;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + qsizetype(offset));
}

} // namespace Pemblit
