#include "Pemblit/VoiceProcessor/VoiceProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

using namespace Pemblit;
using Event = VoiceProcessor::Event;
using Kind = VoiceProcessor::Event::Kind;

namespace {

constexpr double t0 = 1'700'000'000'000.0;

// A steady 440 Hz tone at an RMS level in dBFS (-inf for silence), phase kept across frames.
struct Tone {
    double dB;
    long phase = 0;
    std::vector<float> next(size_t n)
    {
        std::vector<float> out(n);
        double amplitude = std::isinf(dB) ? 0 : std::pow(10.0, dB / 20) * std::numbers::sqrt2;
        for (size_t i = 0; i < n; ++i, ++phase)
            out[i] = float(amplitude * std::sin(2 * std::numbers::pi * 440 * double(phase) / 24000));
        return out;
    }
};

// Feeds frames of a fixed size, `now` being each frame's arrival time, and keeps every event.
struct Listening {
    VoiceProcessor processor;
    size_t frame = 240; // 10 ms
    double now = t0;
    std::vector<Event> events;
    std::vector<double> eventTimes; // the `now` of the frame that produced each event

    explicit Listening(bool pushToTalk = false) { processor.beginListening(pushToTalk); }
    double frameMs() const { return double(frame) / 24; }

    void feed(Tone& tone, double ms, const std::function<void(std::vector<float>&)>& edit = {})
    {
        for (double fed = 0; fed < ms - 1e-9; fed += frameMs()) {
            std::vector<float> samples = tone.next(frame);
            if (edit)
                edit(samples);
            now += frameMs();
            for (Event& e : processor.process(samples, now).events) {
                events.push_back(std::move(e));
                eventTimes.push_back(now);
            }
        }
    }
    std::vector<const Event*> of(Kind kind) const
    {
        std::vector<const Event*> out;
        for (const Event& e : events)
            if (e.kind == kind)
                out.push_back(&e);
        return out;
    }
    double firstTimeOf(Kind kind) const
    {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].kind == kind)
                return eventTimes[i];
        return NAN;
    }
};

} // namespace

TEST(VoiceProcessor, EmptyFrameGivesNothing)
{
    VoiceProcessor p;
    VoiceProcessor::Processed r = p.process({}, t0);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(r.level, 0);
    EXPECT_EQ(p.heard, 0);
    EXPECT_TRUE(p.history.empty());
}

TEST(VoiceProcessor, BrokenSamplesCountAsSilence)
{
    Listening run;
    Tone silence{-INFINITY}, tone{-40};
    run.feed(silence, 500);
    run.feed(tone, 100, [](std::vector<float>& s) {
        s[3] = NAN;
        s[7] = INFINITY;
    });
    EXPECT_TRUE(std::isfinite(run.processor.filter.y1));
    EXPECT_TRUE(std::isfinite(run.processor.floor));
    run.feed(tone, 400);
    ASSERT_EQ(run.of(Kind::Start).size(), 1u);
    for (const Event* audio : run.of(Kind::Audio))
        for (int16_t s : audio->samples)
            EXPECT_LT(std::abs(int(s)), 32767 / 4);
}

TEST(VoiceProcessor, LevelIsTheMedianBlockAndSpikeTheLoudest)
{
    // Nine blocks of 0.01 amplitude and one block at 0.1: median -40 dB, spike 20 dB above it.
    std::vector<float> samples(1200, 0.01f);
    for (size_t i = 600; i < 720; ++i)
        samples[i] = 0.1f;
    VoiceProcessor::Level l = VoiceProcessor::level(samples);
    EXPECT_NEAR(l.level, -40, 1e-4);
    EXPECT_NEAR(l.spike, 20, 1e-4);
    EXPECT_EQ(VoiceProcessor::level({}).level, -120);
}

TEST(VoiceProcessor, AmplifyRampsTheGainAndSoftClipsLoudSamples)
{
    std::vector<float> ones(4, 0.5f);
    // From 0 dB to +6.0206 dB (x2): gains 1, 1.25, 1.5, 1.75 over the frame.
    VoiceProcessor::Amplified a = VoiceProcessor::amplify(ones, 0, 20 * std::log10(2.0));
    ASSERT_EQ(a.samples.size(), 4u);
    EXPECT_EQ(a.samples[0], 16383);
    EXPECT_EQ(a.samples[1], int16_t(0.625 * 32767));
    EXPECT_EQ(a.samples[2], int16_t(0.75 * 32767));
    // 0.875 is under the knee; 0.5 x 1.75 = 0.875 stays linear.
    EXPECT_EQ(a.samples[3], int16_t(0.875 * 32767));

    std::vector<float> loud{1.0f, -1.0f};
    VoiceProcessor::Amplified c = VoiceProcessor::amplify(loud, 12, 12);
    double clipped = 0.89 + 0.11 * std::tanh((std::pow(10.0, 12.0 / 20) - 0.89) / 0.11);
    EXPECT_EQ(c.samples[0], int16_t(std::min(clipped, 1.0) * 32767));
    EXPECT_EQ(c.samples[1], -c.samples[0]);
}

