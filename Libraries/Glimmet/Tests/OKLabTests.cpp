#include "Glimmet/OKLab.h"
#include "Tintwell/Tests/OKLabCases.h"

#include <gtest/gtest.h>

using namespace Glimmet;
using Tintwell::Cases::Channels;

TEST(GlowOKLab, ConvertsToTheBitAndTurnsNaNIntoBlack)
{
    Tintwell::Cases::expectTables(
        [](const Channels& c) {
            const OKLab lab(VoiceGlowColor(c[0], c[1], c[2]));
            return Channels{lab.l, lab.a, lab.b};
        },
        [](const Channels& c) {
            const VoiceGlowColor colour = OKLab(c[0], c[1], c[2]).color();
            return Channels{colour.r, colour.g, colour.b};
        });
    for (const Channels& c : Tintwell::Cases::nanLabs)
        EXPECT_EQ(OKLab(c[0], c[1], c[2]).color(), VoiceGlowColor(0, 0, 0));
}
