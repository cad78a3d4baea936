#include "Glimmet/SinkPlayback.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

namespace Glimmet {

SinkPlayback::SinkPlayback() = default;
SinkPlayback::~SinkPlayback() { stop(); }

std::optional<QString> SinkPlayback::start(QIODevice* source, const QAudioFormat& format)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return QStringLiteral("There is no audio output to play the file on.");
    m_sink = std::make_unique<QAudioSink>(device, format);
    m_sink->start(source);
    if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
        m_sink.reset();
        return QStringLiteral("The audio output \"%1\" could not start.").arg(device.description());
    }
    return std::nullopt;
}

void SinkPlayback::stop()
{
    if (m_sink) {
        m_sink->stop();
        m_sink.reset();
    }
}

} // namespace Glimmet
