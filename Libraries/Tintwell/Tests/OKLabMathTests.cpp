/*
 * Runs labFromSRGB, linearFromLab and srgbEncoded against the shared conversion tables bit for
 * bit, and checks that a NaN input still comes out as NaN.
 */
#include "Tintwell/OKLabMath.h"
#include "Tintwell/Tests/OKLabCases.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Tintwell {
namespace {

TEST(OKLabMath, ConvertsTheTablesToTheBit)
{
    Cases::expectTables(
        [](const Cases::Channels& c) {
            const Triple lab = labFromSRGB(c[0], c[1], c[2]);
            return Cases::Channels{lab.x, lab.y, lab.z};
        },
        [](const Cases::Channels& c) {
            const Triple linear = linearFromLab(c[0], c[1], c[2]);
            // Clamping comes before encoding, so an out-of-gamut channel ends exactly at the
            // encoded 0 or 1; the table pins that upper end at 0x1.fdfffffffffffp+7, a hair under
            // 255.
            auto channel = [](double x) { return srgbEncoded(std::clamp(x, 0.0, 1.0)) * 255; };
            return Cases::Channels{channel(linear.x), channel(linear.y), channel(linear.z)};
        });
}

TEST(OKLabMath, KeepsNaN)
{
    const Triple lab = labFromSRGB(Cases::nanRGB[0], Cases::nanRGB[1], Cases::nanRGB[2]);
    EXPECT_TRUE(std::isnan(lab.x) && std::isnan(lab.y) && std::isnan(lab.z));
    for (const Cases::Channels& c : Cases::nanLabs)
        EXPECT_TRUE(std::isnan(linearFromLab(c[0], c[1], c[2]).x));
}

} // namespace
} // namespace Tintwell
