/*
 * Pins the fixed tables and the colour arithmetic of the glow. Type and theme choose a geometry,
 * which a configuration overrides with options and then scales; variant and theme choose seven
 * colours, which custom ones may replace from the front. Those colours pass through OKLab for
 * mixing by mood and through a 3x3 matrix for hue, brightness and saturation. Table values are
 * compared exactly, computed ones within a tolerance.
 */
#include "Glimmet/OKLab.h"
#include "Glimmet/VoiceColorMatrix.h"
#include "Glimmet/VoiceGeometry.h"
#include "Glimmet/VoiceGlowColor.h"
#include "Glimmet/VoiceGlowConfig.h"
#include "Glimmet/VoiceGlowStyle.h"
#include "Glimmet/VoiceMoodPalette.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Glimmet;

TEST(GlowPalette, HexTextParsesOrGivesNothing)
{
    struct Case {
        const char* text;
        std::optional<VoiceGlowColor> expected;
    };
    // Three digits are doubled, so a, b and c become aa, bb and cc: 170, 187 and 204. Spaces and
    // tabs around the text are dropped and one # is allowed. The length counts every character
    // that is left, so +fffff passes as six and reads as 0fffff, which gives 15, 255, 255, while a
    // minus sign gives nothing.
    const Case cases[] = {
        {"#abc", VoiceGlowColor(170, 187, 204)},
        {"aabbcc", VoiceGlowColor(170, 187, 204)},
        {" #a0b0c0 ", VoiceGlowColor(160, 176, 192)},
        {"\tFF0080\t", VoiceGlowColor(255, 0, 128)},
        {"+fffff", VoiceGlowColor(15, 255, 255)},
        {"#ff8a", std::nullopt},
        {"#gg0000", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"##abc", std::nullopt},
        {"#abcdef0", std::nullopt},
        {"+", std::nullopt},
        {"+fff", std::nullopt}, // four characters: neither form
        {"-12345", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VoiceGlowColor::fromHex(c.text), c.expected);
    }
}

TEST(GlowPalette, EveryVariantHasSevenColoursPerTheme)
{
    for (VoiceGlowColorVariant v : allVoiceGlowColorVariants)
        for (bool dark : {true, false})
            EXPECT_EQ(VoiceGlowStyle::palette(v, dark).size(), 7u);
    // Single entries from different variants, themes and places in the lists, so that a shifted
    // list or swapped themes would show.
    EXPECT_EQ(VoiceGlowStyle::palette(VoiceGlowColorVariant::colorful, true).front(), VoiceGlowColor(255, 70, 120));
    EXPECT_EQ(VoiceGlowStyle::palette(VoiceGlowColorVariant::colorful, false).back(), VoiceGlowColor(127, 217, 238));
    EXPECT_EQ(VoiceGlowStyle::palette(VoiceGlowColorVariant::sunset, false)[3], VoiceGlowColor(225, 175, 30));
    EXPECT_EQ(VoiceGlowStyle::palette(VoiceGlowColorVariant::gold, true)[6], VoiceGlowColor(250, 210, 90));
    EXPECT_EQ(VoiceGlowStyle::palette(VoiceGlowColorVariant::ice, false)[5], VoiceGlowColor(20, 110, 220));
    EXPECT_EQ(VoiceGlowStyle::lobes()[4].x, 72);
    EXPECT_EQ(VoiceGlowStyle::lobes()[6].band, 1);
}

