/*
 * Filters each microphone frame, measures and levels it, and sorts it into speech segments; the
 * state between frames lives in the processor's fields. A request starts with beginListening,
 * passes its frames to process in time order and closes with finish. process works out the frame
 * level and noise floor first, because voice detection, gain and segment start all compare against
 * them. While no segment is open, frames wait in held until heldSpeech finds enough voice, and
 * flush then emits them behind a Start. In an open segment each frame goes straight out as Audio.
 */
#include "Pemblit/VoiceProcessor/VoiceProcessor.h"

#include <algorithm>
#include <cmath>

namespace Pemblit {

namespace {

// Keeps log10 finite: silence reads as 20 * log10(1e-6) = -120 dB.
constexpr double minAmplitude = 1e-6;
constexpr double blockSamples = 120; // 5 ms
constexpr double historySpan = 3000;
constexpr double longestSegment = 14000;
// Puts a frame's peak at 0.89, where the soft clip begins.
constexpr double headroomOffset = 1.0122000067114623;
// Above this, amplify bends the curve towards 1.0; an input of 1.0 comes out as 0.89 + 0.11 *
// tanh(1), about 0.97.
constexpr double clipKnee = 0.89;

double decibels(double amplitude)
{
    return 20 * std::log10(std::max(amplitude, minAmplitude));
}

} // namespace

// Clears held audio and the old noise floor so that neither can open a segment in the next
// request.
void VoiceProcessor::beginListening(bool pushToTalkRequest)
{
    pushToTalk = pushToTalkRequest;
    history.clear();
    heard = 0;
    held.clear();
    open = false;
    penHoldsUntil = 0;
    floor = -120;
    filter = HighPass{};
}

// The median block power hardly reacts to a short click, which shows up in spike instead. A 20 ms
// frame gives four blocks, and index 2 picks the second loudest.
VoiceProcessor::Level VoiceProcessor::level(std::span<const float> samples)
{
    if (samples.empty())
        return {-120, 0};
    std::vector<double> blocks;
    blocks.reserve(samples.size() / size_t(blockSamples) + 1);
    for (size_t start = 0; start < samples.size(); start += size_t(blockSamples)) {
        size_t end = std::min(samples.size(), start + size_t(blockSamples));
        double sum = 0;
        for (size_t i = start; i < end; ++i)
            sum += double(samples[i]) * double(samples[i]);
        blocks.push_back(sum / double(end - start));
    }
    std::sort(blocks.begin(), blocks.end());
    double median = blocks[blocks.size() / 2];
    double level = decibels(std::sqrt(median));
    double spike = decibels(std::sqrt(blocks.back())) - level;
    return {level, spike};
}

// The gain ramp is linear in amplitude and stops one step short of `to`, so a next frame that
// starts at `to` continues without a jump.
VoiceProcessor::Amplified VoiceProcessor::amplify(std::span<const float> samples, double from, double to)
{
    Amplified out;
    out.samples.reserve(samples.size());
    double c = std::pow(10.0, from / 20);
    double d = std::pow(10.0, to / 20);
    double n = samples.size() < 2 ? 1 : double(samples.size());
    double sum = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        double g = c + (d - c) * double(i) / n;
        double y = double(samples[i]) * g;
        double magnitude = std::fabs(y);
        if (magnitude > clipKnee)
            y = std::copysign(clipKnee + 0.11 * std::tanh((magnitude - clipKnee) / 0.11), y);
        y = std::clamp(y, -1.0, 1.0);
        sum += y * y;
        out.samples.push_back(int16_t(y * 32767)); // truncates towards zero
    }
    out.rms = samples.empty() ? 0.0f : float(std::sqrt(sum / n));
    return out;
}

// Full from about -21.6 dB; a level of -26 dB shows as about 0.6.
double VoiceProcessor::meterValue(double level)
{
    return std::min(std::pow(10.0, level / 20) * 12, 1.0);
}

