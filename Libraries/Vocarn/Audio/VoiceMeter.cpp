/*
 * Captures the default microphone and serves its recent sound to callers. The audio source pushes
 * bytes into MeterInput, which passes whole frames to receive; that splits them into a left and a
 * right ring and hands the buffer on to the handlers. Readers copy a window out under a ring's
 * lock and analyse it afterwards under the analyser's own lock, so the audio path does not wait
 * for a transform. start and stop reset the rings and announce state changes.
 */
#include "Vocarn/Audio/VoiceMeter.h"

#include "Earshot/SoundSystem.h"

#include <QAudioFormat>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vocarn {

namespace {

// Where the audio source pushes its bytes: whole float frames go to the meter, a split frame waits.
class MeterInput : public QIODevice {
public:
    MeterInput(VoiceMeter* meter, int channels) : m_meter(meter), m_channels(channels) {}

protected:
    qint64 readData(char*, qint64) override { return 0; }
    qint64 writeData(const char* data, qint64 length) override
    {
        const qint64 frameBytes = static_cast<qint64>(sizeof(float)) * m_channels;
        qint64 used = 0;
        while (used < length) {
            // At least one frame always fits: each pass leaves less than a whole frame behind, and
            // start allows two channels at most.
            const qint64 room = static_cast<qint64>(sizeof(m_pending)) - m_pendingBytes;
            const qint64 take = std::min(room, length - used);
            std::memcpy(reinterpret_cast<char*>(m_pending) + m_pendingBytes, data + used, static_cast<size_t>(take));
            m_pendingBytes += take;
            used += take;
            // With two channels a frame is 8 bytes, so 20 bytes give 2 frames, and the last 4 wait
            // for the next write.
            const qint64 whole = m_pendingBytes / frameBytes;
            if (whole > 0) {
                m_meter->receive(m_pending, whole, m_channels);
                const qint64 rest = m_pendingBytes - whole * frameBytes;
                // The split frame moves to the front, so the next bytes complete it and m_pending
                // again starts on a frame boundary.
                std::memmove(m_pending, reinterpret_cast<char*>(m_pending) + whole * frameBytes, static_cast<size_t>(rest));
                m_pendingBytes = rest;
            }
        }
        // All bytes were taken, even those still waiting, so the source must not offer them again.
        return length;
    }

private:
    VoiceMeter* m_meter;
    int m_channels;
    float m_pending[8192];
    qint64 m_pendingBytes = 0;
};

constexpr long long scratchFrames = 4096;

} // namespace

VoiceMeter::VoiceMeter(QObject* parent) : QObject(parent), m_scratch(static_cast<size_t>(scratchFrames)) {}

VoiceMeter::~VoiceMeter()
{
    // Runs before the members are destroyed, while the sink and the rings the source writes to
    // still exist.
    if (m_source)
        m_source->stop();
}

void VoiceMeter::setStereoInput(const QString& text)
{
    // An unchanged value emits nothing; the other setters keep the same rule.
    if (m_stereoInput == text)
        return;
    m_stereoInput = text;
    emit stereoInputChanged(m_stereoInput);
}

void VoiceMeter::setRunning(bool value)
{
    if (m_isRunning == value)
        return;
    m_isRunning = value;
    emit isRunningChanged(value);
}

void VoiceMeter::setStereo(bool value)
{
    if (m_isStereo == value)
        return;
    m_isStereo = value;
    emit isStereoChanged(value);
}

