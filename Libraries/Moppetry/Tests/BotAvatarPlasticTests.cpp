#include "Moppetry/BilinearTexels.h"
#include "Moppetry/BotAvatarForm.h"
#include "Moppetry/BotAvatarPlasticCap.h"
#include "Moppetry/BotAvatarShapes.h"

#include "TestApp.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

using namespace Moppetry;

namespace {

// A mask with a hard-edged square of inside pixels from `lo` to `hi` (inclusive).
std::vector<uint8_t> squareMask(int N, int lo, int hi) {
    std::vector<uint8_t> mask(size_t(N * N), 0);
    for (int y = lo; y <= hi; ++y)
        for (int x = lo; x <= hi; ++x) mask[size_t(y * N + x)] = 255;
    return mask;
}

PlasticRig frontRig(double pixels = 192) {
    PlasticRig rig;
    rig.lightX = std::sin(265 * M_PI / 180);
    rig.lightY = -std::cos(265 * M_PI / 180);
    rig.pixels = pixels;
    rig.depthUnits = 9.75;
    rig.still = true;
    rig.transform = QTransform(0.64, 0, 0, 0.64, 48, 54.4);
    return rig;
}

} // namespace

TEST(BotAvatarForm, TiersAndKeys) {
    const std::pair<double, int> tiers[] = {{100, 64}, {100.5, 96}, {224, 96}, {225, 128}, {0, 64}};
    for (auto [px, n] : tiers) EXPECT_EQ(botAvatarTier(px), n) << px;

    MoppetryTests::testApp();
    const QPainterPath& circle = *shapePath(BotAvatarType::circle);
    // Half depths 9.5 and 9.6 round to one key, 9.4 to another.
    auto a = formFor("key-test", circle, 64, 9.5, true);
    EXPECT_EQ(formFor("key-test", circle, 64, 9.6, true), a);
    EXPECT_NE(formFor("key-test", circle, 64, 9.4, true), a);

    // Two background requests for one key bake once; both return nothing until it is done.
    static int run = 0;
    const std::string key = "async-test-" + std::to_string(++run); // new on every run
    const int submitted = botAvatarBakesSubmitted();
    holdBotAvatarBakes(true); // else the bake may finish between the two requests
    EXPECT_EQ(formFor(key, circle, 96, 9.75, false), nullptr);
    EXPECT_EQ(formFor(key, circle, 96, 9.75, false), nullptr);
    EXPECT_EQ(botAvatarBakesSubmitted(), submitted + 1);
    holdBotAvatarBakes(false);
    waitForBotAvatarBakes();
    auto baked = formFor(key, circle, 96, 9.75, false);
    ASSERT_NE(baked, nullptr);
    EXPECT_EQ(baked->N, 96);
}

TEST(BotAvatarForm, TheCacheEmptiesWholeAtItsBoundWithoutInvalidatingHeldForms) {
    MoppetryTests::testApp();
    clearBotAvatarForms();
    const QPainterPath& pill = *shapePath(BotAvatarType::pill);
    auto first = formFor("bound-0", pill, 64, 5, true);
    for (int i = 1; i < 48; ++i) formFor("bound-" + std::to_string(i), pill, 64, 5, true);
    EXPECT_EQ(botAvatarFormCacheSize(), 48u);
    formFor("bound-48", pill, 64, 5, true); // the 49th store empties the cache first
    EXPECT_EQ(botAvatarFormCacheSize(), 1u);
    EXPECT_EQ(first->N, 64); // what a caller holds survives
    EXPECT_EQ(first->ao.size(), 64u * 64u);
}