TEST(GlowPalette, GeometryDiffersByTypeAndTheme)
{
    const VoiceGeometry sd = VoiceGeometry::resolve(VoiceGlowType::standard, true);
    const VoiceGeometry sl = VoiceGeometry::resolve(VoiceGlowType::standard, false);
    const VoiceGeometry pd = VoiceGeometry::resolve(VoiceGlowType::pill, true);
    const VoiceGeometry pl = VoiceGeometry::resolve(VoiceGlowType::pill, false);
    const VoiceGeometry md = VoiceGeometry::resolve(VoiceGlowType::mobile, true);
    const VoiceGeometry ml = VoiceGeometry::resolve(VoiceGlowType::mobile, false);
    struct Row {
        const char* field;
        // A pointer to member lets one loop read any field, so a new field of type double needs
        // only a new row.
        double VoiceGeometry::*member;
        double values[6]; // standard dark/light, pill dark/light, mobile dark/light
    };
    const Row rows[] = {
        {"scale", &VoiceGeometry::scale, {1, 1, 0.45, 0.45, 1.25, 1.25}},
        {"reach", &VoiceGeometry::reach, {1.2, 1.8, 1.35, 1.35, 3, 3}},
        {"spread", &VoiceGeometry::spread, {1.05, 0.8, 1.1, 1.1, 0.45, 0.45}},
        {"flow", &VoiceGeometry::flow, {48, 48, 0, 0, 60, 60}},
        {"bandStrength", &VoiceGeometry::bandStrength, {1.55, 1.7, 1.55, 2, 1.8, 1.7}},
        {"bandOffset", &VoiceGeometry::bandOffset, {-27, -27, -16, -16, -50, -50}},
        {"bandTail", &VoiceGeometry::bandTail, {0.59, 0.59, 0, 0, 0.62, 0.62}},
        {"bandTailPosition", &VoiceGeometry::bandTailPosition, {0.67, 0.67, 0.67, 0.67, 0.42, 0.42}},
        {"glowHeight", &VoiceGeometry::glowHeight, {1.25, 1.25, 0.95, 0.95, 2.1, 2.1}},
        {"softness", &VoiceGeometry::softness, {1.07, 1.07, 0.88, 0.88, 1.1, 1.1}},
        {"coreSize", &VoiceGeometry::coreSize, {1, 1, 0.25, 0.25, 1, 1}},
        {"coreLight", &VoiceGeometry::coreLight, {0, 1.8, 0, 1.8, 0, 1.8}},
        {"bloomHeight", &VoiceGeometry::bloomHeight, {1, 1, 2.25, 2.25, 1, 1}},
    };
    // The order must match the columns of `values`, or the right numbers would be compared with
    // the wrong geometry.
    const VoiceGeometry* all[6] = {&sd, &sl, &pd, &pl, &md, &ml};
    for (const Row& row : rows)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(all[i]->*row.member, row.values[i]) << row.field << " #" << i;

    // These three can be left without a value, which is not the same as 0 or 1, so they are
    // checked outside the table.
    EXPECT_EQ(sd.brightness, 1.15);
    EXPECT_FALSE(sl.brightness);
    EXPECT_FALSE(sd.saturation);
    EXPECT_EQ(pd.saturation, 1.5);
    EXPECT_FALSE(pl.saturation);
    EXPECT_EQ(md.strength, 1.0);
    EXPECT_EQ(ml.strength, 1.0);
    EXPECT_FALSE(pd.strength);
}

TEST(GlowPalette, ConfigurationOverridesThenScales)
{
    VoiceGlowOptions o;
    o.bend = 10;
    o.flow = 8;
    const VoiceGlowConfig pill = VoiceGlowConfig::make(VoiceGlowType::pill, true, VoiceGlowColorVariant::ocean, 26, false, o);
    EXPECT_DOUBLE_EQ(pill.g.scale, 0.45);
    // The option replaces the preset first and the scale is applied after it: 10 * 0.45 = 4.5. The
    // reverse order would leave the bend at 10.
    EXPECT_DOUBLE_EQ(pill.g.bend, 4.5);
    EXPECT_DOUBLE_EQ(pill.g.flow, 3.6);
    // Fields without an option are scaled too: the pill's own spacing of 0.45 becomes 0.2025 and
    // its band offset of -16 becomes -7.2.
    EXPECT_DOUBLE_EQ(pill.g.lobeSpacing, 0.45 * 0.45);
    EXPECT_DOUBLE_EQ(pill.g.bandOffset, -16 * 0.45);
    EXPECT_DOUBLE_EQ(pill.g.reach, 1.35); // not a scaled field

    // The scale has a floor of 0.05, so a scale of 0 cannot shrink every length to nothing.
    o.scale = 0;
    EXPECT_DOUBLE_EQ(VoiceGlowConfig::make(VoiceGlowType::standard, true, {}, 0, false, o).g.scale, 0.05);
}

