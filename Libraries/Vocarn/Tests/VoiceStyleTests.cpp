/*
 * Pins the default style, the names of the voice states and the arithmetic that fits a preset to a
 * canvas. The preset tests call ResolvedPreset::resolve directly with neutral values for what they
 * do not examine, so a changed result points at the count scaling or the dot size rule.
 */
#include "Vocarn/View/ResolvedPreset.h"
#include "Vocarn/View/VoiceState.h"
#include "Vocarn/View/VoiceStyle.h"

#include <gtest/gtest.h>

using namespace Vocarn;

// The unset optionals matter as much as the numbers: attack, voiceSpeed and lean fall back to the
// preset in OrbEngine, and leanMargin does so in VoiceCanvas. Giving one a default value would
// override every preset.
TEST(VoiceStyle, Defaults)
{
    const VoiceStyle s;
    EXPECT_EQ(s.speed, 1.0);
    EXPECT_EQ(s.sensitivity, 0.85);
    EXPECT_EQ(s.threshold, 0.04);
    EXPECT_FALSE(s.attack);
    EXPECT_EQ(s.release, 0.32);
    EXPECT_EQ(s.idle, 0.1);
    EXPECT_EQ(s.calm, 0.4);
    EXPECT_FALSE(s.voiceSpeed);
    EXPECT_EQ(s.theme, VoiceTheme::automatic);
    EXPECT_EQ(s.dots, 1.0);
    EXPECT_FALSE(s.dotSize);
    EXPECT_TRUE(s.opts.empty());
    EXPECT_FALSE(s.paused);
    EXPECT_EQ(s.saturation, 2.0);
    EXPECT_EQ(s.colorBrightness, 1.02);
    EXPECT_EQ(s.colorHue, 0);
    EXPECT_EQ(s.gradientStart, 0.1);
    EXPECT_EQ(s.gradientWidth, 0.6);
    EXPECT_EQ(s.gradientAngle, 99);
    EXPECT_EQ(s.gradientSpin, 12);
    EXPECT_EQ(s.neutral, 1.0);
    EXPECT_FALSE(s.accent);
    EXPECT_EQ(s.moodStrength, 1.0);
    EXPECT_FALSE(s.lean);
    EXPECT_FALSE(s.leanMargin);
    EXPECT_EQ(s.leanSpeed, 1.0);
}

TEST(VoiceStyle, StatesAndLabels)
{
    EXPECT_EQ(Namesake::fromRawValue<VoiceState>("processing"), VoiceState::processing);
    // Raw values are matched by exact case and are separate from the labels: "Thinking" is what
    // the user reads for processing, but it is no state name.
    EXPECT_FALSE(Namesake::fromRawValue<VoiceState>("thinking"));
    EXPECT_FALSE(Namesake::fromRawValue<VoiceState>("Idle"));
    EXPECT_EQ(label(VoiceState::processing), "Thinking");
    EXPECT_EQ(label(VoiceState::idle), "Waiting");
}

TEST(ResolvedPreset, CountOptionsFollowSizeAndDensity)
{
    struct Case {
        double value, exponent, size, dots, expected;
    } cases[] = {
        {12, 1, 200, 1, 12},
        {12.4, 1, 200, 1, 12},
        {2.5, 1, 200, 1, 3},   // halves away from zero
        {0.3, 1, 200, 1, 1},   // never below 1
        {12, 1, 100, 1, 6},
        {12, 0.5, 100, 1, 8},  // 12 × 0.7071 = 8.49
        {100, 1, 40, 1, 20},   // size factor clamped at 0.2
        {100, 1, 10, 1, 20},
        {100, 1, 300, 1, 140}, // and at 1.4
        {100, 1, 200, 0, 10},  // dots 0 acts as 0.1
    };
    for (const Case& c : cases) {
        // "keep" has no exponent, so it must stay 3.7 without rounding. "missing" has an exponent
        // but no option, and scaling must not create it. The dot size of 1 must leave "rMul" out.
        const ResolvedPreset p = ResolvedPreset::resolve({}, 1, 1, 1, 0.06, 1, {}, 0, Options{{"n", c.value}, {"keep", 3.7}},
                                                         Options{{"n", c.exponent}, {"missing", 1}}, c.size, c.dots, 1);
        EXPECT_EQ(v(p.opts, "n", -1), c.expected) << c.value << " at " << c.size << " × " << c.dots;
        EXPECT_EQ(v(p.opts, "keep", -1), 3.7);
        EXPECT_FALSE(p.opts.count("missing"));
        EXPECT_FALSE(p.opts.count("rMul"));
    }
}

TEST(ResolvedPreset, DotSizeSetsRMul)
{
    // Returns an empty optional when the key is absent, which keeps "not set" distinct from a
    // multiplier of 1.
    auto rMul = [](double dotSize) {
        const auto p = ResolvedPreset::resolve({}, 1, 1, 1, 0.06, 1, {}, 0, {}, {}, 200, 1, dotSize);
        return p.opts.count("rMul") ? std::optional<double>(p.opts.at("rMul")) : std::nullopt;
    };
    EXPECT_FALSE(rMul(1));
    EXPECT_EQ(rMul(0.02), 0.1);
    EXPECT_EQ(rMul(1.5), 1.5);
}
