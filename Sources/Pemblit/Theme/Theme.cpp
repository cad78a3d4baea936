/*
 * Holds the table of themes and finds entries in it by pet, by saved text or by launch argument.
 * Each lookup ends in a scan of the table or in the clover fallback, so a caller gets a complete
 * theme for any input. Only launchPet() reports a missing or unknown name, as an empty optional.
 */
#include "Pemblit/Theme/Theme.h"

#include <QCoreApplication>

namespace Pemblit {

using Moppetry::BotAvatarType;

const std::vector<Theme>& Theme::all()
{
    // Values follow the member order of Theme: pet, dark, background, surface, raised, text,
    // secondary, tertiary, accent, onAccent. Clover must stay first, because clover() returns the
    // front entry.
    static const std::vector<Theme> themes = {
        {BotAvatarType::clover, false, 0xEDF1F6, 0xF6F8FB, 0xFFFFFF, 0x131A24, 0x5B6675, 0x8D97A6, 0x0274A8, 0xFFFFFF},
        {BotAvatarType::flower, false, 0xF6EEF2, 0xFBF5F8, 0xFFFFFF, 0x26171E, 0x75606A, 0xA38F99, 0xBD3A7C, 0xFFFFFF},
        {BotAvatarType::blob, false, 0xF3F0E8, 0xFAF8F3, 0xFFFFFF, 0x1E1C18, 0x6B665C, 0x9A9488, 0x067E47, 0xFFFFFF},
        {BotAvatarType::puddle, false, 0xF5ECE3, 0xFBF5EE, 0xFFFFFF, 0x2A1D16, 0x75635A, 0xA3928A, 0xBC4336, 0xFFFFFF},
        {BotAvatarType::square, true, 0x1C1C1E, 0x242427, 0x2E2E32, 0xF2F2F7, 0xA4A4AD, 0x717179, 0x35B8FF, 0x061A2B},
        {BotAvatarType::hexagon, true, 0x14100D, 0x1C1612, 0x251D17, 0xF6EEE6, 0xB3A294, 0x7A6B5E, 0xFF8C42, 0x24140A},
        {BotAvatarType::circle, true, 0x0A0F1F, 0x10172D, 0x17203B, 0xE8ECF8, 0x98A2C0, 0x626C8C, 0x9A62FF, 0x0A1026},
        {BotAvatarType::ghost, true, 0x0B0B0D, 0x131316, 0x1A1A1E, 0xF5F5F5, 0x9E9E9E, 0x666666, 0x1ED3C6, 0x000000},
    };
    return themes;
}

const Theme& Theme::clover() { return all().front(); }

Theme Theme::of(BotAvatarType pet)
{
    for (const Theme& theme : all())
        if (theme.pet == pet)
            return theme;
    return clover();
}

Theme Theme::named(const std::string& rawValue)
{
    const auto pet = Namesake::fromRawValue<BotAvatarType>(rawValue);
    return pet ? of(*pet) : clover();
}

std::optional<BotAvatarType> Theme::launchPet(const QStringList& arguments)
{
    const qsizetype flag = arguments.indexOf(QStringLiteral("--pet"));
    // A flag in last place has no argument after it: in {"Pemblit", "--pet"} it is at 1 and the
    // size is 2.
    if (flag < 0 || flag + 1 >= arguments.size())
        return std::nullopt;
    return Namesake::fromRawValue<BotAvatarType>(arguments[flag + 1].toStdString());
}

std::optional<BotAvatarType> Theme::launchPet()
{
    // The first call fixes the answer, even an empty one, so the application object must exist by
    // then: Qt has no arguments to give before that.
    static const std::optional<BotAvatarType> pet = launchPet(QCoreApplication::arguments());
    return pet;
}

} // namespace Pemblit
