/*
 * Answers queries from the wrapped QAudioDevice and opens streams on it, choosing Qt's class by
 * the device's mode.
 */
#include "Earshot/Module/QtSoundDevice.h"

#include "Earshot/Module/QtSoundStream.h"

#include <QAudioSink>
#include <QAudioSource>

namespace Earshot {

QString QtSoundDevice::description() const { return m_device.description(); }

QAudioFormat QtSoundDevice::preferredFormat() const { return m_device.preferredFormat(); }

bool QtSoundDevice::isFormatSupported(const QAudioFormat& format) const { return m_device.isFormatSupported(format); }

std::unique_ptr<SoundStream> QtSoundDevice::open(const QAudioFormat& format) const
{
    // Any mode but Output gets a source. The format isn't checked here; isFormatSupported() is
    // there for that.
    if (m_device.mode() == QAudioDevice::Output)
        return std::make_unique<QtSoundStream<QAudioSink>>(m_device, format);
    return std::make_unique<QtSoundStream<QAudioSource>>(m_device, format);
}

} // namespace Earshot
