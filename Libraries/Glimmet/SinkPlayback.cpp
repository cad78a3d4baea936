/*
 * Opens a stream on the default output and lets it pull audio from the given source. start()
 * returns nothing on success and a message on failure.
 */
#include "Glimmet/SinkPlayback.h"

#include "Earshot/SoundSystem.h"

namespace Glimmet {

SinkPlayback::SinkPlayback() = default;
SinkPlayback::~SinkPlayback() { stop(); }

std::optional<QString> SinkPlayback::start(QIODevice* source, const QAudioFormat& format)
{
    Earshot::SoundSystem* sound = Earshot::SoundSystem::shared();
    const std::unique_ptr<Earshot::SoundDevice> device = sound ? sound->defaultOutput() : nullptr;
    if (!device)
        return QStringLiteral("There is no audio output to play the file on.");
    m_sink = device->open(format);
    m_sink->start(source);
    // A stream that failed is dropped at once, leaving stop() nothing to do.
    if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
        m_sink.reset();
        return QStringLiteral("The audio output \"%1\" could not start.").arg(device->description());
    }
    return std::nullopt;
}

void SinkPlayback::stop()
{
    // Repeated calls are harmless, which the destructor relies on after an explicit stop().
    if (m_sink) {
        m_sink->stop();
        m_sink.reset();
    }
}

} // namespace Glimmet
