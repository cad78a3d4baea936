/*
 * Feeds sound from the microphone or a played file into one sample ring and the buffer handlers,
 * and analyses the newest samples when read() is called. The microphone arrives through
 * captureFromSource(), a file through a tap on the output's thread. The ring takes only the first
 * channel, while handlers get the interleaved block. Both start() forms hand their objects to the
 * members only after success, and stop() releases them. The generation number changes with each of
 * these steps, so a late completion can be recognised.
 */
#include "Glimmet/VoiceMeter.h"

#include "Glimmet/PlaybackSource.h"
#include "Glimmet/SinkPlayback.h"
#include "Glimmet/WavFile.h"

#include "Earshot/SoundSystem.h"

#include <QPointer>

#include <vector>

namespace Glimmet {

VoiceMeter::VoiceMeter(QObject* parent)
    : QObject(parent), m_playbackFactory([] { return std::make_unique<SinkPlayback>(); })
{
}

// Ends playback while the ring and handler table that its tap points to still exist.
VoiceMeter::~VoiceMeter() { stop(); }

void VoiceMeter::setPlaybackFactory(PlaybackFactory factory) { m_playbackFactory = std::move(factory); }

void VoiceMeter::setRunning(bool running)
{
    if (m_running == running)
        return;
    // The flag changes before the signal, so a slot that asks isRunning() sees the new state.
    m_running = running;
    emit isRunningChanged(running);
}

std::optional<VoiceMeterError> VoiceMeter::start()
{
    if (m_running)
        return std::nullopt;
    // The desktop grants the microphone to every program: there is no permission to ask for.
    Earshot::SoundSystem* sound = Earshot::SoundSystem::shared();
    const std::unique_ptr<Earshot::SoundDevice> device = sound ? sound->defaultInput() : nullptr;
    if (!device)
        return VoiceMeterError{VoiceMeterError::Kind::noInput, {}};
    QAudioFormat format = device->preferredFormat();
    // captureFromSource() reads the bytes as floats, so the sample type is fixed here; if the
    // device declines the combination, a single channel is tried.
    format.setSampleFormat(QAudioFormat::Float);
    if (!device->isFormatSupported(format))
        format.setChannelCount(1);
    if (format.sampleRate() <= 0 || format.channelCount() <= 0)
        return VoiceMeterError{VoiceMeterError::Kind::noInput, {}};

    // Set before the stream starts, so the first samples are stored under the right rate.
    m_ring.reset(format.sampleRate());
    std::unique_ptr<Earshot::SoundStream> source = device->open(format);
    QIODevice* io = source->start();
    if (!io || source->error() != QAudio::NoError) {
        m_ring.clear();
        return VoiceMeterError{VoiceMeterError::Kind::platform,
                               QStringLiteral("The microphone \"%1\" could not start.").arg(device->description())};
    }
    m_source = std::move(source);
    m_sourceDevice = io;
    m_sourceChannels = format.channelCount();
    m_sourceRate = format.sampleRate();
    connect(io, &QIODevice::readyRead, this, &VoiceMeter::captureFromSource);
    // A microphone that fails later (unplugged, server gone) stops the meter rather than leaving
    // it "running" on stale samples.
    m_source->onStateChanged([self = QPointer<VoiceMeter>(this)](QAudio::State state) {
        // A stop without an error, such as one requested through stop(), is passed over here.
        if (self && state == QAudio::StoppedState && self->m_source && self->m_source->error() != QAudio::NoError)
            self->stop();
    });
    ++m_generation;
    setRunning(true);
    return std::nullopt;
}

void VoiceMeter::captureFromSource()
{
    if (!m_sourceDevice)
        return;
    const QByteArray bytes = m_sourceDevice->readAll();
    const std::size_t channels = static_cast<std::size_t>(m_sourceChannels);
    // Counts whole frames only: 4096 bytes of two-channel floats make 512.
    const std::size_t frames = static_cast<std::size_t>(bytes.size()) / (channels * sizeof(float));
    if (frames == 0)
        return;
    const auto* data = reinterpret_cast<const float*>(bytes.constData());
    if (channels == 1) {
        m_ring.write(data, frames);
    } else {
        std::vector<float> first(frames);
        for (std::size_t i = 0; i < frames; ++i)
            first[i] = data[i * channels];
        m_ring.write(first.data(), frames);
    }
    // The block points into the local byte array, so a handler that wants the samples after it
    // returns must copy them.
    m_handlers.dispatch(AudioBlock{data, frames, m_sourceChannels, m_sourceRate});
}

std::optional<VoiceMeterError> VoiceMeter::start(const QString& playing, bool loop)
{
    if (m_running)
        return std::nullopt;
    auto decoded = WavFile::read(playing);
    if (auto* error = std::get_if<QString>(&decoded))
        return VoiceMeterError{VoiceMeterError::Kind::platform, *error};
    WavFile& file = std::get<WavFile>(decoded);
    const double rate = file.sampleRate;
    m_ring.reset(rate);

    // The tap runs on the output's thread: it reaches only the locked ring and handler table.
    SampleRing* ring = &m_ring;
    BufferHandlers* handlers = &m_handlers;
    auto playingSource = std::make_unique<PlaybackSource>(std::move(file), loop, [ring, handlers](const AudioBlock& block) {
        if (block.channels == 1) {
            ring->write(block.samples, block.frames);
        } else {
            // The fixed buffer spares the output's thread an allocation; a block of 1200 frames
            // goes through as 512, 512 and 176.
            float first[512];
            for (std::size_t done = 0; done < block.frames;) {
                const std::size_t n = std::min<std::size_t>(512, block.frames - done);
                for (std::size_t i = 0; i < n; ++i)
                    first[i] = block.samples[(done + i) * static_cast<std::size_t>(block.channels)];
                ring->write(first, n);
                done += n;
            }
        }
        handlers->dispatch(block);
    });
    // Unbuffered keeps QIODevice from reading ahead of what the output asks for.
    playingSource->open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    const quint64 generation = ++m_generation;
    QPointer<VoiceMeter> self(this);
    // Queued delivery moves the call to the meter's thread and out of the source's own signal. The
    // meter may have been stopped or restarted by then, so the generation travels along.
    connect(playingSource.get(), &PlaybackSource::finished, this,
            [self, generation, loop] {
                if (self)
                    self->playbackFinished(generation, loop);
            },
            Qt::QueuedConnection);

    std::unique_ptr<AudioPlayback> playback = m_playbackFactory ? m_playbackFactory() : nullptr;
    if (!playback) {
        m_ring.clear();
        return VoiceMeterError{VoiceMeterError::Kind::platform, QStringLiteral("There is no audio output.")};
    }
    // On failure the local playback is destroyed before the source it was given, and the meter
    // remains stopped.
    if (auto error = playback->start(playingSource.get(), playingSource->format())) {
        m_ring.clear();
        return VoiceMeterError{VoiceMeterError::Kind::platform, *error};
    }
    m_playing = std::move(playingSource);
    m_playback = std::move(playback);
    setRunning(true);
    return std::nullopt;
}

// For example, a first start gives generation 1, stop() makes it 2 and the next start 3, so a
// completion that still carries 1 is ignored. A looping file ends only through stop().
void VoiceMeter::playbackFinished(quint64 generation, bool loop)
{
    // A completion from an earlier start, or after a stop, changes nothing.
    if (!m_running || generation != m_generation || !m_playing || loop)
        return;
    stop();
}

// Playback is stopped and released before the source it reads from, and the ring is cleared after
// both. The signal comes last, so a slot may start the meter again.
void VoiceMeter::stop()
{
    if (!m_running)
        return;
    ++m_generation;
    if (m_source) {
        m_source->stop();
        m_source.reset();
        m_sourceDevice = nullptr;
    }
    if (m_playback) {
        m_playback->stop();
        m_playback.reset();
    }
    m_playing.reset();
    m_ring.clear();
    setRunning(false);
}

std::optional<SpectrumAnalyser::Result> VoiceMeter::read()
{
    SampleRing::Latest latest = m_ring.latest(m_analyser.fftSize());
    // Until a full window is available there is no result; 1024 samples at 48000 Hz take about 21
    // ms.
    if (latest.samples.size() != m_analyser.fftSize() || !(latest.rate > 0))
        return std::nullopt;
    return m_analyser.analyse(latest.samples, latest.rate);
}

// Runs the whole analysis for one number. Too few samples give 0, just as silence does.
double VoiceMeter::currentRMS()
{
    const auto reading = read();
    return reading ? reading->rms : 0;
}

SampleRing::Latest VoiceMeter::recentSamples(double seconds) const { return m_ring.latest(seconds); }

// Handlers stay registered across stop() and later starts. During file playback they run on the
// output's thread, so they must not touch widgets directly.
QUuid VoiceMeter::addBufferHandler(BufferHandlers::Handler handler) { return m_handlers.add(std::move(handler)); }

void VoiceMeter::removeBufferHandler(const QUuid& key) { m_handlers.remove(key); }

} // namespace Glimmet
