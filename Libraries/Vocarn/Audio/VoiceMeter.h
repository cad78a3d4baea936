#pragma once

#include "Vocarn/Audio/MeterReading.h"
#include "Vocarn/Audio/SampleRing.h"
#include "Vocarn/Audio/SpectrumAnalyser.h"
#include "Vocarn/Audio/StereoFrame.h"
#include "Relay/HandlerTable.h"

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

namespace Vocarn {

// One block of interleaved input samples, as handed to buffer callbacks.
struct AudioBuffer {
    const float* data = nullptr;
    long long frames = 0;
    int channels = 1;
    double sampleRate = 0;
};

// The orb's own microphone reader: keeps the newest samples of both channels and lets the drawing
// code pull one analysis per frame. Used from the main thread; the rings are filled under their locks.
class VoiceMeter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isStereo READ isStereo NOTIFY isStereoChanged)
    Q_PROPERTY(QString stereoInput READ stereoInput WRITE setStereoInput NOTIFY stereoInputChanged)

public:
    enum class MeterError { permissionDenied, noInput, engineFailed };
    using BufferHandler = Relay::HandlerTable<AudioBuffer>::Handler;

    explicit VoiceMeter(QObject* parent = nullptr);
    ~VoiceMeter() override;

    bool isRunning() const { return m_isRunning; }
    bool isStereo() const { return m_isStereo; }
    // Empty stands for "none"; start and stop clear it.
    QString stereoInput() const { return m_stereoInput; }
    void setStereoInput(const QString& text);

    // Starts metering the default input; stereo follows the input's channel count.
    std::optional<MeterError> start(bool stereo = false);
    // The audio system's own words for the last engineFailed.
    QString lastErrorText() const { return m_lastErrorText; }
    void stop();

    std::optional<MeterReading> read();
    std::optional<StereoFrame> stereoFrame();
    double currentRMS();
    std::pair<std::vector<float>, double> recentSamples(double seconds);
    struct Stereo {
        std::vector<float> left;
        std::vector<float> right;
        double sampleRate = 0;
    };
    Stereo recentStereo(double seconds);
    double update();

    QUuid addBufferHandler(BufferHandler handler);
    void removeBufferHandler(const QUuid& id);

    // Where input arrives (the audio device's thread in real use): fills the rings, then calls the
    // buffer callbacks. `channels` interleaved float channels.
    void receive(const float* interleaved, long long frames, int channels);
    // Prepares the rings for input at this rate and channel count without an audio device.
    void beginInput(double sampleRate, int channels);

    SampleRing& left() { return m_left; }
    SampleRing& right() { return m_right; }
    SpectrumAnalyser& analyser() { return m_analyser; }

signals:
    void isRunningChanged(bool running);
    void isStereoChanged(bool stereo);
    void stereoInputChanged(const QString& text);

private:
    void setRunning(bool value);
    void setStereo(bool value);

    bool m_isRunning = false;
    bool m_isStereo = false;
    QString m_stereoInput;
    QString m_lastErrorText;
    SampleRing m_left;
    SampleRing m_right;
    SpectrumAnalyser m_analyser{1024};
    Relay::HandlerTable<AudioBuffer> m_handlers;
    bool m_stereoFlag = false;
    int m_channels = 1;
    double m_rate = 0;
    std::vector<float> m_scratch;
    std::unique_ptr<Earshot::SoundStream> m_source;
    std::unique_ptr<QIODevice> m_sink;
};

} // namespace Vocarn
