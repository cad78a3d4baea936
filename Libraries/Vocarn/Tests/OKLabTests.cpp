#include "Tintwell/Tests/OKLabCases.h"
#include "Vocarn/Emotion/OKLab.h"

#include <gtest/gtest.h>

using namespace Vocarn;
using Tintwell::Cases::Channels;

TEST(OrbOKLab, ConvertsToTheBitAndLetsNaNThrough)
{
    Tintwell::Cases::expectTables(
        [](const Channels& c) {
            const OKLab lab(RGB(c[0], c[1], c[2]));
            return Channels{lab.l, lab.a, lab.b};
        },
        [](const Channels& c) {
            const RGB colour = OKLab(c[0], c[1], c[2]).rgb();
            return Channels{colour.r, colour.g, colour.b};
        });
    for (const Channels& c : Tintwell::Cases::nanLabs) {
        const RGB colour = OKLab(c[0], c[1], c[2]).rgb();
        EXPECT_TRUE(std::isnan(colour.r) && std::isnan(colour.g) && std::isnan(colour.b));
    }
}