TEST(GlowPalette, CustomColoursReplaceLeadingPaletteEntries)
{
    VoiceGlowOptions o;
    // Two colours take places 0 and 1, and places 2 to 6 keep the forest palette.
    o.colors = std::vector<VoiceGlowColor>{{1, 2, 3}, {4, 5, 6}};
    auto base = VoiceGlowConfig::make(VoiceGlowType::standard, false, VoiceGlowColorVariant::forest, 0, false, o).baseColors();
    const auto palette = VoiceGlowStyle::palette(VoiceGlowColorVariant::forest, false);
    ASSERT_EQ(base.size(), 7u);
    EXPECT_EQ(base[0], VoiceGlowColor(1, 2, 3));
    EXPECT_EQ(base[1], VoiceGlowColor(4, 5, 6));
    EXPECT_EQ(base[2], palette[2]);

    // Nine colours are more than the seven places, so the last two are dropped and the size stays
    // 7.
    o.colors = std::vector<VoiceGlowColor>(9, VoiceGlowColor(9, 9, 9));
    base = VoiceGlowConfig::make(VoiceGlowType::standard, false, VoiceGlowColorVariant::forest, 0, false, o).baseColors();
    EXPECT_EQ(base, std::vector<VoiceGlowColor>(7, VoiceGlowColor(9, 9, 9)));
}

TEST(GlowPalette, OKLabRoundTripsEveryPaletteColour)
{
    // White has lightness 1 and no colour, so any a or b here would tint every grey.
    EXPECT_NEAR(OKLab(VoiceGlowColor(255, 255, 255)).l, 1.0, 1e-6);
    EXPECT_NEAR(OKLab(VoiceGlowColor(255, 255, 255)).a, 0.0, 1e-6);
    // Published reference: sRGB red is L 0.62796, a 0.22486, b 0.12585.
    const OKLab red(VoiceGlowColor(255, 0, 0));
    EXPECT_NEAR(red.l, 0.62796, 1e-4);
    EXPECT_NEAR(red.a, 0.22486, 1e-4);
    EXPECT_NEAR(red.b, 0.12585, 1e-4);
    for (VoiceGlowColorVariant v : allVoiceGlowColorVariants)
        for (bool dark : {true, false})
            for (const VoiceGlowColor& c : VoiceGlowStyle::palette(v, dark)) {
                const VoiceGlowColor back = OKLab(c).color();
                // Channels run from 0 to 255, so the way there and back may lose at most a
                // thousandth of one step.
                EXPECT_NEAR(back.r, c.r, 1e-3);
                EXPECT_NEAR(back.g, c.g, 1e-3);
                EXPECT_NEAR(back.b, c.b, 1e-3);
            }
    // Out of gamut and non-finite coordinates still give a drawable colour.
    for (const OKLab& wild : {OKLab(2, 1, -1), OKLab(NAN, 0, 0), OKLab(-1, 0, 0)}) {
        const VoiceGlowColor c = wild.color();
        for (double ch : {c.r, c.g, c.b}) {
            // A comparison with NAN is false, so these two checks also fail for a channel that is
            // not a number.
            EXPECT_GE(ch, 0);
            EXPECT_LE(ch, 255);
        }
    }
}

