/*
 * Passes microphone frames to voice processing and hands the resulting events on as messages, a
 * level and thought notices. A frame arrives in the callback given to the input, is queued as a
 * job, and runs through consume(), which reports the level and gives each event to send(). There
 * it becomes a message that is either delivered or parked in m_waiting, depending on m_ready.
 * start(), release() and stop() switch that state with jobs on the same serial queue, so frames
 * and state changes take effect in the order they were queued.
 */
#include "Pemblit/Audio/AudioCapture.h"

#include "Pemblit/Audio/MicrophoneInput.h"

#include <QByteArray>
#include <QUuid>

#include <chrono>

namespace Pemblit {

AudioCapture::AudioCapture() : AudioCapture(std::make_unique<MicrophoneInput>()) {}

AudioCapture::AudioCapture(std::unique_ptr<AudioInput> input, Clock clock)
    : m_input(std::move(input)), m_clock(std::move(clock))
{
}

AudioCapture::~AudioCapture()
{
    if (m_capturing)
        m_input->stop();
}

void AudioCapture::setOnMessage(MessageHook hook)
{
    m_queue.sync([&] { m_onMessage = std::move(hook); });
}

void AudioCapture::setOnLevel(LevelHook hook)
{
    m_queue.sync([&] { m_onLevel = std::move(hook); });
}

void AudioCapture::setOnThought(ThoughtHook hook)
{
    m_queue.sync([&] { m_onThought = std::move(hook); });
}

double AudioCapture::now() const
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

void AudioCapture::start(bool pushToTalk)
{
    if (m_capturing)
        return;
    m_input->prepare();
    // The reset comes before the input starts; otherwise consume() would drop the first frames
    // because m_running was still false.
    m_queue.sync([&] {
        m_running = true;
        m_ready = false;
        m_waiting.clear();
        m_thought.reset();
        m_processor.beginListening(pushToTalk);
    });
    try {
        // Frames go to the queue in arrival order; the input never waits for it.
        m_input->start([this](std::vector<float> samples) {
            m_queue.async([this, samples = std::move(samples)] { consume(samples); });
        });
    } catch (...) {
        // Frames queued before the failure then find m_running false and are ignored.
        m_queue.sync([&] { m_running = false; });
        throw;
    }
    m_capturing = true;
}

void AudioCapture::stop()
{
    if (m_capturing) {
        // With the input stopped first, no new frame can queue up behind the closing job below,
        // and frames already queued are processed before it.
        m_input->stop();
        m_capturing = false;
    }
    LevelHook level;
    m_queue.sync([&] {
        if (m_running && m_ready)
            for (const VoiceProcessor::Event& event : m_processor.finish(now()))
                send(event);
        m_running = false;
        m_ready = false;
        m_waiting.clear();
        level = m_onLevel;
    });
    if (level)
        level(0);
}

void AudioCapture::release()
{
    m_queue.async([this] {
        if (!m_running || m_ready)
            return;
        m_ready = true;
        std::vector<Message> waiting;
        waiting.swap(m_waiting);
        if (m_onMessage)
            for (const Message& message : waiting)
                m_onMessage(message);
    });
}

void AudioCapture::holdThought(double until)
{
    m_queue.async([this, until] { m_processor.penHoldsUntil = until; });
}

void AudioCapture::consume(const std::vector<float>& samples)
{
    if (!m_running)
        return;
    // The time is taken when the job runs, not when the frame arrived.
    const VoiceProcessor::Processed processed = m_processor.process(samples, now());
    if (m_onLevel)
        m_onLevel(VoiceProcessor::meterValue(processed.level));
    for (const VoiceProcessor::Event& event : processed.events)
        send(event);
}

void AudioCapture::send(const VoiceProcessor::Event& event)
{
    Message message;
    switch (event.kind) {
    case VoiceProcessor::Event::Kind::Start:
        message.set("type", "speechStart");
        message.set("at", event.at);
        if (!m_processor.pushToTalk) {
            // Only think-aloud segments get an id; it stays in m_thought so that the matching End
            // carries the same one.
            m_thought = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
            message.set("id", *m_thought);
            if (m_onThought)
                m_onThought(event, *m_thought);
        }
        break;
    case VoiceProcessor::Event::Kind::Audio:
        message.set("type", "audio");
        message.set("data", encode(event.samples));
        break;
    case VoiceProcessor::Event::Kind::End:
        message.set("type", "speechEnd");
        message.set("at", event.at);
        message.set("lastVoicedAt", event.lastVoicedAt);
        if (m_thought) {
            const std::string thought = *m_thought;
            message.set("id", thought);
            if (m_onThought)
                m_onThought(event, thought);
            m_thought.reset();
        }
        break;
    }
    // The thought hook above has already run by now, even for a message that is held.
    if (m_ready) {
        if (m_onMessage)
            m_onMessage(message);
    } else {
        m_waiting.push_back(std::move(message));
    }
}

std::string AudioCapture::encode(const std::vector<int16_t>& samples)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(samples.size() * 2));
    for (int16_t sample : samples) {
        // Going through unsigned keeps the shift free of sign bits: -32768 becomes 0x8000,
        // appended as 00 then 80.
        const auto value = uint16_t(sample);
        bytes.append(char(value & 0xFF));
        bytes.append(char(value >> 8));
    }
    return bytes.toBase64().toStdString();
}

} // namespace Pemblit