// A tone after silence starts a segment once enough of it lies in a 250 ms window; the start
// reaches back over the pre-roll.
TEST(VoiceProcessor, ToneAfterSilenceStartsWithPreRoll)
{
    struct Case {
        bool pushToTalk;
        double silence;
        double voicedToStart; // ms of tone before the start
        double preRoll;       // how far back the start reaches (push-to-talk: to the first frame)
    } cases[] = {
        {false, 1000, 120, 480},
        {true, 2000, 80, 0}, // everything since listening began: within 10 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pushToTalk ? "push-to-talk" : "hands-free");
        Listening run(c.pushToTalk);
        Tone silence{-INFINITY}, tone{-40};
        run.feed(silence, c.silence);
        EXPECT_TRUE(run.events.empty());
        double toneStart = run.now;
        run.feed(tone, 400);
        auto starts = run.of(Kind::Start);
        ASSERT_EQ(starts.size(), 1u);
        double startedAt = run.firstTimeOf(Kind::Start);
        // Allow the filter's first frames to settle: within two frames of the exact amount.
        EXPECT_GE(startedAt - toneStart, c.voicedToStart);
        EXPECT_LE(startedAt - toneStart, c.voicedToStart + 2 * run.frameMs());
        EXPECT_DOUBLE_EQ(starts[0]->at, c.pushToTalk ? t0 : startedAt - c.preRoll);
        // Start, then the held frames in order, then the live frames: one audio per frame.
        EXPECT_EQ(run.events.front().kind, Kind::Start);
        size_t frames = size_t(std::llround((run.now - starts[0]->at) / run.frameMs()));
        EXPECT_EQ(run.of(Kind::Audio).size(), frames);
    }
}

TEST(VoiceProcessor, NothingStartsInTheFirstQuarterSecondUnlessPushToTalk)
{
    for (bool pushToTalk : {false, true}) {
        SCOPED_TRACE(pushToTalk ? "push-to-talk" : "hands-free");
        Listening run(pushToTalk);
        Tone silence{-INFINITY}, tone{-40};
        run.feed(silence, 50);
        run.feed(tone, 400);
        double startedAfter = run.firstTimeOf(Kind::Start) - t0;
        if (pushToTalk)
            EXPECT_LT(startedAfter, 250);
        else
            EXPECT_GE(startedAfter, 250);
    }
}

// Frames whose loudest 5 ms block stands more than 12 dB above their median are not steady:
// clicks never start a segment, however loud.
TEST(VoiceProcessor, ClicksDoNotStartASegment)
{
    Listening run;
    run.frame = 2048; // the microphone tap's frame: enough 5 ms blocks for a median
    Tone silence{-INFINITY}, tone{-40};
    run.feed(silence, 1000);
    auto click = [](std::vector<float>& s) {
        for (size_t i = 0; i < 10; ++i)
            s[100 + i] += 0.8f;
    };
    run.feed(tone, 2000, click);
    EXPECT_TRUE(run.events.empty());
    run.feed(tone, 300);
    EXPECT_EQ(run.of(Kind::Start).size(), 1u);
}

