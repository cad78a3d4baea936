/*
 * Runs the shared case tables of Tintwell against the conversion from OKLab to RGB, and checks
 * that each entry of nanLabs gives NaN in all three channels.
 */
#include "Tintwell/Tests/OKLabCases.h"
#include "Vocarn/Emotion/OKLab.h"

#include <gtest/gtest.h>

using namespace Vocarn;
using Tintwell::Cases::Channels;

TEST(OrbOKLab, ConvertsToTheBitAndLetsNaNThrough)
{
    Tintwell::Cases::expectLibraryTables<OKLab, RGB>([](const OKLab& lab) { return lab.rgb(); });
    for (const Channels& c : Tintwell::Cases::nanLabs) {
        const RGB colour = OKLab(c[0], c[1], c[2]).rgb();
        EXPECT_TRUE(std::isnan(colour.r) && std::isnan(colour.g) && std::isnan(colour.b));
    }
}