// Gives nothing on success and also when already running. The argument is ignored.
std::optional<VoiceMeter::MeterError> VoiceMeter::start(bool)
{
    if (m_isRunning)
        return std::nullopt;
    // X11 desktops have no microphone grant to ask for: a missing input is the only refusal.
    Earshot::SoundSystem* sound = Earshot::SoundSystem::shared();
    const std::unique_ptr<Earshot::SoundDevice> device = sound ? sound->defaultInput() : nullptr;
    if (!device)
        return MeterError::noInput;
    QAudioFormat format = device->preferredFormat();
    format.setSampleFormat(QAudioFormat::Float);
    // Channels beyond the second are not requested: a device preferring 8 is asked for 2, then for
    // 1 if it refuses.
    format.setChannelCount(std::clamp(format.channelCount(), 1, 2));
    if (!device->isFormatSupported(format)) {
        format.setChannelCount(1);
        if (!device->isFormatSupported(format))
            return MeterError::noInput;
    }
    if (!(format.sampleRate() > 0) || format.channelCount() == 0)
        return MeterError::noInput;

    // Must come before the source starts: samples may arrive at once, and a later reset would
    // throw them away or leave them without a rate.
    beginInput(format.sampleRate(), format.channelCount());
    std::unique_ptr<Earshot::SoundStream> source = device->open(format);
    auto sink = std::make_unique<MeterInput>(this, format.channelCount());
    sink->open(QIODevice::WriteOnly);
    source->start(sink.get());
    // On failure the new source and sink are dropped and m_isRunning stays false, so start can be
    // called again.
    if (source->error() != QAudio::NoError) {
        m_lastErrorText = QStringLiteral("The microphone could not be started (audio error %1).")
                              .arg(static_cast<int>(source->error()));
        return MeterError::engineFailed;
    }
    m_source = std::move(source);
    m_sink = std::move(sink);
    m_stereoFlag = format.channelCount() > 1;
    // Stereo state is settled before running is announced, so a directly connected slot already
    // finds it current.
    setStereo(m_stereoFlag);
    setStereoInput(QString());
    setRunning(true);
    return std::nullopt;
}

// Both totals go back to 0 here, which lets one absolute position mean the same instant in either
// ring.
void VoiceMeter::beginInput(double sampleRate, int channels)
{
    {
        std::lock_guard guard(m_left.lock);
        m_left.reset(sampleRate);
    }
    {
        std::lock_guard guard(m_right.lock);
        m_right.reset(sampleRate);
    }
    m_channels = std::max(channels, 1);
    m_rate = sampleRate;
    m_stereoFlag = m_channels > 1;
}

void VoiceMeter::stop()
{
    if (!m_isRunning)
        return;
    if (m_source)
        m_source->stop();
    // The source goes first because it holds a pointer to the sink.
    m_source.reset();
    m_sink.reset();
    {
        std::lock_guard guard(m_left.lock);
        // With the samples gone but the rate kept, read finds too short a window and gives
        // nothing, while recentSamples returns an empty list with the rate.
        m_left.resetKeepingRate();
    }
    {
        std::lock_guard guard(m_right.lock);
        m_right.resetKeepingRate();
    }
    setRunning(false);
    setStereo(false);
    m_stereoFlag = false;
    setStereoInput(QString());
}

void VoiceMeter::receive(const float* interleaved, long long frames, int channels)
{
    if (!interleaved || frames <= 0 || channels <= 0)
        return;
    // De-interleave in preallocated pieces: nothing is allocated on the audio path.
    for (long long done = 0; done < frames; done += scratchFrames) {
        // 10000 frames go through in pieces of 4096, 4096 and 1808.
        const long long n = std::min(scratchFrames, frames - done);
        const float* block = interleaved + done * channels;
        for (long long i = 0; i < n; ++i)
            m_scratch[static_cast<size_t>(i)] = block[i * channels];
        {
            std::lock_guard guard(m_left.lock);
            m_left.write(m_scratch.data(), n);
        }
        // For mono the scratch still holds the only channel, so the right ring gets the same
        // samples and both totals keep in step.
        if (channels > 1)
            for (long long i = 0; i < n; ++i)
                m_scratch[static_cast<size_t>(i)] = block[i * channels + 1];
        {
            std::lock_guard guard(m_right.lock);
            m_right.write(m_scratch.data(), n);
        }
    }
    // Handlers are called once per buffer, after both rings have it and with neither ring lock
    // held, so a handler may read the rings without a deadlock.
    m_handlers.dispatch(AudioBuffer{interleaved, frames, channels, m_rate});
}

QUuid VoiceMeter::addBufferHandler(BufferHandler handler)
{
    return m_handlers.add(std::move(handler));
}

void VoiceMeter::removeBufferHandler(const QUuid& id)
{
    m_handlers.remove(id);
}

