/*
 * Checks the glow's plain value types: default options, enum names, the clamping constructors of
 * motion and mood, and the blend of two moods. The values are built directly, with no widget,
 * clock or engine involved. The blend test runs from a table in which a case gives both inputs, a
 * weight and the expected mood.
 */
#include "Glimmet/VoiceGlowColorVariant.h"
#include "Glimmet/VoiceGlowMotion.h"
#include "Glimmet/VoiceGlowOptions.h"
#include "Glimmet/VoiceGlowTheme.h"
#include "Glimmet/VoiceGlowType.h"
#include "Glimmet/VoiceMood.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Glimmet;

TEST(GlowTypes, OptionsStartFromTheDocumentedDefaults)
{
    const VoiceGlowOptions o;
    EXPECT_EQ(o.sensitivity, 3.1);
    EXPECT_EQ(o.threshold, 0.015);
    EXPECT_EQ(o.attack, 0.325);
    EXPECT_EQ(o.release, 0.86);
    EXPECT_EQ(o.breatheDuration, 5.2);
    EXPECT_TRUE(o.bands);
    EXPECT_EQ(o.moodStrength, 1.0);
    EXPECT_EQ(o.moodSmoothing, 0.3);
    EXPECT_EQ(o.moodRelease, 0.8);
    EXPECT_EQ(o.moodPalette, VoiceMoodPalette::standard());
    // Being optional, these start empty, which is a different state from holding 0.
    for (const auto* field : {&o.idle, &o.scale, &o.reach, &o.spread, &o.flow, &o.bend, &o.bandStrength, &o.bandWidth,
                              &o.brightness, &o.saturation, &o.strength, &o.hueRange, &o.hueDuration})
        EXPECT_FALSE(field->has_value());
    EXPECT_FALSE(o.colors.has_value());
}

TEST(GlowTypes, RawValuesRoundTripAndAreCaseSensitive)
{
    for (VoiceGlowType t : allVoiceGlowTypes)
        EXPECT_EQ(Namesake::fromRawValue<VoiceGlowType>(rawValue(t)), t);
    for (VoiceGlowColorVariant v : allVoiceGlowColorVariants)
        EXPECT_EQ(Namesake::fromRawValue<VoiceGlowColorVariant>(rawValue(v)), v);
    for (VoiceGlowTheme t : allVoiceGlowThemes)
        EXPECT_EQ(Namesake::fromRawValue<VoiceGlowTheme>(rawValue(t)), t);

    // The stored name can differ from the enumerator: `automatic` is written "auto", so
    // "automatic" itself does not parse below.
    EXPECT_EQ(rawValue(VoiceGlowTheme::automatic), "auto");
    EXPECT_EQ(rawValue(allVoiceGlowColorVariants.back()), "gold");
    EXPECT_FALSE(Namesake::fromRawValue<VoiceGlowType>("Pill"));
    EXPECT_FALSE(Namesake::fromRawValue<VoiceGlowType>(""));
    EXPECT_FALSE(Namesake::fromRawValue<VoiceGlowColorVariant>("colourful"));
    EXPECT_FALSE(Namesake::fromRawValue<VoiceGlowTheme>("automatic"));
}

TEST(GlowTypes, MotionAndMoodClampTheirFields)
{
    // The offset is left unclamped and keeps -3. The other four are held to 0...1, so 2 and 7
    // become 1 and -1 becomes 0.
    const VoiceGlowMotion motion(2, -3, -1, 0.5, 7);
    EXPECT_EQ(motion, VoiceGlowMotion(1, -3, 0, 0.5, 1));
    EXPECT_EQ(motion.offset, -3);
    EXPECT_EQ(VoiceGlowMotion::rest(), VoiceGlowMotion(0, 0, 0, 0, 0));
    // NaN equals nothing, not even itself, so this comparison passes only when every field was
    // replaced by 0.
    const VoiceGlowMotion nan(NAN, NAN, NAN, NAN, NAN);
    EXPECT_EQ(nan, VoiceGlowMotion::rest());

    // Valence may go down to -1, while arousal and confidence stay within 0...1.
    const VoiceMood mood(-2, 1.5, -1);
    EXPECT_EQ(mood.valence, -1);
    EXPECT_EQ(mood.arousal, 1);
    EXPECT_EQ(mood.confidence, 0);
}

TEST(GlowTypes, MoodBlendWeighsToneAndMeaningOppositeWays)
{
    struct Case {
        const char* name;
        std::optional<VoiceMood> tone, meaning;
        double weight;
        VoiceMood expected;
    };
    // The weight favours meaning for valence and tone for arousal. In the last case 0.25 gives
    // valence 0.75 * 1 + 0.25 * -1 = 0.5 and arousal 0.25 * 1 + 0.75 * 0 = 0.25.
    const Case cases[] = {
        {"both absent", std::nullopt, std::nullopt, 0.5, {0, 0.3, 0}},
        // The tone's arousal weight is 0 and the meaning has no confidence: arousal falls back to 0.3.
        {"tone only, weight 0", VoiceMood::happy(), std::nullopt, 0, {0.8, 0.3, 1}},
        {"meaning only, weight 1", std::nullopt, VoiceMood::sad(), 1, {-0.7, 0.3, 1}},
        // Valence: tone 0.5, meaning 0.5; arousal likewise: plain means.
        {"equal halves", VoiceMood::happy(), VoiceMood::angry(), 0.5, {0.025, 0.8, 1}},
        {"weight clamped above 1", VoiceMood::happy(), VoiceMood::calm(), 4, {0.6, 0.75, 1}},
        {"no confidence keeps meaning valence and tone arousal", VoiceMood(0.4, 0.9, 0), VoiceMood(-0.5, 0.1, 0), 0.5,
         {-0.5, 0.9, 0}},
        {"partial confidences", VoiceMood(1, 1, 0.5), VoiceMood(-1, 0, 0.5), 0.25, {0.5, 0.25, 0.75}},
    };
    for (const Case& c : cases) {
        // The cases share the same three expectations, so a failure needs the name to tell which
        // one broke.
        SCOPED_TRACE(c.name);
        const VoiceMood got = VoiceMood::blend(c.tone, c.meaning, c.weight);
        EXPECT_NEAR(got.valence, c.expected.valence, 1e-12);
        EXPECT_NEAR(got.arousal, c.expected.arousal, 1e-12);
        EXPECT_NEAR(got.confidence, c.expected.confidence, 1e-12);
    }
}
