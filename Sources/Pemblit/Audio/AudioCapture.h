#pragma once

#include "Pemblit/Audio/AudioCaptureError.h"
#include "Pemblit/Audio/AudioInput.h"
#include "Pemblit/VoiceProcessor/VoiceProcessor.h"
#include "PemblitCore/JS/JSValue.h"
#include "PemblitCore/Dispatch/SerialQueue.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Pemblit {

// Records the microphone while a voice request is open and turns voice processing's events
// into "speechStart", "audio" and "speechEnd" messages. Messages made before release() are held
// in order and go out together when the helper is ready; later ones go out at once.
//
// Public operations are called on the main thread. Processing and every hook run on the serial
// queue "pemblit.audio", except the final level 0 of stop(), reported on the caller's thread.
class AudioCapture {
public:
    using Message = pemblit::JSObject;
    using MessageHook = std::function<void(const Message&)>;
    using LevelHook = std::function<void(double)>;
    using ThoughtHook = std::function<void(const VoiceProcessor::Event&, const std::string& thoughtID)>;
    using Clock = std::function<double()>; // milliseconds since 1970

    // The default input device.
    AudioCapture();
    // Frames from `input`, times from `clock` (the system clock when empty).
    explicit AudioCapture(std::unique_ptr<AudioInput> input, Clock clock = {});
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // Installed once, before the first start.
    void setOnMessage(MessageHook hook);
    void setOnLevel(LevelHook hook);
    void setOnThought(ThoughtHook hook);

    // Starts capture for a new request; does nothing while capture runs. Throws
    // AudioCaptureError (no microphone, or the device would not start); a failed start leaves
    // the capture idle.
    void start(bool pushToTalk);
    // Ends capture. When the request was live, its closing events go out before this returns;
    // messages still held are dropped. Always reports the level 0.
    void stop();
    // The helper listens: held messages go out, later ones are no longer held.
    void release();
    // Think-aloud: the open spoken segment does not end before `until` (ms since 1970).
    void holdThought(double until);

    bool isCapturing() const { return m_capturing; }

    // The wire form of one processed frame: 16-bit little-endian samples as base64.
    static std::string encode(const std::vector<int16_t>& samples);

private:
    void consume(const std::vector<float>& samples);
    void send(const VoiceProcessor::Event& event);
    double now() const;

    std::unique_ptr<AudioInput> m_input;
    Clock m_clock;
    bool m_capturing = false; // main thread: the input runs

    // Owned by the queue.
    VoiceProcessor m_processor;
    bool m_running = false;
    bool m_ready = false;
    std::vector<Message> m_waiting;
    std::optional<std::string> m_thought;
    MessageHook m_onMessage;
    LevelHook m_onLevel;
    ThoughtHook m_onThought;

    // Last, so it goes first: its destructor waits for a running job.
    pemblit::SerialQueue m_queue{"pemblit.audio"};
};

} // namespace Pemblit
