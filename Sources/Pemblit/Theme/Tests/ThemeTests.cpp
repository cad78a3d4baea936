/*
 * Tests the theme table, the reading of the launch pet and the palette's link to the theme store.
 * The first two work on plain values and pass their own argument lists. The palette test changes
 * the store that the whole process shares, so it puts the clover theme back at the end.
 */
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Theme/Theme.h"

#include <gtest/gtest.h>

using namespace Pemblit;
using Moppetry::BotAvatarType;

namespace {

TEST(Theme, EveryPetMapsToItsThemeOrClover)
{
    struct Case {
        BotAvatarType pet;
        BotAvatarType themed;
        bool dark;
        uint32_t background;
    };
    // Triangle and cat have no theme of their own. They get clover's whole entry, so the pet in
    // the result is clover and not the one asked for.
    const Case cases[] = {
        {BotAvatarType::clover, BotAvatarType::clover, false, 0xEDF1F6},
        {BotAvatarType::puddle, BotAvatarType::puddle, false, 0xF5ECE3},
        {BotAvatarType::square, BotAvatarType::square, true, 0x1C1C1E},
        {BotAvatarType::ghost, BotAvatarType::ghost, true, 0x0B0B0D},
        {BotAvatarType::triangle, BotAvatarType::clover, false, 0xEDF1F6},
        {BotAvatarType::cat, BotAvatarType::clover, false, 0xEDF1F6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Moppetry::rawValue(c.pet)));
        const Theme theme = Theme::of(c.pet);
        EXPECT_EQ(theme.pet, c.themed);
        EXPECT_EQ(theme.dark, c.dark);
        EXPECT_EQ(theme.background, c.background);
    }
    // Pet texts are matched with their case: "Hexagon" names no pet and falls back to clover.
    EXPECT_EQ(Theme::named("hexagon").pet, BotAvatarType::hexagon);
    EXPECT_EQ(Theme::named("Hexagon").pet, BotAvatarType::clover);
    EXPECT_EQ(Theme::all().size(), 8u);
    // Pins the table's order as well as its size, since the picker offers the pets in that order.
    EXPECT_EQ(Theme::all()[3].pet, BotAvatarType::puddle);
}

TEST(Theme, LaunchPetIsTheArgumentAfterTheFirstPetFlag)
{
    struct Case {
        QStringList arguments;
        std::optional<BotAvatarType> pet;
    };
    // Only the first flag is looked at: in the row with two, "unknown" gives no pet and the later
    // "ghost" is not tried. "--pets" is no match, as the flag must equal the whole argument.
    const Case cases[] = {
        {{"Pemblit", "--pet", "ghost"}, BotAvatarType::ghost},
        {{"Pemblit", "--demo", "--pet", "triangle"}, BotAvatarType::triangle},
        {{"Pemblit", "--pet"}, std::nullopt},
        {{"Pemblit", "--pet", "Ghost"}, std::nullopt},
        {{"Pemblit", "--pet", "unknown", "--pet", "ghost"}, std::nullopt},
        {{"Pemblit", "--pets", "ghost"}, std::nullopt},
        {{"Pemblit"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(Theme::launchPet(c.arguments), c.pet);
    }
}

TEST(Palette, FollowsTheStoreAndNotifiesOnChange)
{
    ThemeStore& store = Palette::store();
    int changes = 0;
    QObject::connect(&store, &ThemeStore::themeChanged, [&] { ++changes; });

    store.setTheme(Theme::of(BotAvatarType::square));
    EXPECT_TRUE(store.theme().dark);
    EXPECT_EQ(Palette::background(), QColor(0x1C, 0x1C, 0x1E));
    store.setTheme(Theme::of(BotAvatarType::clover));
    EXPECT_FALSE(store.theme().dark);
    EXPECT_EQ(Palette::background(), QColor(0xED, 0xF1, 0xF6));
    // Square and clover make one change each, provided that the store did not start on square.
    // Setting an equal theme would not be counted.
    EXPECT_EQ(changes, 2);

    store.setTheme(Theme::of(BotAvatarType::circle));
    const QColor accent = Palette::accent();
    // The circle accent 0x9A62FF is 154, 98, 255 in decimal, which checks that the channels are
    // not swapped.
    EXPECT_EQ(accent.red(), 154);
    EXPECT_EQ(accent.green(), 98);
    EXPECT_EQ(accent.blue(), 255);
    EXPECT_EQ(accent.alpha(), 255);
    EXPECT_EQ(Palette::onAccent(), QColor(0x0A, 0x10, 0x26));
    // The error red is the same whatever the theme.
    EXPECT_NEAR(Palette::error().redF(), 0.86, 0.002);
    // The tolerance is about half of one 8-bit colour step, 1/255 or 0.0039.
    EXPECT_NEAR(Palette::error().greenF(), 0.36, 0.002);
    EXPECT_NEAR(Palette::error().blueF(), 0.34, 0.002);
    // Later tests in this process see the same store.
    store.setTheme(Theme::clover());
}

} // namespace
