#include "Namesake/RawNames.h"

#include <gtest/gtest.h>

namespace {

// `auto_` stands for a raw value the language reserves.
enum class Finish { matte, gloss, auto_ };
constexpr auto finishNames = Namesake::rawNames<Finish>("matte", "gloss", "auto");

// Usable where a constant is needed, as the enumerations' inline lookups are.
static_assert(finishNames.of(Finish::auto_) == "auto");
static_assert(finishNames.find("gloss") == Finish::gloss);

// An enumeration that takes part through NAMESAKE_RAW_NAMES: its callers elsewhere find `rawValue` by
// argument-dependent lookup, and the lookups work in constant expressions.
namespace paint {
enum class Sheen { low, high };
NAMESAKE_RAW_NAMES(Sheen, "low", "high");
} // namespace paint

static_assert(rawValue(paint::Sheen::high) == "high");
static_assert(Namesake::fromRawValue<paint::Sheen>("low") == paint::Sheen::low);
static_assert(!Namesake::fromRawValue<paint::Sheen>("Low"));
static_assert(Namesake::allCases<paint::Sheen>() == std::array{paint::Sheen::low, paint::Sheen::high});

TEST(RawNames, RoundTripsEveryCaseInOrder)
{
    const auto all = finishNames.cases();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], Finish::matte);
    EXPECT_EQ(all[2], Finish::auto_);
    for (Finish f : all)
        EXPECT_EQ(finishNames.find(finishNames.of(f)), f);
}

TEST(RawNames, MatchesOnlyTheExactName)
{
    for (std::string_view raw : {"Matte", "auto_", "", " gloss", "gloss ", "matt"})
        EXPECT_FALSE(finishNames.find(raw)) << '"' << raw << '"';
    // A value that is no case still reads as a name.
    EXPECT_EQ(finishNames.of(static_cast<Finish>(7)), "matte");
}

} // namespace