std::optional<MeterReading> VoiceMeter::read()
{
    std::pair<std::vector<float>, double> window;
    {
        std::lock_guard guard(m_left.lock);
        window = m_left.latest(m_analyser.fftSize());
    }
    // Only a full window is analysed, so nothing is returned just after a start or a stop.
    if (static_cast<int>(window.first.size()) < m_analyser.fftSize() || !(window.second > 0))
        return std::nullopt;
    std::lock_guard guard(m_analyser.lock);
    return m_analyser.analyse(window.first, window.second);
}

std::optional<StereoFrame> VoiceMeter::stereoFrame()
{
    if (!m_stereoFlag)
        return std::nullopt;
    double rate = 0;
    long long leftTotal = 0, rightTotal = 0;
    {
        std::lock_guard guard(m_left.lock);
        rate = m_left.rate();
        leftTotal = m_left.total();
    }
    if (!(rate > 0))
        return std::nullopt;
    {
        std::lock_guard guard(m_right.lock);
        rightTotal = m_right.total();
    }
    // The left ring is written first and can be ahead. With totals of 8192 and 4096 both windows
    // end at 4096, so they cover the same instant.
    const long long end = std::min(leftTotal, rightTotal);
    const int n = m_analyser.fftSize();
    std::optional<std::vector<float>> L, R;
    {
        std::lock_guard guard(m_left.lock);
        L = m_left.latest(n, end);
    }
    {
        std::lock_guard guard(m_right.lock);
        R = m_right.latest(n, end);
    }
    // The locks were released in between, so a reset or enough new samples may have removed the
    // wanted stretch; latest then gives nothing.
    if (!L || !R)
        return std::nullopt;
    std::lock_guard guard(m_analyser.lock);
    return m_analyser.stereoFrame(*L, *R, rate);
}

double VoiceMeter::currentRMS()
{
    std::vector<float> samples;
    {
        std::lock_guard guard(m_left.lock);
        // Takes up to 1024 samples and divides by the number found, so a part-filled ring is not
        // read as quieter.
        samples = m_left.latest(1024).first;
    }
    if (samples.empty())
        return 0;
    float sum = 0;
    for (float s : samples)
        sum += s * s;
    return std::sqrt(sum / static_cast<float>(samples.size()));
}

std::pair<std::vector<float>, double> VoiceMeter::recentSamples(double seconds)
{
    return m_left.latestSeconds(seconds);
}

VoiceMeter::Stereo VoiceMeter::recentStereo(double seconds)
{
    double rate = 0;
    long long leftTotal = 0, rightTotal = 0;
    {
        std::lock_guard guard(m_left.lock);
        rate = m_left.rate();
        leftTotal = m_left.total();
    }
    {
        std::lock_guard guard(m_right.lock);
        rightTotal = m_right.total();
    }
    const long long end = std::min(leftTotal, rightTotal);
    Stereo result;
    result.sampleRate = rate;
    if (!std::isfinite(seconds) || !(seconds > 0) || !(rate > 0))
        return result;
    // Rounded down and limited to the ring: 0.5 s at 44100 Hz is 22050 samples, and a request
    // shorter than one sample returns empty lists.
    const long long n = static_cast<long long>(std::min(seconds * rate, static_cast<double>(m_left.capacity())));
    if (n <= 0)
        return result;
    std::optional<std::vector<float>> L, R;
    {
        std::lock_guard guard(m_left.lock);
        L = m_left.latest(n, end);
    }
    {
        std::lock_guard guard(m_right.lock);
        R = m_right.latest(n, end);
    }
    // Both sides or neither, so the lists have equal length. Asking for the full capacity while
    // the left ring is ahead gives empty lists, as its oldest wanted samples are already
    // overwritten.
    if (L && R) {
        result.left = std::move(*L);
        result.right = std::move(*R);
    }
    return result;
}

double VoiceMeter::update()
{
    // Goes through read, so each successful call also moves the smoothed spectrum on by one step.
    const auto reading = read();
    return reading ? reading->rms : 0.0;
}

} // namespace Vocarn
