#pragma once

#include "Earshot/SoundStream.h"

#include <QAudioFormat>
#include <QString>

#include <memory>

namespace Earshot {

// One input or output device of the audio system.
class SoundDevice {
public:
    virtual ~SoundDevice() = default;

    virtual QString description() const = 0;
    virtual QAudioFormat preferredFormat() const = 0;
    virtual bool isFormatSupported(const QAudioFormat& format) const = 0;
    // A stream of this device in `format`, not started yet.
    virtual std::unique_ptr<SoundStream> open(const QAudioFormat& format) const = 0;
};

} // namespace Earshot
