/*
 * Checks how voice moods are clamped, blended and turned into colours, and how a glow follows such
 * a colour over time. Two small helpers compare colours and moods field by field within a
 * tolerance, and tables of cases cover the corners and the missing inputs. The glow tests differ
 * in that one object keeps its state between steps, so their expectations depend on the steps
 * before.
 */
#include "Vocarn/Emotion/GlowFollower.h"
#include "Vocarn/Emotion/OKLab.h"
#include "Vocarn/Emotion/VoiceAccent.h"
#include "Vocarn/Emotion/VoiceMood.h"
#include "Vocarn/Emotion/VoiceOrbEmotion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vocarn;

namespace {

void expectColour(const RGB& got, const RGB& want, double tolerance = 1e-6)
{
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

void expectMood(const VoiceMood& got, double v, double a, double c)
{
    EXPECT_NEAR(got.valence, v, 1e-12);
    EXPECT_NEAR(got.arousal, a, 1e-12);
    EXPECT_NEAR(got.confidence, c, 1e-12);
}

} // namespace

TEST(VoiceMood, ClampsIntoRange)
{
    // Valence runs from -1 to 1, while arousal and confidence run from 0 to 1, so -1 is cut to 0
    // for arousal but kept for valence.
    expectMood(VoiceMood(2, -1, 3), 1, 0, 1);
    expectMood(VoiceMood(-5, 7, -1), -1, 1, 0);
    expectMood(VoiceMood::sad, -0.7, 0.15, 1);
}

TEST(VoiceMood, BlendTable)
{
    // With both moods present the weight works in opposite directions: at 1 valence comes from the
    // meaning and arousal from the tone, at 0 the reverse. With just one mood the weight has no
    // effect. Confidences combine as 1 - (1 - 0.5) * (1 - 0.5) = 0.75 in the half-sure row, but a
    // trace of 0.0005 counts as none.
    struct Case {
        std::optional<VoiceMood> tone, meaning;
        double weight;
        VoiceMood expected;
    } cases[] = {
        {std::nullopt, std::nullopt, 0.5, {0, 0.3, 0}},
        {VoiceMood::happy, std::nullopt, 0.3, {0.8, 0.75, 1}},
        {VoiceMood::happy, std::nullopt, 1.0, {0.8, 0.75, 1}},
        {std::nullopt, VoiceMood::sad, 0.0, {-0.7, 0.15, 1}},
        {VoiceMood(-0.75, 0.85, 1), VoiceMood(0.8, 0.2, 1), 1, {0.8, 0.85, 1}},
        {VoiceMood(-0.75, 0.85, 1), VoiceMood(0.8, 0.2, 1), 0, {-0.75, 0.2, 1}},
        // Weight outside 0...1 is clamped.
        {VoiceMood(-0.75, 0.85, 1), VoiceMood(0.8, 0.2, 1), 3, {0.8, 0.85, 1}},
        // Equal shares, half-sure each.
        {VoiceMood(-0.5, 0.8, 0.5), VoiceMood(0.5, 0.2, 0.5), 0.5, {0, 0.5, 0.75}},
        // Both unsure: the meaning's valence and the tone's arousal, no confidence.
        {VoiceMood(0.9, 0.9, 0), VoiceMood(-0.4, 0.1, 0.0005), 0.5, {-0.4, 0.9, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        const VoiceMood got = VoiceMood::blend(c.tone, c.meaning, c.weight);
        expectMood(got, c.expected.valence, c.expected.arousal, c.expected.confidence);
    }
}

TEST(VoiceMood, ColourCornersAreTheReferenceColours)
{
    // Valence is already saturated at ±0.35, so -0.35 and -1 give the same red. Three of these
    // colours are repeated as literals in emotionBrightness, and a change here has to be matched
    // there.
    struct Case {
        double valence, arousal;
        RGB expected;
    } cases[] = {
        {-1, 1, {255, 104, 104}},
        {-0.35, 1, {255, 104, 104}},
        {0.35, 1, {92, 224, 150}},
        {1, 0, {104, 162, 255}},
        {0.35, 0, {104, 162, 255}},
        {-1, 0, {230, 92, 112}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valence);
        expectColour(VoiceMood(c.valence, c.arousal, 1).color(), c.expected, 1e-3);
    }
    // In between, the mix runs through OKLab, not sRGB: the middle is not the channel average.
    const RGB middle = VoiceMood(0, 1, 1).color();
    EXPECT_GT(middle.g, 104);
    EXPECT_LT(middle.r, 255);
}

TEST(OKLab, RoundTripsAndClipsOutOfGamut)
{
    // The tolerance is on the 0...255 scale and absorbs the rounding of the conversion there and
    // back.
    for (const RGB& c : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(12, 200, 77), RGB(255, 0, 128)})
        expectColour(OKLab(c).rgb(), c, 1e-3);
    const OKLab white(RGB(255, 255, 255));
    EXPECT_NEAR(white.l, 1, 1e-4);
    EXPECT_NEAR(white.a, 0, 1e-4);
    // This much a and b at once lies far outside sRGB, so unclipped channels would leave 0...255.
    const RGB clipped = OKLab(0.7, 0.4, 0.4).rgb();
    for (double ch : {clipped.r, clipped.g, clipped.b}) {
        EXPECT_GE(ch, 0);
        EXPECT_LE(ch, 255);
    }
}

TEST(VoiceMood, NamedEmotionsAndAccents)
{
    EXPECT_EQ(Namesake::fromRawValue<VoiceOrbEmotion>("negative"), VoiceOrbEmotion::negative);
    // Names match by exact case: "calm" exists, "Calm" does not.
    EXPECT_FALSE(Namesake::fromRawValue<VoiceOrbEmotion>("Calm"));
    EXPECT_EQ(moodOf(VoiceOrbEmotion::calm), VoiceMood(0.6, 0.15, 1));
    EXPECT_EQ(colorOf(VoiceOrbEmotion::positive), RGB(92, 224, 150));
    EXPECT_EQ(Namesake::fromRawValue<VoiceAccent>("blue"), VoiceAccent::blue);
    EXPECT_FALSE(Namesake::fromRawValue<VoiceAccent>("purple"));
    EXPECT_EQ(colorOf(VoiceAccent::red), RGB(255, 104, 104));
}

TEST(GlowFollower, StillJumpsAndAMissingTargetFadesKeepingTheColour)
{
    GlowFollower glow;
    // The last argument asks for stillness, so even a 16 ms step reaches the full amount and
    // colour.
    glow.step(0.016, RGB(200, 100, 50), 0.8, true);
    EXPECT_EQ(glow.amount(), 0.8);
    EXPECT_EQ(glow.color(), RGB(200, 100, 50));

    // Falling has a time constant of 1.1 s: one such step leaves 0.8 / e, about 0.294. The colour
    // stays, so the fade doesn't shift hue.
    glow.step(1.1, std::nullopt, 0, false);
    EXPECT_NEAR(glow.amount(), 0.8 * std::exp(-1.0), 1e-12);
    EXPECT_EQ(glow.color(), RGB(200, 100, 50));

    // Rising uses 0.7 s; strength above 1 counts as 1; a lit glow slides its colour.
    GlowFollower rising;
    rising.step(0.7, RGB(0, 0, 0), 0.5, false);
    EXPECT_NEAR(rising.amount(), 0.5 * (1 - std::exp(-1.0)), 1e-12);
    // The glow is already lit at about 0.316, so the colour slides with a constant of 0.6 s: red
    // reaches about 161 of 255 after one.
    rising.step(0.6, RGB(255, 0, 0), 5, false);
    EXPECT_NEAR(rising.color().r, 255 * (1 - std::exp(-1.0)), 1e-9);
    // A glow that is nearly off jumps to the new colour.
    GlowFollower off;
    off.step(0.016, RGB(10, 20, 30), 0.001, false);
    EXPECT_EQ(off.color(), RGB(10, 20, 30));
}