TEST(GlowPalette, ColourMatrixIdentityLuminanceAndClamping)
{
    const auto identity = VoiceColorMatrix::composed(0, 1, 1);
    // Indices 0, 4 and 8 are the diagonal, the places with i % 4 == 0.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(identity[i], i % 4 == 0 ? 1 : 0, 1e-12) << i;
    // Apply takes channels up to 255 and returns them from 0 to 1.
    EXPECT_EQ(VoiceColorMatrix::apply(identity, {255, 0, 0}), (VoiceColorMatrix::Channels{1, 0, 0}));

    const auto grey = VoiceColorMatrix::composed(0, 1, 0);
    const VoiceGlowColor c(200, 40, 90);
    // With saturation 0 every channel becomes the weighted sum of the three: (42.6 + 28.6 + 6.48)
    // / 255, about 0.305. The weights add up to 1, so greys and white are not changed by it.
    const float luminance = static_cast<float>((0.213 * 200 + 0.715 * 40 + 0.072 * 90) / 255);
    for (float ch : VoiceColorMatrix::apply(grey, c))
        EXPECT_NEAR(ch, luminance, 1e-6);

    // Triple brightness and double saturation push channels past the range, so without clamping
    // the result could not be drawn.
    const auto bright = VoiceColorMatrix::composed(37, 3, 2);
    for (float ch : VoiceColorMatrix::apply(bright, {250, 250, 10})) {
        EXPECT_GE(ch, 0);
        EXPECT_LE(ch, 1);
    }
    // A half turn of hue keeps grey grey.
    for (float ch : VoiceColorMatrix::apply(VoiceColorMatrix::composed(180, 1, 1), {128, 128, 128}))
        EXPECT_NEAR(ch, 128 / 255.0, 1e-3);
}

TEST(GlowPalette, MoodPlaneCornersAreThePaletteLists)
{
    const VoiceMoodPalette& p = VoiceMoodPalette::standard();
    struct Case {
        double valence, arousal;
        bool dark;
        // The cases refer to the palette's own lists instead of copying them, so the palette must
        // outlive the table.
        const std::vector<VoiceGlowColor>& list;
    };
    // Valence runs from -1 to 1 and arousal from 0 to 1. Happy is high in both, calm has high
    // valence only, angry high arousal only, and sad is low in both.
    const Case cases[] = {{1, 1, true, p.dark.happy},   {-1, 0, true, p.dark.sad},   {1, 0, true, p.dark.calm},
                          {-1, 1, true, p.dark.angry},  {1, 1, false, p.light.happy}, {-1, 0, false, p.light.sad}};
    for (const Case& c : cases) {
        // At a corner the other three lists must have no weight at all, which is why the tolerance
        // is so small.
        const auto colours = p.colors(c.valence, c.arousal, c.dark);
        for (std::size_t i = 0; i < 7; ++i) {
            const OKLab expected(c.list[i]);
            EXPECT_NEAR(colours[i].l, expected.l, 1e-12);
            EXPECT_NEAR(colours[i].a, expected.a, 1e-12);
            EXPECT_NEAR(colours[i].b, expected.b, 1e-12);
        }
    }
    // Short corner lists cycle.
    VoiceMoodPalette shortLists = p;
    // The change is made to a copy, since the standard palette is shared by reference.
    shortLists.dark.happy = {VoiceGlowColor(10, 200, 10)};
    const auto cycled = shortLists.colors(1, 1, true);
    // A list of one colour serves all seven places, so the last place, 6, wraps round to entry 0.
    EXPECT_NEAR(cycled[6].l, OKLab(VoiceGlowColor(10, 200, 10)).l, 1e-12);
    // Valence 0 sits at smoothstep(0.5) = 0.5 between the sad and calm colours.
    const auto middle = p.colors(0, 0, true);
    // Arousal 0 leaves happy and angry out, so the result is the plain mean of the other two. The
    // mean is taken in OKLab, not over the red, green and blue channels.
    EXPECT_NEAR(middle[0].l, (OKLab(p.dark.sad[0]).l + OKLab(p.dark.calm[0]).l) / 2, 1e-12);
}
