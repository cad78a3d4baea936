/*
 * Checks the voice ring's public face: the text names of its types, the presets it resolves for a
 * given size, and how the widget hands its inputs to its canvas. Expected numbers are written out,
 * so retuning a preset means updating them here.
 */
#include "Cirvane/VoiceRing.h"

#include "Vocarn/View/VoiceCanvas.h"

#include <gtest/gtest.h>

using namespace Cirvane;
using namespace Vocarn;

// Names are matched with their case, so "Mono" is refused.
TEST(VoiceRing, TypeRawValues)
{
    EXPECT_EQ(Namesake::fromRawValue<VoiceRingType>("mono"), VoiceRingType::mono);
    EXPECT_EQ(Namesake::fromRawValue<VoiceRingType>("ring"), VoiceRingType::ring);
    EXPECT_FALSE(Namesake::fromRawValue<VoiceRingType>("Mono"));
    EXPECT_FALSE(Namesake::fromRawValue<VoiceRingType>(""));
    EXPECT_EQ(rawValue(VoiceRingType::mono), "mono");
}

TEST(VoiceRing, PresetsScaleTheirSegments)
{
    const ResolvedPreset ring = VoiceRing::preset(VoiceRingType::ring, 200, 1, 1);
    // Whole option maps are compared, so an extra key fails too.
    EXPECT_EQ(ring.opts, (Options{{"rings", 6}, {"segs", 140}}));
    EXPECT_EQ(ring.speed, 1.6);
    EXPECT_EQ(ring.driveGain, 2);
    EXPECT_EQ(ring.voiceSpeed, 0.9);
    EXPECT_EQ(ring.leanMargin, 32);
    EXPECT_EQ(ring.lean, (LeanAmounts{0.21, 0.36, 0.28, 0, 0.49, 1.04, 1.01, 1.24, 0.92}));
    // Segments grow more slowly than size: four times the size takes 140 to 166.
    EXPECT_EQ(v(VoiceRing::preset(VoiceRingType::ring, 800, 1, 1).opts, "segs", 0), 166);
    EXPECT_EQ(v(VoiceRing::preset(VoiceRingType::ring, 100, 1, 1).opts, "segs", 0), 99);
    const ResolvedPreset mono = VoiceRing::preset(VoiceRingType::mono, 200, 1, 1);
    EXPECT_EQ(mono.opts, (Options{{"segs", 180}}));
    EXPECT_EQ(mono.driveGain, 4);
    EXPECT_EQ(mono.lean.move, 0.55);
    // The last argument appears as rMul; at 1 the map above has no such key.
    EXPECT_EQ(VoiceRing::preset(VoiceRingType::mono, 200, 1, 2).opts.at("rMul"), 2);
}

TEST(VoiceRing, StoresItsInputsAndPassesThemOn)
{
    VoiceStyle style;
    style.theme = VoiceTheme::light;
    // A light theme and the processing state must reach the canvas, which then names itself
    // "Thinking".
    VoiceRing ring(VoiceRingType::ring, VoiceState::processing, VoiceSource::silence(), style, std::nullopt,
                   std::nullopt, 120);
    EXPECT_EQ(ring.sizeHint(), QSize(120, 120));
    EXPECT_FALSE(ring.mood());
    EXPECT_EQ(ring.canvas()->state(), VoiceState::processing);
    EXPECT_FALSE(ring.canvas()->isDark());
    EXPECT_EQ(ring.canvas()->accessibleName(), "Thinking");

    VoiceRing calm(VoiceRingType::mono, VoiceState::idle, VoiceSource::silence(), {}, VoiceOrbEmotion::calm, 0.5, 80);
    EXPECT_EQ(calm.mood(), VoiceMood(0.6, 0.15, 1));
    EXPECT_EQ(calm.direction(), 0.5);
    EXPECT_FALSE(VoiceRing::moodOf(std::nullopt));
    EXPECT_EQ(VoiceRing::moodOf(VoiceOrbEmotion::negative), VoiceMood(-0.75, 0.85, 1));
}