TEST(VoiceProcessor, SilenceEndsASegmentNotBeforeThePenLetsGo)
{
    struct Case {
        const char* name;
        bool pushToTalk;
        double penHoldsFor; // after the tone stops
        double endsAfter;   // not before this long after the tone stops
    } cases[] = {
        {"hands-free", false, 0, 900},
        {"hands-free, pen drawing", false, 2500, 2500},
        {"push-to-talk ignores the pen", true, 2500, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listening run(c.pushToTalk);
        Tone silence{-INFINITY}, tone{-40};
        run.feed(silence, 1000);
        run.feed(tone, 1000);
        ASSERT_EQ(run.of(Kind::Start).size(), 1u);
        double lastTone = run.now;
        run.processor.penHoldsUntil = lastTone + c.penHoldsFor;
        run.feed(silence, 4000);
        auto ends = run.of(Kind::End);
        ASSERT_EQ(ends.size(), 1u);
        double endedAt = run.firstTimeOf(Kind::End);
        EXPECT_EQ(ends[0]->at, endedAt);
        // The last voiced frame: the filter rings a little after the tone.
        EXPECT_GE(ends[0]->lastVoicedAt, lastTone);
        EXPECT_LE(ends[0]->lastVoicedAt, lastTone + 3 * run.frameMs());
        EXPECT_GT(endedAt - ends[0]->lastVoicedAt, 900);
        double expected = std::max(ends[0]->lastVoicedAt + 900, lastTone + c.endsAfter);
        EXPECT_GE(endedAt, expected);
        EXPECT_LE(endedAt, expected + run.frameMs());
        EXPECT_FALSE(run.processor.open);
    }
}

// The noise floor is the quietest level of the last three seconds: a hum that does not stop
// becomes the floor and stops counting as voice.
TEST(VoiceProcessor, SteadyHumBecomesTheFloor)
{
    Listening run;
    run.frame = 2048;
    Tone silence{-INFINITY}, hum{-40};
    run.feed(silence, 1000);
    double humStart = run.now;
    run.feed(hum, 8000);
    ASSERT_EQ(run.of(Kind::Start).size(), 1u);
    ASSERT_EQ(run.of(Kind::End).size(), 1u);
    double voicedFor = run.of(Kind::End)[0]->lastVoicedAt - humStart;
    EXPECT_GT(voicedFor, 3000 - 2 * run.frameMs());
    EXPECT_LT(voicedFor, 3000 + 2 * run.frameMs());
    EXPECT_NEAR(run.processor.floor, -40, 1);
}

TEST(VoiceProcessor, LongSegmentIsSplitAtFourteenSeconds)
{
    Listening run;
    run.frame = 2400; // 100 ms
    Tone silence{-INFINITY}, tone{-30};
    run.feed(silence, 1000);
    // Speech-like: loud and soft in turn, so the noise floor stays below the loud parts.
    for (int i = 0; i < 40; ++i) {
        tone.dB = i % 2 ? -60 : -30;
        run.feed(tone, 400);
    }
    auto starts = run.of(Kind::Start);
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_EQ(run.of(Kind::End).size(), 1u);
    // audio, end, start, all from one frame, with one time; then audio again.
    auto end = std::find_if(run.events.begin(), run.events.end(), [](const Event& e) { return e.kind == Kind::End; });
    ASSERT_TRUE(end != run.events.begin() && end + 2 < run.events.end());
    EXPECT_EQ((end - 1)->kind, Kind::Audio);
    EXPECT_EQ((end + 1)->kind, Kind::Start);
    EXPECT_EQ((end + 2)->kind, Kind::Audio);
    EXPECT_EQ(end->at, (end + 1)->at);
    EXPECT_GE(end->at - starts[0]->at, 14000);
    EXPECT_LT(end->at - starts[0]->at, 14000 + run.frameMs());
    EXPECT_EQ(run.processor.segmentStart, end->at);
}

TEST(VoiceProcessor, FullScaleFrameNeverLeavesAbove089)
{
    VoiceProcessor p;
    p.beginListening(false);
    p.gain = 24;
    p.applied = 24;
    std::vector<float> frame(2048);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (i / 24) % 2 ? 1.0f : -1.0f; // a 500 Hz square wave at full scale
    p.process(frame, t0);
    p.open = true; // the audio of an open segment is what leaves
    auto events = p.process(frame, t0 + 85).events;
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events[0].kind, Kind::Audio);
    int peak = 0;
    for (int16_t s : events[0].samples)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_LE(peak, int(0.89 * 32767) + 1);
    EXPECT_GT(peak, int(0.85 * 32767));
}

TEST(VoiceProcessor, QuietSpeechRaisesTheGainSlowlyAndSilenceNeverDoes)
{
    Listening run;
    Tone silence{-INFINITY}, noise{-80}, quiet{-55};
    run.feed(silence, 500);
    double maxStep = 12 * run.frameMs() / 1000 + 1e-9;
    double previous = run.processor.gain;
    // Quiet speech: 300 ms words, 200 ms pauses; then a long pause while the gain is still short of
    // its target; then speech again until the gain stops at its cap.
    auto speak = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            run.feed(i % 50 < 30 ? quiet : noise, run.frameMs());
            double g = run.processor.gain;
            EXPECT_LE(g - previous, maxStep);
            EXPECT_LE(g, 24);
            previous = g;
        }
    };
    speak(100);
    EXPECT_GT(run.processor.gain, 3);
    EXPECT_LT(run.processor.gain, 12);
    for (int i = 0; i < 200; ++i) {
        run.feed(noise, run.frameMs());
        EXPECT_LE(run.processor.gain, previous) << "rose in silence";
        previous = run.processor.gain;
    }
    speak(500);
    EXPECT_NEAR(run.processor.gain, 24, 1e-9); // -55 dB speech wants 29 dB: capped
}

