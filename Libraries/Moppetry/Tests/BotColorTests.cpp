/*
 * Pins down colour parsing, HSL shading and mixing, ink choice and hashing, along with the
 * constants of the avatar types. A colour holds red, green and blue on a 0 to 255 scale plus an
 * optional HSL triple; shade and mix fill in the triple, while parsed colours lack it. Equality
 * takes the triple into account, so two colours with the same channels can still differ.
 */
#include "Moppetry/BotAvatarJumpConfig.h"
#include "Moppetry/BotAvatarPreset.h"
#include "Moppetry/BotAvatarState.h"
#include "Moppetry/BotAvatarType.h"
#include "Moppetry/BotAvatarWhirl.h"
#include "Moppetry/BotColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace Moppetry;

namespace {

// An empty expected value means the text must be rejected.
struct ParseCase {
    const char* text;
    std::optional<std::array<double, 3>> expected;
};

} // namespace

TEST(BotColor, ParsesTheThreeTextFormsAndRejectsTheRest) {
    // Short hex doubles each digit, so A becomes AA = 170. Channels are not clamped (300 stays
    // 300), a malformed number such as 1.2.3 reads as 0 without failing the whole text, and hsl
    // needs its percent signs.
    const ParseCase cases[] = {
        {"#ABC", std::array<double, 3>{170, 187, 204}},
        {"#AbCdEf", std::array<double, 3>{171, 205, 239}},
        {"  #fff\n", std::array<double, 3>{255, 255, 255}},
        {"#ffff", std::nullopt},
        {"fff", std::nullopt},
        {"#ggg", std::nullopt},
        {"rgb(300, 0, 0)", std::array<double, 3>{300, 0, 0}},
        {"RGBA(10 20 30 / 0.5)", std::array<double, 3>{10, 20, 30}},
        {"rgb(1.2.3, 4, 5)", std::array<double, 3>{0, 4, 5}},
        {"hsl(120deg, 100%, 50%)", std::array<double, 3>{0, 255, 0}},
        {"hsla(0,100%,50%,0.4)", std::array<double, 3>{255, 0, 0}},
        {"hsl(0, 0%, 50%)", std::array<double, 3>{127.5, 127.5, 127.5}},
        {"hsl(0, 100, 50)", std::nullopt},
        {"", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        const auto parsed = parseColor(c.text);
        // Stops the test on a mismatch, since the loop below reads both optionals.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (!parsed) continue;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR((*parsed)[size_t(i)], (*c.expected)[size_t(i)], 1e-9) << c.text;
    }
    EXPECT_FALSE(BotColor::fromText("#123456")->hsl.has_value());
}

TEST(BotColor, ShadeRoundsToOneDecimalAndDarkeningSaturates) {
    const BotColor c = *BotColor::fromText("#35B8FF");
    const BotColor same = c.shade(0, 0);
    ASSERT_TRUE(same.hsl.has_value());
    EXPECT_NE(same, c); // the triple makes it a different value
    // The triple is rounded to one decimal, so converting back can miss the original channels by a
    // fraction.
    EXPECT_NEAR(same.r, c.r, 0.5);
    EXPECT_NEAR(same.g, c.g, 0.5);
    EXPECT_NEAR(same.b, c.b, 0.5);

    const BotColor muted(150, 100, 100); // saturation 0.2 (20%)
    const auto base = *muted.shade(0, 0).hsl;
    // Darkening by 0.1 adds 2.5 points of saturation, 20 to 22.5 here; lightening by the same
    // amount leaves saturation alone and adds 10 points of lightness.
    EXPECT_NEAR(muted.shade(-0.1, 0).hsl->s, round1(base.s + 2.5), 1e-9);
    EXPECT_NEAR(muted.shade(0.1, 0).hsl->s, base.s, 1e-9);
    EXPECT_NEAR(muted.shade(0.1, 0).hsl->l, round1(base.l + 10), 1e-9);
    EXPECT_EQ(muted.shade(2, 0).hsl->l, 100); // lightness clamps
}

TEST(BotColor, MixInterpolatesHslLinearlyInDegrees) {
    const BotColor a = *BotColor::fromText("#35B8FF");
    const BotColor b = *BotColor::fromText("#FF7AB8");
    // Even a mix of 0 goes through HSL and carries a triple, so it equals a.shade(0, 0) and not a
    // itself.
    EXPECT_EQ(a.mix(b, 0), a.shade(0, 0));
    EXPECT_EQ(*a.mix(b, 1).hsl, *b.shade(0, 0).hsl);

    BotColor h350(255, 0, 42.5);  // hue 350
    BotColor h10(255, 42.5, 0);   // hue 10
    // Hues are averaged as plain numbers, (350 + 10) / 2 = 180, without wrapping at 360.
    EXPECT_NEAR(h350.mix(h10, 0.5).hsl->h, 180, 1e-9); // the long way round, through cyan
}

TEST(BotColor, LuminanceLinearAndInkChoice) {
    EXPECT_NEAR(BotColor::darkInk().luminance(), 0.0125, 0.001);
    EXPECT_EQ(BotColor::darkInk().autoInk(), BotColor::lightInk());
    EXPECT_EQ(BotColor(255, 255, 255).autoInk(), BotColor::darkInk());
    // The two linearisations differ only between their thresholds (0.03928 and 0.04045).
    const double c = 0.04 * 255;
    // 0.04 lies between the thresholds, so linear() still divides by 12.92 while luminance()
    // already takes the power curve. Swapping one for the other would fail here. For a grey the
    // luminance equals the single channel's value.
    EXPECT_NEAR(BotColor(c, c, c).linear()[0], 0.04 / 12.92, 1e-12);
    EXPECT_NEAR(BotColor(c, c, c).luminance(), std::pow((0.04 + 0.055) / 1.055, 2.4), 1e-12);

    // The smallest grey whose luminance reaches 0.13 takes the dark ink (the rule is "below 0.13"),
    // the grey just under it the light ink.
    auto lum = [](double v) { return BotColor(v, v, v).luminance(); };
    double low = 90, encoded = 110; // lum(low) < 0.13 <= lum(encoded); bisect to adjacent doubles
    while (std::nextafter(low, encoded) < encoded) {
        const double mid = low + (encoded - low) / 2;
        // Ends the search if rounding puts the midpoint on an end, which would otherwise loop
        // without progress.
        if (mid <= low || mid >= encoded) break;
        (lum(mid) < 0.13 ? low : encoded) = mid;
    }
    ASSERT_LT(lum(low), 0.13);
    ASSERT_GE(lum(encoded), 0.13);
    EXPECT_EQ(BotColor(encoded, encoded, encoded).autoInk(), BotColor::darkInk());
    EXPECT_EQ(BotColor(low, low, low).autoInk(), BotColor::lightInk());
}

TEST(BotColor, EqualityAndHashCoverTheTriple) {
    BotColor a(1, 2, 3), b(1, 2, 3);
    EXPECT_EQ(hashValue(a), hashValue(b));
    // A triple of zeros is still a triple and must not compare equal to having none.
    b.hsl = BotColor::HSL{0, 0, 0};
    EXPECT_NE(a, b);
    // -0.0 and 0.0 compare equal but differ in their bits, so the hash must treat them alike.
    EXPECT_EQ(hashValue(BotColor(-0.0, 0, 0)), hashValue(BotColor(0, 0, 0)));
}

TEST(BotAvatarTypes, RawValuesPresetsAndConstants) {
    EXPECT_EQ(allBotAvatarTypes.size(), 18u);
    EXPECT_EQ(allBotAvatarTypes.front(), BotAvatarType::clover);
    // Raw values are matched with their case: "clover" is accepted, "Clover" is not.
    EXPECT_EQ(Namesake::fromRawValue<BotAvatarType>("Clover"), std::nullopt);
    for (BotAvatarType type : allBotAvatarTypes) {
        EXPECT_EQ(Namesake::fromRawValue<BotAvatarType>(rawValue(type)), type);
        EXPECT_EQ(preset(type).face, BotAvatarFace::eyes);
        EXPECT_FALSE(preset(type).color.hsl.has_value());
    }
    EXPECT_EQ(preset(BotAvatarType::blob).faceX, 49.5);
    EXPECT_EQ(preset(BotAvatarType::star).faceScale, 0.82);
    EXPECT_EQ(preset(BotAvatarType::clover).color, preset(BotAvatarType::square).color);
    EXPECT_EQ(preset(BotAvatarType::ghost).color, preset(BotAvatarType::drop).color);
    EXPECT_EQ(preset(BotAvatarType::puddle).color, BotColor(255, 127, 110));
    EXPECT_EQ(preset(BotAvatarType::hexagon).label, "Hexagon");

    // The default mood has two texts: "idle" is its label, while "default" is the raw value that
    // reads back.
    EXPECT_EQ(label(BotAvatarState::default_), "idle");
    EXPECT_EQ(rawValue(BotAvatarState::default_), "default");
    EXPECT_EQ(Namesake::fromRawValue<BotAvatarState>("default"), BotAvatarState::default_);

    BotAvatarWhirl on = BotAvatarWhirl::on();
    on.strength = 0;
    // Strength alone decides whether a whirl is off, so an enabled one set to 0 equals off().
    EXPECT_EQ(on, BotAvatarWhirl::off());
    const BotAvatarJumpConfig& d = BotAvatarJumpConfig::defaults();
    EXPECT_EQ(d.squashEase, BotAvatarSquashEase::pulse);
    EXPECT_EQ(d.every, 8);
    EXPECT_EQ(d.clickSquashTime, 0.24);
}
