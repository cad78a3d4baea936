// The processor on real speech: espeak-ng says a phrase, sox turns it into the microphone's
// format (mono Float, 24000 Hz) with silence around it.

#include "Pemblit/VoiceProcessor/VoiceProcessor.h"

#include "Support/FileContents.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace Pemblit;
using pemblit::testsupport::FileContents;
using pemblit::testsupport::TemporaryFolder;
using Event = VoiceProcessor::Event;
using Kind = VoiceProcessor::Event::Kind;

namespace {

constexpr double t0 = 1'700'000'000'000.0;
constexpr size_t tapFrame = 2048;

bool haveTools()
{
    return std::system("command -v espeak-ng >/dev/null 2>&1 && command -v sox >/dev/null 2>&1") == 0;
}

std::vector<float> readFloats(const std::string& path)
{
    std::string bytes = FileContents::read(path);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// Speech of `text` at `volume`, with `before` and `after` seconds of silence.
std::vector<float> speech(const TemporaryFolder& folder, const std::string& text, double volume, double before,
                          double after)
{
    static int counter = 0;
    std::string name = "speech" + std::to_string(++counter);
    std::string wav = folder / (name + ".wav");
    std::string raw = folder / (name + ".f32");
    std::string say = "espeak-ng -w '" + wav + "' '" + text + "'";
    std::string convert = "sox '" + wav + "' -r 24000 -c 1 -b 32 -e floating-point -t raw '" + raw + "' vol " +
                          std::to_string(volume) + " pad " + std::to_string(before) + " " + std::to_string(after);
    if (std::system(say.c_str()) != 0 || std::system(convert.c_str()) != 0)
        return {};
    return readFloats(raw);
}

// Where speech really is, measured independently: the first and last 5 ms block more than
// 40 dB above silence relative to the loudest block.
struct Extent {
    double from, to; // ms from the first sample
};
std::vector<Extent> speechExtents(const std::vector<float>& s, double minGap)
{
    std::vector<double> rms;
    for (size_t i = 0; i + 120 <= s.size(); i += 120) {
        double sum = 0;
        for (size_t j = i; j < i + 120; ++j)
            sum += double(s[j]) * s[j];
        rms.push_back(std::sqrt(sum / 120));
    }
    double loudest = *std::max_element(rms.begin(), rms.end());
    std::vector<Extent> out;
    for (size_t b = 0; b < rms.size(); ++b) {
        if (rms[b] < loudest * 0.01)
            continue;
        double at = double(b) * 5;
        if (!out.empty() && at - out.back().to <= minGap)
            out.back().to = at + 5;
        else
            out.push_back({at, at + 5});
    }
    return out;
}

struct Segment {
    double start;
    double end = NAN;
    double lastVoiced = NAN;
    size_t samples = 0;
};

// Feeds tap-sized frames; `now` of each frame is its arrival, t0 + its end.
std::vector<Segment> run(VoiceProcessor& p, const std::vector<float>& samples, bool finish)
{
    std::vector<Segment> segments;
    auto take = [&](std::vector<Event> events) {
        for (const Event& e : events) {
            if (e.kind == Kind::Start)
                segments.push_back({e.at});
            else if (e.kind == Kind::Audio && !segments.empty())
                segments.back().samples += e.samples.size();
            else if (e.kind == Kind::End && !segments.empty()) {
                segments.back().end = e.at;
                segments.back().lastVoiced = e.lastVoicedAt;
            }
        }
    };
    double now = t0;
    for (size_t i = 0; i < samples.size(); i += tapFrame) {
        size_t n = std::min(tapFrame, samples.size() - i);
        now = t0 + double(i + n) / 24;
        take(p.process(std::span(samples).subspan(i, n), now).events);
    }
    if (finish)
        take(p.finish(now));
    return segments;
}

} // namespace

TEST(VoiceProcessorSpeech, SegmentsStartAndEndWhereTheSpeechDoes)
{
    if (!haveTools())
        GTEST_SKIP() << "espeak-ng and sox are needed to make speech";
    TemporaryFolder folder("speech");
    std::vector<float> first = speech(folder, "Make the title bigger", 0.3, 1.0, 0);
    std::vector<float> second = speech(folder, "and move the button to the left", 0.3, 2.0, 2.0);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    std::vector<float> all = first;
    all.insert(all.end(), second.begin(), second.end());
    std::vector<Extent> spoken = speechExtents(all, 900);
    ASSERT_EQ(spoken.size(), 2u);

    VoiceProcessor p;
    p.beginListening(false);
    std::vector<Segment> segments = run(p, all, true);
    ASSERT_EQ(segments.size(), spoken.size());
    double frameMs = double(tapFrame) / 24;
    for (size_t i = 0; i < segments.size(); ++i) {
        SCOPED_TRACE("segment " + std::to_string(i));
        const Segment& s = segments[i];
        double from = t0 + spoken[i].from, to = t0 + spoken[i].to;
        SCOPED_TRACE("spoken " + std::to_string(spoken[i].from) + "-" + std::to_string(spoken[i].to) + ", segment " +
                     std::to_string(s.start - t0) + "-" + std::to_string(s.end - t0));
        // The start reaches back over the pre-roll. Syllable onsets make frames unsteady, so the
        // start is found a few frames into the first word and may miss its very beginning.
        EXPECT_GE(s.start, from - 480 - frameMs);
        EXPECT_LE(s.start, from + 250);
        // The last voiced frame is the one holding the last sound; the end follows 900 ms later.
        EXPECT_GE(s.lastVoiced, to - frameMs);
        EXPECT_LE(s.lastVoiced, to + 2 * frameMs);
        EXPECT_GT(s.end - s.lastVoiced, 900);
        EXPECT_LE(s.end - s.lastVoiced, 900 + frameMs);
        // Audio from the start to the end, whole frames in order.
        EXPECT_NEAR(double(s.samples) / 24, s.end - s.start, frameMs);
    }
    EXPECT_FALSE(p.open);
}

TEST(VoiceProcessorSpeech, SilenceAndRoomNoiseGiveNoSegment)
{
    if (!haveTools())
        GTEST_SKIP() << "sox is needed to make noise";
    TemporaryFolder folder("noise");
    for (const char* kind : {"", "synth 4 brownnoise vol 0.002", "synth 4 sine 50 vol 0.05"}) {
        SCOPED_TRACE(kind);
        std::string raw = folder / "noise.f32";
        std::string command = "sox -n -r 24000 -c 1 -b 32 -e floating-point -t raw '" + raw + "' " +
                              (*kind ? kind : "trim 0 4");
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::vector<float> samples = readFloats(raw);
        ASSERT_GT(samples.size(), 24000u * 3);
        VoiceProcessor p;
        p.beginListening(false);
        EXPECT_TRUE(run(p, samples, true).empty());
    }
}

// Push-to-talk: everything since the key went down is sent, and releasing the key ends it.
TEST(VoiceProcessorSpeech, PushToTalkSendsTheHeldSpeechWhole)
{
    if (!haveTools())
        GTEST_SKIP() << "espeak-ng and sox are needed to make speech";
    TemporaryFolder folder("ptt");
    std::vector<float> samples = speech(folder, "Yes", 0.05, 1.5, 0.2);
    ASSERT_FALSE(samples.empty());
    std::vector<Extent> spoken = speechExtents(samples, 900);
    ASSERT_EQ(spoken.size(), 1u);

    VoiceProcessor p;
    p.beginListening(true);
    std::vector<Segment> segments = run(p, samples, true);
    ASSERT_EQ(segments.size(), 1u);
    const Segment& s = segments[0];
    double released = t0 + double(samples.size()) / 24;
    EXPECT_EQ(s.start, t0);
    EXPECT_EQ(s.samples, samples.size());
    EXPECT_EQ(s.end, released);
    EXPECT_GE(s.lastVoiced, t0 + spoken[0].to - double(tapFrame) / 24);
    EXPECT_LE(s.lastVoiced, released);
}