TEST(VoiceProcessor, GainRampsUpAcrossAFrameAndFallsAtOnce)
{
    struct Case {
        double gain, applied;
        double headDB, tailDB; // output level of the first and last 10 ms against the input
    } cases[] = {
        // A linear ramp from x1 to x3.98 over the frame: about x1.15 and x3.83 at its two ends.
        {12, 0, 1.2, 11.7},
        {0, 12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain > c.applied ? "rising" : "falling");
        VoiceProcessor p;
        p.gain = c.gain;
        p.applied = c.applied;
        p.open = true;
        p.lastVoice = p.segmentStart = t0;
        Tone tone{-40};
        tone.next(2400); // past the filter's start
        p.process(tone.next(2400), t0 + 100);
        p.applied = c.applied;
        auto events = p.process(tone.next(2400), t0 + 200).events;
        ASSERT_FALSE(events.empty());
        const std::vector<int16_t>& out = events[0].samples;
        auto levelOf = [](const int16_t* s, size_t n) {
            double sum = 0;
            for (size_t i = 0; i < n; ++i)
                sum += double(s[i]) * s[i];
            return 20 * std::log10(std::sqrt(sum / double(n)) / 32767);
        };
        EXPECT_NEAR(levelOf(out.data(), 240) - -40, c.headDB, 0.3);
        EXPECT_NEAR(levelOf(out.data() + out.size() - 240, 240) - -40, c.tailDB, 0.3);
        EXPECT_EQ(p.applied, c.gain);
    }
}

// Held frames with their levels, as a person's short utterance leaves them in the pre-roll.
TEST(VoiceProcessor, FinishClosesTheRequest)
{
    auto heldFrame = [](double at, double level) {
        return VoiceProcessor::Frame{std::vector<int16_t>(480, int16_t(level > -60 ? 1000 : 0)), at, 20, level, true};
    };
    auto withHeld = [&](bool pushToTalk) {
        VoiceProcessor p;
        p.beginListening(pushToTalk);
        p.floor = -100;
        for (int i = 0; i < 10; ++i)
            p.held.push_back(heldFrame(t0 + 20 * i, i >= 3 && i < 8 ? -40 : -100));
        return p;
    };
    double now = t0 + 500;

    {
        SCOPED_TRACE("open segment");
        VoiceProcessor p = withHeld(false);
        p.held.clear();
        p.open = true;
        p.lastVoice = t0 + 100;
        EXPECT_EQ(p.finish(now), std::vector<Event>{Event::end(now, t0 + 100)});
    }
    {
        SCOPED_TRACE("push-to-talk speech in the pre-roll is sent whole");
        VoiceProcessor p = withHeld(true);
        std::vector<Event> events = p.finish(now);
        ASSERT_EQ(events.size(), 12u);
        EXPECT_EQ(events.front(), Event::start(t0));
        for (size_t i = 1; i <= 10; ++i)
            EXPECT_EQ(events[i].kind, Kind::Audio);
        // The last loud frame (the eighth) ends at t0 + 160.
        EXPECT_EQ(events.back(), Event::end(now, t0 + 160));
    }
    {
        SCOPED_TRACE("push-to-talk, too little speech");
        VoiceProcessor p = withHeld(true);
        for (auto& f : p.held)
            f.level = -100;
        EXPECT_TRUE(p.finish(now).empty());
    }
    {
        SCOPED_TRACE("hands-free pre-roll is dropped");
        VoiceProcessor p = withHeld(false);
        EXPECT_TRUE(p.finish(now).empty());
    }
    VoiceProcessor p = withHeld(true);
    p.finish(now);
    EXPECT_TRUE(p.held.empty());
    EXPECT_FALSE(p.open);
}

TEST(VoiceProcessor, MeterValueOfALevel)
{
    const struct {
        double decibels, meter;
    } cases[] = {{-20, 1}, {-21.5836, 1}, {-40, 0.12}, {-60, 0.012}, {0, 1}};
    for (const auto& c : cases)
        EXPECT_NEAR(VoiceProcessor::meterValue(c.decibels), c.meter, 1e-4) << c.decibels << " dB";
}