VoiceProcessor::Processed VoiceProcessor::process(std::span<const float> input, double now)
{
    Processed result;
    if (input.empty())
        return result;

    std::vector<float> filtered(input.size());
    double sumSquares = 0;
    float peak = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        // A broken sample (NaN, infinity) would poison the filter for the rest of the request.
        float x = std::isfinite(input[i]) ? input[i] : 0.0f;
        float y = filter.process(x);
        filtered[i] = y;
        sumSquares += double(y) * double(y);
        peak = std::max(peak, std::fabs(y));
    }

    auto [frameLevel, spike] = level(filtered);
    double rmsLevel = decibels(std::sqrt(sumSquares / double(filtered.size())));

    // Added before the scan, so the floor is never above the current frame. A constant hum becomes
    // the floor once quieter frames are over 3 s old, and then no longer counts as voiced.
    history.push_back({now, frameLevel});
    std::erase_if(history, [&](const LevelEntry& e) { return e.at < now - historySpan; });
    floor = frameLevel;
    for (const LevelEntry& e : history)
        floor = std::min(floor, e.level);

    double duration = double(filtered.size()) / sampleRate * 1000;
    heard += duration;

    double voicedThreshold = std::max(pushToTalk ? -70.0 : -62.0, floor + 5);
    bool voiced = frameLevel >= voicedThreshold;
    bool steady = spike <= 12;

    // Frames with a click don't train the average. A 20 ms frame closes 2% of the gap.
    if (steady && frameLevel >= std::max(floor + 10, -58.0)) {
        if (!speechLevel)
            speechLevel = rmsLevel;
        else
            *speechLevel += std::min(duration / 1000, 1.0) * (rmsLevel - *speechLevel);
    }

    if (speechLevel) {
        // Aims speech at -26 dB while keeping the amplified floor at or below -45 dB where it can.
        // Speech at -40 with a floor of -70 gives min(14, 25) = 14 dB; a floor of -55 cuts that to
        // 10.
        double target = std::clamp(std::min(-26 - *speechLevel, -45 - floor), 0.0, 24.0);
        // Rising needs voice, so pauses don't pump up the noise; falling is faster and needs none.
        if (target > gain) {
            if (voiced)
                gain = std::min(target, gain + 12 * duration / 1000);
        } else if (target < gain) {
            gain = std::max(target, gain - 30 * duration / 1000);
        }
    }

    // A peak of 0.5 leaves 6.02 - 1.01 = 5.01 dB. Peaks above 0.89 make this negative and turn the
    // frame down.
    double headroom = -20 * std::log10(std::max(double(peak), minAmplitude)) - headroomOffset;
    double frameGain = std::min(headroom, gain);
    // A drop applies from the first sample, while a rise ramps in over the frame, so no sample
    // gets more than frameGain.
    Amplified out = amplify(filtered, std::min(frameGain, applied), frameGain);
    applied = frameGain;

    if (open) {
        result.events.push_back(Event::audio(out.samples));
        if (voiced)
            lastVoice = now;
        if (now - lastVoice > silenceDuration && (pushToTalk || penHoldsUntil <= now)) {
            result.events.push_back(Event::end(now, lastVoice));
            open = false;
        } else if (now - segmentStart >= longestSegment) {
            // The next frame falls into the new segment, so the cut loses no audio. lastVoice
            // stays, so silence keeps counting across it.
            result.events.push_back(Event::end(now, lastVoice));
            result.events.push_back(Event::start(now));
            segmentStart = now;
        }
    } else {
        held.push_back({std::move(out.samples), now - duration, duration, frameLevel, steady});
        double preRoll = pushToTalk ? 10000 : 480;
        size_t drop = 0;
        while (drop < held.size() && held[drop].at < now - preRoll)
            ++drop;
        held.erase(held.begin(), held.begin() + std::ptrdiff_t(drop));

        // Hands-free opening needs a higher level than voicedThreshold asks later, so a voice near
        // the limit doesn't switch the segment on and off.
        bool starts = pushToTalk ? heldSpeech(std::max(floor + 5, -70.0), 80)
                                 : heard >= 250 && heldSpeech(std::max(floor + 10, -58.0), 120);
        if (starts) {
            // Without this, a lastVoice from an earlier segment could end the new one on the next
            // frame.
            lastVoice = now;
            result.events = flush();
        }
    }

    result.level = decibels(out.rms);
    return result;
}

// Judges all held frames by the limit passed now, so a floor that has since dropped can make
// earlier ones count. With 20 ms frames, 80 ms takes four voiced frames, not necessarily adjacent.
bool VoiceProcessor::heldSpeech(double above, double lasting) const
{
    // Voiced time within any 250 ms window of held frames, by their end times.
    size_t first = 0;
    double sum = 0;
    for (size_t j = 0; j < held.size(); ++j) {
        const Frame& f = held[j];
        double end = f.at + f.duration;
        sum += f.steady && f.level >= above ? f.duration : 0;
        while (first < j && held[first].at + held[first].duration <= end - 250) {
            const Frame& old = held[first];
            sum -= old.steady && old.level >= above ? old.duration : 0;
            ++first;
        }
        if (sum >= lasting)
            return true;
    }
    return false;
}

// Starts the segment at the oldest held frame, so pre-roll counts towards the 14 s limit.
std::vector<VoiceProcessor::Event> VoiceProcessor::flush()
{
    std::vector<Event> events;
    if (held.empty())
        return events;
    open = true;
    segmentStart = held.front().at;
    events.reserve(held.size() + 1);
    events.push_back(Event::start(segmentStart));
    for (Frame& f : held)
        events.push_back(Event::audio(std::move(f.samples)));
    held.clear();
    return events;
}

// A second call in a row returns nothing, since the first leaves the segment closed and held
// empty.
std::vector<VoiceProcessor::Event> VoiceProcessor::finish(double now)
{
    std::vector<Event> events;
    if (open) {
        events.push_back(Event::end(now, lastVoice));
    } else if (pushToTalk) {
        double threshold = std::max(floor + 5, -70.0);
        if (heldSpeech(threshold, 80)) {
            lastVoice = now;
            for (auto it = held.rbegin(); it != held.rend(); ++it) {
                if (it->level >= threshold) {
                    lastVoice = it->at + it->duration;
                    break;
                }
            }
            events = flush();
            events.push_back(Event::end(now, lastVoice));
        }
    }
    held.clear();
    open = false;
    return events;
}

} // namespace Pemblit
