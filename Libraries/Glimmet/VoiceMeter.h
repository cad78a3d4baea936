#pragma once

#include "Glimmet/AudioPlayback.h"
#include "Glimmet/BufferHandlers.h"
#include "Glimmet/SampleRing.h"
#include "Glimmet/SpectrumAnalyser.h"
#include "Glimmet/VoiceMeterError.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace Earshot {
class SoundStream;
}

namespace Glimmet {

class PlaybackSource;

// Meters the microphone, or a played (optionally looping) audio file, into a sample ring and
// analyses its newest 1024 samples on request.
class VoiceMeter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
public:
    using PlaybackFactory = std::function<std::unique_ptr<AudioPlayback>()>;

    explicit VoiceMeter(QObject* parent = nullptr);
    ~VoiceMeter() override;

    bool isRunning() const { return m_running; }

    // Microphone metering; nothing happens when already running.
    std::optional<VoiceMeterError> start();
    // Plays a WAV file through the default output and meters it; nothing happens when running.
    std::optional<VoiceMeterError> start(const QString& playing, bool loop);
    void stop();

    std::optional<SpectrumAnalyser::Result> read();
    double currentRMS();
    SampleRing::Latest recentSamples(double seconds) const;

    QUuid addBufferHandler(BufferHandlers::Handler handler);
    void removeBufferHandler(const QUuid& key);

    SampleRing& ring() { return m_ring; }
    // Replaces the audio output used for file playback (tests drive it by hand).
    void setPlaybackFactory(PlaybackFactory factory);

signals:
    void isRunningChanged(bool running);

private:
    void setRunning(bool running);
    void captureFromSource();
    void playbackFinished(quint64 generation, bool loop);

    SampleRing m_ring;
    SpectrumAnalyser m_analyser{1024};
    BufferHandlers m_handlers;
    PlaybackFactory m_playbackFactory;

    bool m_running = false;
    quint64 m_generation = 0;
    std::unique_ptr<Earshot::SoundStream> m_source;
    QIODevice* m_sourceDevice = nullptr;
    int m_sourceChannels = 1;
    double m_sourceRate = 0;
    std::unique_ptr<AudioPlayback> m_playback;
    std::unique_ptr<PlaybackSource> m_playing;
};

} // namespace Glimmet
