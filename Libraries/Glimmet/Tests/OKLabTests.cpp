/*
 * Runs the shared OKLab tables against this library's conversion, and checks that the table of NaN
 * labs comes out black.
 */
#include "Glimmet/OKLab.h"
#include "Tintwell/Tests/OKLabCases.h"

#include <gtest/gtest.h>

using namespace Glimmet;
using Tintwell::Cases::Channels;

TEST(GlowOKLab, ConvertsToTheBitAndTurnsNaNIntoBlack)
{
    Tintwell::Cases::expectLibraryTables<OKLab, VoiceGlowColor>([](const OKLab& lab) { return lab.color(); });
    for (const Channels& c : Tintwell::Cases::nanLabs)
        EXPECT_EQ(OKLab(c[0], c[1], c[2]).color(), VoiceGlowColor(0, 0, 0));
}