// Quitting while bakes run ends the process cleanly: a bake must not paint on with what exit has
// already torn down. Where exit meets the bake thread varies, so a few processes try.
TEST(BotAvatarForm, ExitWhileBakesRunEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // fresh processes, whose bake threads are their own
    for (int round = 0; round < 8; ++round) {
        EXPECT_EXIT(
            {
                MoppetryTests::testApp();
                const QPainterPath& cat = *shapePath(BotAvatarType::cat);
                for (int i = 0; i < 40; ++i) formFor("exit-" + std::to_string(i), cat, 64, 10 + i, false);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << "round " << round;
    }
}

TEST(BotAvatarForm, BakeCoversTheShapeAndAThreePixelMargin) {
    const int N = 64;
    const BotAvatarForm empty = bakeBotAvatarForm(std::vector<uint8_t>(size_t(N * N), 0), N, 10);
    for (uint8_t v : empty.ao) ASSERT_EQ(v, 0);

    const BotAvatarForm form = bakeBotAvatarForm(squareMask(N, 20, 43), N, 10);
    auto at = [&](int x, int y) { return size_t(y * N + x); };
    EXPECT_GT(form.ao[at(32, 32)], 0);
    EXPECT_GT(form.ao[at(20 - 3, 32)], 0);   // three pixels outside: drawn
    EXPECT_EQ(form.ao[at(20 - 4, 32)], 0);   // four: not
    EXPECT_EQ(form.i00[at(17, 32)], form.i00[at(20, 32)]); // takes its nearest inside pixel's normal
    EXPECT_EQ(form.ao[at(17, 32)], form.ao[at(20, 32)]);
    // The dome: the centre faces the viewer, the left edge leans left (matcap column toward 0).
    EXPECT_NEAR(form.i00[at(32, 32)] % 64, 31, 1);
    EXPECT_LT(form.i00[at(20, 32)] % 64, 20);
    // Deeper inside is less occluded than the rim.
    EXPECT_GT(form.ao[at(32, 32)], form.ao[at(20, 32)]);
}

TEST(BotAvatarForm, PoissonDomeIsSymmetricAndZeroOutside) {
    const int N = 64;
    const auto phi = botAvatarPoisson(squareMask(N, 16, 47), N, 106.0 / N);
    auto at = [&](int x, int y) { return phi[size_t(y * N + x)]; };
    EXPECT_EQ(at(5, 5), 0);
    EXPECT_GT(at(31, 31), at(20, 31));
    EXPECT_NEAR(at(20, 31), at(43, 31), at(31, 31) * 0.05);
}

TEST(BotAvatarPlastic, MatcapRebuildsOnlyBeyondTheToleranceAndCrossFades) {
    MoppetryTests::testApp();
    const QPainterPath& path = *shapePath(BotAvatarType::blob);
    PlasticState st;
    QImage image(192, 192, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const BotColor base(47, 203, 122);
    const BotAvatarMaterial mat;
    PlasticRig rig = frontRig();
    ASSERT_TRUE(drawPlasticCap(p, path, "blob", rig, st, base, mat, true));
    EXPECT_EQ(st.matcapBuilds, 1);
    EXPECT_EQ(st.blendT, 1); // the first build shows at once
    EXPECT_EQ(st.mcMix, st.mc);
    EXPECT_EQ(st.texelUpdates, 1);

    ASSERT_TRUE(drawPlasticCap(p, path, "blob", rig, st, base, mat, true));
    EXPECT_EQ(st.matcapBuilds, 1);
    EXPECT_EQ(st.texelUpdates, 1); // nothing changed: no re-shading

    rig.sinYaw = 0.01; // a turn well inside 1/48 per component
    rig.cosYaw = std::sqrt(1 - 0.0001);
    drawPlasticCap(p, path, "blob", rig, st, base, mat, true);
    EXPECT_EQ(st.matcapBuilds, 1);

    rig.sinYaw = 0.3;
    rig.cosYaw = std::sqrt(1 - 0.09);
    drawPlasticCap(p, path, "blob", rig, st, base, mat, true);
    EXPECT_EQ(st.matcapBuilds, 2);
    EXPECT_LT(st.blendT, 1);
    EXPECT_EQ(st.blendFrames, 3); // three frames since the previous build
    for (int i = 0; i < 3; ++i) drawPlasticCap(p, path, "blob", rig, st, base, mat, true);
    EXPECT_EQ(st.blendT, 1);
    EXPECT_EQ(st.mcMix, st.mc);
    p.end();

    // Pixels the form does not draw stay fully transparent.
    auto form = formFor("blob", path, botAvatarTier(rig.pixels), rig.depthUnits, true);
    std::vector<uint8_t> texels(size_t(form->N * form->N * 4), 7);
    shadeTexels(*form, st.mc, texels.data(), size_t(form->N * 4), st.aoMul);
    EXPECT_EQ(texels[0], 0);
    EXPECT_EQ(texels[3], 0);
    const size_t centre = size_t((form->N / 2 * form->N + form->N / 2) * 4);
    EXPECT_EQ(texels[centre + 3], 255);
}

TEST(BotAvatarPlastic, TexelsAndFadesAreTheirPlainSumsExactly) {
    MoppetryTests::testApp();
    // A matcap whose channels all differ, so no channel can stand in for another.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> level(0, 300);
    std::vector<float> mc(12288);
    for (float& v : mc) v = level(random);
    std::array<float, 256> aoMul{};
    for (int j = 0; j < 256; ++j) aoMul[size_t(j)] = float(0.3 + 0.7 * j / 255.0);
    const QPainterPath& path = *shapePath(BotAvatarType::cat);
    auto form = formFor("cat", path, 64, 9.75, true);
    const int N = form->N;
    std::vector<uint8_t> texels(size_t(N * N * 4), 7);
    shadeTexels(*form, mc, texels.data(), size_t(N * 4), aoMul);
    int drawn = 0;
    for (size_t i = 0; i < size_t(N * N); ++i) {
        if (form->ao[i] == 0) continue;
        ++drawn;
        const double k = aoMul[form->ao[i]], fx = form->wx[i] / 255.0, fy = form->wy[i] / 255.0;
        const size_t cell = form->i00[i];
        for (size_t ch = 0; ch < 3; ++ch) {
            auto M = [&](size_t t) { return double(mc[t * 3 + ch]); };
            const double v = (1 - fx) * (1 - fy) * M(cell) + fx * (1 - fy) * M(cell + 1) + (1 - fx) * fy * M(cell + 64) +
                             fx * fy * M(cell + 65);
            ASSERT_EQ(texels[i * 4 + ch], uint8_t(std::clamp(k * v + 0.5, 0.0, 255.0))) << i << " channel " << ch;
        }
    }
    EXPECT_GT(drawn, N * N / 4);

    // Halfway through a fade the mixed matcap is each cell's own mix.
    PlasticState st;
    QImage image(192, 192, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    PlasticRig rig = frontRig();
    const BotColor base(47, 203, 122);
    drawPlasticCap(p, path, "cat", rig, st, base, BotAvatarMaterial(), true);
    for (int i = 0; i < 4; ++i) drawPlasticCap(p, path, "cat", rig, st, base, BotAvatarMaterial(), true);
    rig.sinYaw = 0.3;
    rig.cosYaw = std::sqrt(1 - 0.09);
    drawPlasticCap(p, path, "cat", rig, st, base, BotAvatarMaterial(), true);
    p.end();
    ASSERT_GT(st.blendT, 0);
    ASSERT_LT(st.blendT, 1);
    const double t = st.blendT, s = t * t * (3 - 2 * t);
    size_t changed = 0;
    for (size_t i = 0; i < st.mcMix.size(); ++i) {
        ASSERT_EQ(st.mcMix[i], float(st.mcPrev[i] + (st.mc[i] - st.mcPrev[i]) * s)) << i;
        if (st.mc[i] != st.mcPrev[i]) ++changed;
    }
    EXPECT_GT(changed, st.mcMix.size() / 2);
}

TEST(BotAvatarPlastic, PowerTablesAndExponents) {
    EXPECT_EQ(specularExponents(4), (std::pair<int, int>{18, 2}));
    EXPECT_EQ(specularExponents(1.55).first, 62);
    EXPECT_EQ(specularExponents(0.4).first, 90);
    static int fresh = 1000;
    fresh += 1000; // exponents nobody asked for yet, new on every run
    auto held = powLut(fresh);
    EXPECT_DOUBLE_EQ((*held)[1023], std::pow(1023 / 1024.0, fresh));
    int k = fresh + 1;
    while (powLutCacheSize() < 17) powLut(k++);
    EXPECT_EQ(powLutCacheSize(), 17u);
    powLut(k);
    EXPECT_EQ(powLutCacheSize(), 1u);
    EXPECT_EQ((*held)[1024], 1); // still valid
}

TEST(BotAvatarPlastic, KeptStateDrawsAnotherOutlineAsAFreshOneWould) {
    // The state keeps what each frame would make again (the rim's stroke among it): handed
    // another outline, it must draw that outline, not the one it kept.
    MoppetryTests::testApp();
    const BotColor base(47, 203, 122);
    const BotAvatarMaterial mat;
    const PlasticRig rig = frontRig();
    auto draw = [&](PlasticState& st, BotAvatarType type, const std::string& key) {
        QImage image(192, 192, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        EXPECT_TRUE(drawPlasticCap(p, *shapePath(type), key, rig, st, base, mat, true));
        return image;
    };
    PlasticState kept, fresh;
    const QImage blob = draw(kept, BotAvatarType::blob, "blob");
    const QImage cat = draw(kept, BotAvatarType::cat, "cat");
    EXPECT_NE(cat, blob);
    EXPECT_EQ(cat, draw(fresh, BotAvatarType::cat, "cat"));
}

TEST(BotAvatarPlastic, KeptCompositeShowsEveryChangedInput) {
    // A frame drawn from unchanged inputs reuses the last composite; any changed input must show.
    MoppetryTests::testApp();
    const BotAvatarMaterial mat;
    auto draw = [&](PlasticState& st, const PlasticRig& rig, int size, const BotColor& base,
                    BotAvatarType type = BotAvatarType::blob) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        EXPECT_TRUE(drawPlasticCap(p, *shapePath(type), type == BotAvatarType::blob ? "blob" : "cat", rig, st, base, mat, true));
        return image;
    };
    const BotColor green(47, 203, 122);
    const PlasticRig rest = frontRig();
    PlasticRig moved = rest;
    moved.transform.translate(0.3, -0.2);
    struct Case {
        const char* name;
        PlasticRig rig;
        int size;
        BotAvatarType type;
    } cases[] = {{"unchanged", rest, 192, BotAvatarType::blob},
                 {"moved by part of a pixel", moved, 192, BotAvatarType::blob},
                 {"onto a smaller device", rest, 120, BotAvatarType::blob},
                 {"another outline", rest, 192, BotAvatarType::cat}};
    for (const Case& c : cases) {
        PlasticState kept, fresh;
        draw(kept, rest, 192, green);
        const int draws = kept.compositeDraws;
        EXPECT_EQ(draw(kept, c.rig, c.size, green, c.type), draw(fresh, c.rig, c.size, green, c.type)) << c.name;
        if (std::string(c.name) == "unchanged") EXPECT_EQ(kept.compositeDraws, draws) << "kept, not drawn again";
        else EXPECT_GT(kept.compositeDraws, draws) << c.name;
    }

    // A new colour on the pose at rest changes only the images: it shows at once and through its fade.
    PlasticState st;
    QImage previous;
    for (int frame = 0; frame < 4; ++frame) previous = draw(st, rest, 192, green); // a fade over four frames
    const BotColor red(220, 60, 40);
    for (int frame = 0; frame < 4; ++frame) {
        const QImage next = draw(st, rest, 192, red);
        EXPECT_NE(next, previous) << "frame " << frame;
        previous = next;
    }
}

#if defined(__SSE2__)
TEST(BotAvatarPlastic, FourTexelsAtOnceAreEachAsOneAtATime) {
    // Random bytes in every channel; steps either way, whole-texel positions (a weight of 256) and
    // the last fractions before the next texel.
    std::mt19937 random(7);
    QImage texture(16, 16, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) reinterpret_cast<QRgb*>(texture.scanLine(y))[x] = QRgb(random());
    struct Case {
        int fx, fy, fdx, fdy;
    };
    std::vector<Case> cases = {
        {2 << 16, 3 << 16, 1 << 16, 0}, {(5 << 16) + 0xffff, (4 << 16) + 0xff00, -0x1ff, 0x3456}, {0x8000, 0x80, 0xff, 0x100},
        {11 << 16, 12 << 16, -(3 << 16), -(2 << 16)},
    };
    std::uniform_int_distribution<int> start(0x30000, 0xbffff), step(-0x10000, 0x10000);
    for (int i = 0; i < 200; ++i) cases.push_back({start(random), start(random), step(random), step(random)});
    const uchar* texels = texture.constBits();
    const qsizetype stride = texture.bytesPerLine();
    for (const Case& c : cases) {
        QRgb four[4];
        sampleFour(texels, stride, c.fx, c.fy, c.fdx, c.fdy, four);
        for (int k = 0; k < 4; ++k) {
            const int fx = c.fx + k * c.fdx, fy = c.fy + k * c.fdy;
            const QRgb* top = reinterpret_cast<const QRgb*>(texture.constScanLine(fy >> 16));
            const QRgb* bottom = reinterpret_cast<const QRgb*>(texture.constScanLine((fy >> 16) + 1));
            const QRgb one = bilinearTexel(top, bottom, fx >> 16, (fx >> 16) + 1, uint(fx & 0xffff) >> 8, uint(fy & 0xffff) >> 8);
            EXPECT_EQ(four[k], one) << c.fx << "," << c.fy << " step " << c.fdx << "," << c.fdy << " pixel " << k;
        }
    }
}
#endif
