#pragma once

#include "Pemblit/VoiceProcessor/HighPass.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Pemblit {

// Turns microphone frames (mono Float, 24000 Hz, -1...1) into filtered, level-normalised 16-bit
// audio cut into speech segments, plus a level for the meter. A plain value owned by the audio
// capture and used only on its serial queue; every time is passed in (ms since 1970).
class VoiceProcessor {
public:
    static constexpr double sampleRate = 24000;

    struct Event {
        enum class Kind { Start, Audio, End };
        Kind kind = Kind::Start;
        double at = 0;            // start and end: the time of the event
        double lastVoicedAt = 0;  // end: the last voiced frame's time
        std::vector<int16_t> samples; // audio: one processed frame

        static Event start(double at) { return {Kind::Start, at, 0, {}}; }
        static Event audio(std::vector<int16_t> samples) { return {Kind::Audio, 0, 0, std::move(samples)}; }
        static Event end(double at, double lastVoicedAt) { return {Kind::End, at, lastVoicedAt, {}}; }
        bool operator==(const Event&) const = default;
    };

    // One frame kept as pre-roll while no segment is open.
    struct Frame {
        std::vector<int16_t> samples;
        double at = 0;       // arrival time minus the frame's duration
        double duration = 0; // ms
        double level = 0;    // dB
        bool steady = false;
    };

    struct LevelEntry {
        double at;
        double level;
    };

    struct Processed {
        std::vector<Event> events;
        double level = 0; // dB of the processed frame; 0 for an empty frame
    };

    struct Level {
        double level; // dB of the median 5 ms block
        double spike; // dB of the loudest block above that
    };

    struct Amplified {
        std::vector<int16_t> samples;
        float rms;
    };

    bool pushToTalk = false;
    double silenceDuration = 900;
    double penHoldsUntil = 0;
    double floor = -120;
    double gain = 0;
    double applied = 0;
    std::optional<double> speechLevel;
    bool open = false;
    std::vector<LevelEntry> history;
    double heard = 0;
    std::vector<Frame> held;
    double segmentStart = 0;
    double lastVoice = 0;
    HighPass filter;

    // The owner's reset at each start of listening; gain, speech level, silence duration and the
    // segment times carry over from the previous request.
    void beginListening(bool pushToTalk);

    Processed process(std::span<const float> samples, double now);
    std::vector<Event> finish(double now);

    static Level level(std::span<const float> samples);
    static Amplified amplify(std::span<const float> samples, double from, double to);
    // The meter value the audio capture shows for a returned level.
    static double meterValue(double level);

private:
    std::vector<Event> flush();
    bool heldSpeech(double above, double lasting) const;
};

} // namespace Pemblit
