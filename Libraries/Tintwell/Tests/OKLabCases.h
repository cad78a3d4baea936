#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>

// Conversions pinned to the bit: worked out once with the voice libraries' own formulas, so that a
// changed constant, a moved clamp or a reordered sum shows.
namespace Tintwell::Cases {

using Channels = std::array<double, 3>;

struct Conversion {
    Channels from;
    Channels to;
};

// sRGB 0...255 to OKLab, negative and above 255 included.
inline const Conversion toLab[] = {
    {{255, 104, 104}, {0x1.6a1ffeaf4a1eep-1, 0x1.5c4ce409c5c68p-3, 0x1.2858f060f46f4p-4}},
    {{0, 0, 0}, {0, 0, 0}},
    {{10, 200, 10}, {0x1.71ca8810a2a39p-1, -0x1.8b843854beaa9p-3, 0x1.2f24d7c865488p-3}},
    {{-20, 128, 300}, {0x1.4c0deecee1a48p-1, -0x1.8fac159327018p-5, -0x1.0c1d2468a312ap-2}},
    {{3, 1e-3, 254.9}, {0x1.cf2686e9c5344p-2, -0x1.00b4f290fa12p-5, -0x1.3eb0154e49cc9p-2}},
};

// OKLab to sRGB 0...255, out of gamut on either side clipped per channel.
inline const Conversion toRGB[] = {
    {{0.7, 0.4, 0.4}, {0x1.fdfffffffffffp+7, 0, 0}},
    {{-1, 0, 0}, {0, 0, 0}},
    {{2, 1, -1}, {0x1.fdfffffffffffp+7, 0, 0x1.fdfffffffffffp+7}},
    {{0.5, -0.1, 0.05}, {0x1.0242fa4405e55p+5, 0x1.d46a7160ace85p+6, 0x1.0f5bc638bd95ap+6}},
    {{0.001, 0.001, -0.001}, {0x1.5a281b0f8d121p-16, 0, 0x1.e6972da8d7433p-15}},
};

// Where a NaN goes in; each library says what comes out.
inline const Channels nanLabs[] = {{NAN, 0, 0}, {0.6, NAN, 0.02}};
inline const Channels nanRGB = {NAN, 10, 10};

// A library's own conversions (Channels to Channels) against both tables, to the bit.
template<typename ToLab, typename ToRGB>
void expectTables(ToLab toLabOf, ToRGB toRGBOf)
{
    auto expect = [](const Conversion& c, const Channels& got) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(got[i], c.to[i]) << "from " << c.from[0] << ", " << c.from[1] << ", " << c.from[2];
    };
    for (const Conversion& c : toLab)
        expect(c, toLabOf(c.from));
    for (const Conversion& c : toRGB)
        expect(c, toRGBOf(c.from));
}

// A library's OKLab type (fields l, a, b; built from its colour or from l, a, b) against both tables;
// `colourOf` gives the colour (fields r, g, b) of one of its values.
template<typename Lab, typename Colour, typename ColourOf>
void expectLibraryTables(ColourOf colourOf)
{
    expectTables(
        [](const Channels& c) {
            const Lab lab(Colour(c[0], c[1], c[2]));
            return Channels{lab.l, lab.a, lab.b};
        },
        [&](const Channels& c) {
            const Colour colour = colourOf(Lab(c[0], c[1], c[2]));
            return Channels{colour.r, colour.g, colour.b};
        });
}

} // namespace Tintwell::Cases
