/*
 * Puts a QAudioDevice, held by value, behind the SoundDevice interface; each open() makes a new
 * stream that the caller owns.
 */
#pragma once

#include "Earshot/SoundDevice.h"

#include <QAudioDevice>

namespace Earshot {

// A device of Qt Multimedia.
class QtSoundDevice : public SoundDevice {
public:
    // Explicit, so no QAudioDevice becomes a wrapper unasked.
    explicit QtSoundDevice(QAudioDevice device) : m_device(std::move(device)) {}

    QString description() const override;
    QAudioFormat preferredFormat() const override;
    bool isFormatSupported(const QAudioFormat& format) const override;
    std::unique_ptr<SoundStream> open(const QAudioFormat& format) const override;

private:
    QAudioDevice m_device;
};

} // namespace Earshot
