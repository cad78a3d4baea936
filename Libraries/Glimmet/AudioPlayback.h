#pragma once

#include <QAudioFormat>
#include <QString>

#include <optional>

class QIODevice;

namespace Glimmet {

// Where a played file's samples go to be heard. The meter pulls nothing itself: the output reads
// the source device at its own pace.
class AudioPlayback {
public:
    virtual ~AudioPlayback() = default;
    // An error text when the output cannot start.
    virtual std::optional<QString> start(QIODevice* source, const QAudioFormat& format) = 0;
    virtual void stop() = 0;
};

} // namespace Glimmet
